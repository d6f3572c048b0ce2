// Fuzz target: a language file (or a post's caption file) never crashes,
// hangs or allocates without bound, whatever the bytes, and every text in it
// can be looked up.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/language.h"
#include "config/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        vornik::DecodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size));
    vornik::TLanguage language;
    language.SetFile(std::make_unique<vornik::IniFile>(vornik::IniFile::Parse(text)));
    const vornik::IniFile& file = *language.File();
    for (const std::string& section : file.Sections())
        for (const std::string& key : file.Keys(section)) (void)language.LanguageText(section, key);
    // The lookups the program makes by name.
    (void)language.StringText("754");
    (void)language.MainCaptionText("mnuFile");
    (void)language.MainHintText("sbtNew");
    (void)language.ToolWinCaptionText("lblDepth");
    (void)language.GrblCaptionText("btnConnect");
    return 0;
}
