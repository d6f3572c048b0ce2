#pragma once
// Reading whole files and writing files the user owns safely.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vornik {

// The whole file as bytes; no value when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so a crash or a full disk never leaves a half-written
// file behind. Throws std::runtime_error naming the file and the reason;
// nothing is left at `path` or beside it on failure.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vornik
