#pragma once
// A small INI file with the semantics settings and language files rely on:
// section and key names match without regard to case, the value is the text
// after the first "=", blanks around names and values are dropped, and a
// missing key or a value that is not a number gives the caller's default.
// Sections and keys keep the order in which they were first seen or written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornik {

class IniFile {
public:
    IniFile() = default;

    // Parses text (UTF-8). Lines before the first section header, comment
    // lines (";" or "#") and lines without "=" are ignored.
    static IniFile Parse(std::string_view text);
    // Reads a file (UTF-8, or Windows-1252 when not valid UTF-8); no value when
    // the file cannot be read.
    static std::optional<IniFile> Load(const std::filesystem::path& path);

    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    long long ReadInteger(std::string_view section, std::string_view key, long long def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    // Any integer other than 0 is true, as the files of older versions hold.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, long long value);
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    std::string ToText() const;
    // Writes atomically; throws std::runtime_error naming the file on failure.
    void Save(const std::filesystem::path& path) const;

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* FindSection(std::string_view name) const;
    Section& SectionFor(std::string_view name);
    const std::string* Find(std::string_view section, std::string_view key) const;

    std::vector<Section> sections_;
};

bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace vornik
