// Fuzz target: reading a settings file never crashes, hangs or allocates
// without bound, whatever the bytes; the settings read are written back as
// text that reads the same again.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "config/ini_file.h"
#include "config/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        vornik::DecodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size));
    vornik::IniFile ini = vornik::IniFile::Parse(text);
    for (const std::string& section : ini.Sections())
        for (const std::string& key : ini.Keys(section)) {
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadFloat(section, key, 0);
        }

    vornik::TAppConfig config;
    config.Read(ini);
    (void)config.EffectiveSettings();
    config.Write(ini);
    const std::string saved = ini.ToText();
    if (vornik::IniFile::Parse(saved).ToText() != saved) __builtin_trap();
    vornik::TAppConfig again;
    again.Read(vornik::IniFile::Parse(saved));
    if (again.EffectiveSettings() != config.EffectiveSettings()) __builtin_trap();
    return 0;
}
