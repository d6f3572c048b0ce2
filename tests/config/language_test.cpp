/*
 * Tests TLanguage, which reads interface texts from a language file held as an IniFile: the
 * expansion of the line-break marker, the shortcut lookups that each read a fixed section with a
 * fixed key suffix, the empty texts and not-found message when no file opens, and the shipped
 * files. The last test scans the program's sources for each lookup call with a quoted key and
 * checks that every shipped language holds that section and key.
 */
#include "config/language.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>

using namespace vornik;

namespace {

// Builds a language from text without touching the disk; SetFile takes ownership of the parsed
// file through the unique_ptr.
TLanguage FromText(const std::string& text) {
    TLanguage lang;
    lang.SetFile(std::make_unique<IniFile>(IniFile::Parse(text)));
    return lang;
}

}  // namespace

TEST(Language, LineBreakRule) {
    EXPECT_EQ(ExpandLineBreaks("one"), "one");
    // Each *|* marker becomes CRLF.
    EXPECT_EQ(ExpandLineBreaks("a*|*b*|*c"), "a\r\nb\r\nc");
    EXPECT_EQ(ExpandLineBreaks("*|*b"), "\r\nb");
    // Two markers in a row at the start give a single CRLF here, not two.
    EXPECT_EQ(ExpandLineBreaks("*|**|*b"), "\r\nb");
    EXPECT_EQ(ExpandLineBreaks("a*|*"), "a\r\n");
}

TEST(Language, ShortcutsLookInTheirSections) {
    auto lang = FromText("[String]\n450=Warning\n2l=a*|*b\n[frmMain]\nsbtNew.Caption=New\nsbtNew.hint=Hint\n"
                         "[frmToolWin]\ntwSettings=Settings\n[frmGRBL]\nsbtHome.Caption=Home\n");
    EXPECT_EQ(lang.StringText("450"), "Warning");
    EXPECT_EQ(lang.StringText("2l"), "a\r\nb");
    // RawText leaves the marker as written while StringText of the same key expands it, and the
    // key matches without case.
    EXPECT_EQ(lang.RawText("string", "2L"), "a*|*b");
    EXPECT_EQ(lang.MainCaptionText("sbtNew"), "New");
    // The Hint shortcut appends .Hint to the name, which matches the lower-case sbtNew.hint in the
    // file.
    EXPECT_EQ(lang.MainHintText("SBTNEW"), "Hint");
    EXPECT_EQ(lang.ToolWinText("twSettings"), "Settings");
    EXPECT_EQ(lang.GrblCaptionText("sbtHome"), "Home");
    // A missing key gives the empty string rather than an error.
    EXPECT_EQ(lang.StringText("nope"), "");
}

TEST(Language, MissingFileGivesEmptyTextsAndItsPath) {
    test::TempDir dir;
    TLanguage lang;
    EXPECT_FALSE(lang.Open(dir.path(), "languages/klingon"));
    EXPECT_FALSE(lang.IsOpen());
    EXPECT_EQ(lang.StringText("450"), "");
    // The message is the fixed text, a CRLF, and the folder joined with the given name plus the
    // .lng extension.
    EXPECT_EQ(lang.NotFoundMessage(), "Language file not found!\r\n" + (dir / "languages/klingon.lng").string());
}

TEST(Language, ShippedLanguagesOpen) {
    auto names = TLanguage::Available(VORNIK_SOURCE_DIR "/resources");
    // Exactly these two names, in this order.
    EXPECT_EQ(names, (std::vector<std::string>{"english", "italiano"}));
    TLanguage lang;
    ASSERT_TRUE(lang.Open(VORNIK_SOURCE_DIR "/resources", "languages/italiano"));
    EXPECT_EQ(lang.MainCaptionText("sbtNew"), "Nuovo");
}

namespace {

// The quoted argument at `pos` (after blanks), or nothing.
std::optional<std::string> QuotedAt(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n')) ++pos;
    // No opening quote means the argument is not a literal, so the caller skips that call.
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    std::size_t end = text.find('"', pos + 1);
    // An unclosed quote gives nothing rather than running to the end of the text.
    if (end == std::string::npos) return std::nullopt;
    std::string value = text.substr(pos + 1, end - pos - 1);
    // pos moves past the closing quote so a second argument can be read from there.
    pos = end + 1;
    return value;
}

}  // namespace

// Every text the code asks for must exist in every shipped language, so a
// missing text is caught here rather than by a user.
TEST(Language, EveryKeyTheCodeUsesIsShipped) {
    // call is the function name with its opening parenthesis, section the section it reads, suffix
    // the text it appends to the key.
    struct Lookup {
        const char* call;
        const char* section;  // nullptr: the section is the first argument
        const char* suffix;
    };
    // LanguageText takes the section as its first quoted argument and the key as its second.
    const Lookup lookups[] = {
        {"StringText(", "String", ""},          {"MainText(", "frmMain", ""},
        {"MainCaptionText(", "frmMain", ".Caption"}, {"MainHintText(", "frmMain", ".Hint"},
        {"ToolWinText(", "frmToolWin", ""},     {"ToolWinCaptionText(", "frmToolWin", ".Caption"},
        {"GrblCaptionText(", "frmGRBL", ".Caption"}, {"LanguageText(", nullptr, ""},
    };
    std::set<std::pair<std::string, std::string>> used;
    for (auto& entry : std::filesystem::recursive_directory_iterator(VORNIK_SOURCE_DIR "/src")) {
        auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        for (const auto& l : lookups) {
            const std::string call = l.call;
            // The next search starts one past the match, so each occurrence is visited once.
            for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                // Only whole names: "XStringText(" is another function.
                if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
                std::size_t pos = at + call.size();
                auto first = QuotedAt(text, pos);
                if (!first) continue;
                if (l.section) {
                    // For example MainCaptionText("sbtNew") records the pair frmMain and
                    // sbtNew.Caption.
                    used.insert({l.section, *first + l.suffix});
                    continue;
                }
                while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',' || text[pos] == '\n')) ++pos;
                if (auto key = QuotedAt(text, pos)) used.insert({*first, *key});
            }
        }
    }
    // Guards against a scan that finds no calls, which would let the checks below pass with
    // nothing checked.
    EXPECT_FALSE(used.empty());
    for (const char* name : {"english", "italiano"}) {
        TLanguage lang;
        ASSERT_TRUE(lang.Open(VORNIK_SOURCE_DIR "/resources", std::string("languages/") + name));
        // HasKey tells a present key from a missing one, which a lookup returning the empty string
        // cannot.
        for (const auto& [section, key] : used)
            EXPECT_TRUE(lang.File()->HasKey(section, key)) << name << ".lng lacks [" << section << "] " << key;
    }
}
