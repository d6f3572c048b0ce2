#pragma once
// Conversions between the program's UTF-8 text and the single-byte
// Windows-1252 text that drawing files, libraries and DXF files hold.
#include <string>
#include <string_view>

namespace vornik {

bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes to UTF-8. Bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; characters the code page lacks become "?".
std::string Utf8ToCp1252(std::string_view utf8);

// Text files written by people (language files, posts): UTF-8 when the bytes
// are valid UTF-8 (a byte-order mark is dropped), Windows-1252 otherwise.
std::string DecodeTextFile(std::string_view bytes);

}  // namespace vornik
