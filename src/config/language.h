#pragma once
// The current language file: every text the user reads is looked up here by
// section and key. A missing file or key gives the empty text.
#include "config/ini_file.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vornik {

class TLanguage {
public:
    // Looks for <programFolder>/<relativeName>.lng (the caller passes
    // "languages/" + the language's name). LanguagePath becomes that path
    // whether or not it exists. Returns whether a file is now current; when
    // not, the previous file is dropped too.
    bool Open(const std::filesystem::path& programFolder, std::string_view relativeName);
    // Uses an already parsed file (tests, caption files of posts).
    void SetFile(std::unique_ptr<IniFile> file) { file_ = std::move(file); }
    void Close() { file_.reset(); }

    bool IsOpen() const { return file_ != nullptr; }
    const IniFile* File() const { return file_.get(); }
    const std::string& LanguagePath() const { return languagePath_; }

    // The value as the file holds it ("*|*" kept); empty when missing.
    std::string RawText(std::string_view section, std::string_view key) const;
    // The value with "*|*" turned into line breaks (CR LF); see
    // ExpandLineBreaks.
    std::string LanguageText(std::string_view section, std::string_view key) const;

    std::string StringText(std::string_view key) const { return LanguageText("String", key); }
    std::string MainText(std::string_view key) const { return LanguageText("frmMain", key); }
    std::string MainCaptionText(std::string_view name) const { return MainText(std::string(name) + ".Caption"); }
    std::string MainHintText(std::string_view name) const { return MainText(std::string(name) + ".Hint"); }
    std::string ToolWinText(std::string_view key) const { return LanguageText("frmToolWin", key); }
    std::string ToolWinCaptionText(std::string_view name) const {
        return ToolWinText(std::string(name) + ".Caption");
    }
    std::string GrblCaptionText(std::string_view name) const {
        return LanguageText("frmGRBL", std::string(name) + ".Caption");
    }

    // The message shown when the file is missing: "Language file not found!",
    // CR LF and LanguagePath.
    std::string NotFoundMessage() const;

    // Names (without extension) of the language files in
    // <programFolder>/languages, sorted.
    static std::vector<std::string> Available(const std::filesystem::path& programFolder);

private:
    std::unique_ptr<IniFile> file_;
    std::string languagePath_;
};

// The "*|*" rule on its own.
std::string ExpandLineBreaks(std::string_view value);

}  // namespace vornik
