#include "config/language.h"

#include <algorithm>

namespace vornik {

namespace fs = std::filesystem;

bool TLanguage::Open(const fs::path& programFolder, std::string_view relativeName) {
    fs::path path = programFolder / (std::string(relativeName) + ".lng");
    languagePath_ = path.string();
    file_.reset();
    auto ini = IniFile::Load(path);
    if (!ini) return false;
    file_ = std::make_unique<IniFile>(std::move(*ini));
    return true;
}

std::string TLanguage::RawText(std::string_view section, std::string_view key) const {
    return file_ ? file_->ReadString(section, key) : std::string();
}

std::string ExpandLineBreaks(std::string_view value) {
    static constexpr std::string_view kSep = "*|*";
    if (value.find(kSep) == std::string_view::npos) return std::string(value);
    // Pieces before a separator join with a break only once something has
    // been collected; the piece after the last separator always gets one, so
    // a value that starts with the separator starts with a line break.
    std::string result;
    std::size_t pos = 0;
    for (std::size_t next; (next = value.find(kSep, pos)) != std::string_view::npos; pos = next + kSep.size()) {
        if (!result.empty()) result += "\r\n";
        result += value.substr(pos, next - pos);
    }
    result += "\r\n";
    result += value.substr(pos);
    return result;
}

std::string TLanguage::LanguageText(std::string_view section, std::string_view key) const {
    return ExpandLineBreaks(RawText(section, key));
}

std::string TLanguage::NotFoundMessage() const { return "Language file not found!\r\n" + languagePath_; }

std::vector<std::string> TLanguage::Available(const fs::path& programFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(programFolder / "languages", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".lng") names.push_back(it->path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vornik
