#include "config/ini_file.h"

#include "config/file_util.h"
#include "config/number_format.h"
#include "config/text_encoding.h"

#include <algorithm>

namespace vornik {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        line = TrimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            std::string_view name = TrimBlanks(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            current = &ini.SectionFor(name);
            continue;
        }
        std::size_t eq = line.find('=');
        if (current == nullptr || eq == std::string_view::npos) continue;
        std::string_view key = TrimBlanks(line.substr(0, eq));
        if (key.empty()) continue;
        std::string_view value = TrimBlanks(line.substr(eq + 1));
        // The first occurrence of a key wins, as the system's INI reader does.
        bool seen = std::any_of(current->entries.begin(), current->entries.end(),
                                [&](const Entry& e) { return EqualsNoCase(e.key, key); });
        if (!seen) current->entries.push_back({std::string(key), std::string(value)});
    }
    return ini;
}

std::optional<IniFile> IniFile::Load(const std::filesystem::path& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    return Parse(DecodeTextFile(*bytes));
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
    for (const auto& s : sections_)
        if (EqualsNoCase(s.name, name)) return &s;
    return nullptr;
}

IniFile::Section& IniFile::SectionFor(std::string_view name) {
    for (auto& s : sections_)
        if (EqualsNoCase(s.name, name)) return s;
    sections_.push_back({std::string(name), {}});
    return sections_.back();
}

const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    for (const auto& e : s->entries)
        if (EqualsNoCase(e.key, key)) return &e.value;
    return nullptr;
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }
bool IniFile::HasKey(std::string_view section, std::string_view key) const { return Find(section, key) != nullptr; }

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const auto& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const auto& e : s->entries) keys.push_back(e.key);
    return keys;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const std::string* v = Find(section, key);
    return v ? *v : std::string(def);
}

long long IniFile::ReadInteger(std::string_view section, std::string_view key, long long def) const {
    const std::string* v = Find(section, key);
    if (!v) return def;
    return ParseInteger(*v).value_or(def);
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::string* v = Find(section, key);
    if (!v) return def;
    return ParseDouble(*v).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = SectionFor(section);
    for (auto& e : s.entries)
        if (EqualsNoCase(e.key, key)) {
            e.value = std::string(value);
            return;
        }
    s.entries.push_back({std::string(key), std::string(value)});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FormatShortest(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(std::string_view section) {
    std::erase_if(sections_, [&](const Section& s) { return EqualsNoCase(s.name, section); });
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    for (auto& s : sections_)
        if (EqualsNoCase(s.name, section))
            std::erase_if(s.entries, [&](const Entry& e) { return EqualsNoCase(e.key, key); });
}

std::string IniFile::ToText() const {
    std::string out;
    for (const auto& s : sections_) {
        if (!out.empty()) out += '\n';
        out += '[' + s.name + "]\n";
        for (const auto& e : s.entries) out += e.key + '=' + e.value + '\n';
    }
    return out;
}

void IniFile::Save(const std::filesystem::path& path) const { WriteFileAtomic(path, ToText()); }

}  // namespace vornik
