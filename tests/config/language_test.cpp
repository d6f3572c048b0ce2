#include "config/language.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace vornik;

namespace {

TLanguage FromText(const std::string& text) {
    TLanguage lang;
    lang.SetFile(std::make_unique<IniFile>(IniFile::Parse(text)));
    return lang;
}

}  // namespace

TEST(Language, LineBreakRule) {
    EXPECT_EQ(ExpandLineBreaks("one"), "one");
    EXPECT_EQ(ExpandLineBreaks("a*|*b*|*c"), "a\r\nb\r\nc");
    EXPECT_EQ(ExpandLineBreaks("*|*b"), "\r\nb");
    EXPECT_EQ(ExpandLineBreaks("*|**|*b"), "\r\nb");
    EXPECT_EQ(ExpandLineBreaks("a*|*"), "a\r\n");
}

TEST(Language, ShortcutsLookInTheirSections) {
    auto lang = FromText("[String]\n450=Warning\n2l=a*|*b\n[frmMain]\nsbtNew.Caption=New\nsbtNew.hint=Hint\n"
                         "[frmToolWin]\ntwSettings=Settings\n[frmGRBL]\nsbtHome.Caption=Home\n");
    EXPECT_EQ(lang.StringText("450"), "Warning");
    EXPECT_EQ(lang.StringText("2l"), "a\r\nb");
    EXPECT_EQ(lang.RawText("string", "2L"), "a*|*b");
    EXPECT_EQ(lang.MainCaptionText("sbtNew"), "New");
    EXPECT_EQ(lang.MainHintText("SBTNEW"), "Hint");
    EXPECT_EQ(lang.ToolWinText("twSettings"), "Settings");
    EXPECT_EQ(lang.GrblCaptionText("sbtHome"), "Home");
    EXPECT_EQ(lang.StringText("nope"), "");
}

TEST(Language, MissingFileGivesEmptyTextsAndItsPath) {
    test::TempDir dir;
    TLanguage lang;
    EXPECT_FALSE(lang.Open(dir.path(), "languages/klingon"));
    EXPECT_FALSE(lang.IsOpen());
    EXPECT_EQ(lang.StringText("450"), "");
    EXPECT_EQ(lang.NotFoundMessage(), "Language file not found!\r\n" + (dir / "languages/klingon.lng").string());
}

TEST(Language, ShippedLanguagesOpen) {
    auto names = TLanguage::Available(VORNIK_SOURCE_DIR "/resources");
    EXPECT_EQ(names, (std::vector<std::string>{"english", "italiano"}));
    TLanguage lang;
    ASSERT_TRUE(lang.Open(VORNIK_SOURCE_DIR "/resources", "languages/italiano"));
    EXPECT_EQ(lang.MainCaptionText("sbtNew"), "Nuovo");
}

// Every text the code asks for must exist in every shipped language, so a
// missing text is caught here rather than by a user.
TEST(Language, EveryKeyTheCodeUsesIsShipped) {
    const std::filesystem::path src = VORNIK_SOURCE_DIR "/src";
    struct Pattern {
        std::regex re;
        std::string section;  // empty: the section is the first capture
        std::string suffix;
    };
    const std::vector<Pattern> patterns = {
        {std::regex(R"(\bStringText\(\s*"([^"]+)\")"), "String", ""},
        {std::regex(R"(\bMainText\(\s*"([^"]+)\")"), "frmMain", ""},
        {std::regex(R"(\bMainCaptionText\(\s*"([^"]+)\")"), "frmMain", ".Caption"},
        {std::regex(R"(\bMainHintText\(\s*"([^"]+)\")"), "frmMain", ".Hint"},
        {std::regex(R"(\bToolWinText\(\s*"([^"]+)\")"), "frmToolWin", ""},
        {std::regex(R"(\bToolWinCaptionText\(\s*"([^"]+)\")"), "frmToolWin", ".Caption"},
        {std::regex(R"(\bGrblCaptionText\(\s*"([^"]+)\")"), "frmGRBL", ".Caption"},
        {std::regex(R"(\bLanguageText\(\s*"([^"]+)\"\s*,\s*"([^"]+)\")"), "", ""},
    };
    std::set<std::pair<std::string, std::string>> used;
    for (auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        for (const auto& p : patterns)
            for (std::sregex_iterator it(text.begin(), text.end(), p.re), end; it != end; ++it) {
                if (p.section.empty()) used.insert({(*it)[1], (*it)[2]});
                else used.insert({p.section, (*it)[1].str() + p.suffix});
            }
    }
    for (const char* name : {"english", "italiano"}) {
        TLanguage lang;
        ASSERT_TRUE(lang.Open(VORNIK_SOURCE_DIR "/resources", std::string("languages/") + name));
        for (const auto& [section, key] : used)
            EXPECT_TRUE(lang.File()->HasKey(section, key)) << name << ".lng lacks [" << section << "] " << key;
    }
}
