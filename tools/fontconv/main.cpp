// fontconv: turns a Hershey font (.jhf) into a stroke font (.fnd) at build time.
//   fontconv [--lower CODES UNITS] INPUT.jhf OUTPUT.fnd
// The glyphs of the .jhf file stand for the characters 32, 33, ... in file
// order; characters 32..126 are written. --lower moves the glyphs of the
// listed character codes (comma-separated, decimal) down by UNITS Hershey
// units before converting, for faces whose data places a few glyphs off the
// baseline. Exit status 0 on success, 1 when a file cannot be read, parsed or
// written, 2 on a wrong command line.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "config/file_util.h"
#include "config/number_format.h"
#include "fontconv/hershey_jhf.h"
#include "model/stroke_font.h"

namespace {

constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;

int Usage() {
    std::cerr << "usage: fontconv [--lower CODES UNITS] INPUT.jhf OUTPUT.fnd\n";
    return 2;
}

// "44,46" -> {44, 46}; no value for anything but comma-separated codes 0..255.
std::optional<std::vector<int>> ParseCodes(const std::string& text) {
    std::vector<int> codes;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(',', start);
        const auto code = vornik::ParseInteger(text.substr(start, end - start));
        if (!code || *code < 0 || *code > 255) return std::nullopt;
        codes.push_back(static_cast<int>(*code));
        if (end == std::string::npos) return codes;
        start = end + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<int> lowerCodes;
    int lowerUnits = 0;
    if (args.size() == 5 && args[0] == "--lower") {
        const auto codes = ParseCodes(args[1]);
        const auto units = vornik::ParseInteger(args[2]);
        if (!codes || !units || *units < -100 || *units > 100) return Usage();
        lowerCodes = *codes;
        lowerUnits = static_cast<int>(*units);
        args.erase(args.begin(), args.begin() + 3);
    }
    if (args.size() != 2) return Usage();
    const std::string input = args[0];
    const std::string output = args[1];
    try {
        const auto text = vornik::ReadFileBytes(input);
        if (!text) {
            std::cerr << "fontconv: " << input << ": cannot read the file\n";
            return 1;
        }
        std::vector<vornik::fontconv::JhfGlyph> glyphs;
        try {
            glyphs = vornik::fontconv::ParseJhf(*text);
        } catch (const std::exception& e) {
            std::cerr << "fontconv: " << input << ": " << e.what() << "\n";
            return 1;
        }
        constexpr std::size_t kNeeded = kLastCode - kFirstCode + 1;
        if (glyphs.size() < kNeeded) {
            std::cerr << "fontconv: " << input << ": " << glyphs.size() << " glyphs, but the characters "
                      << kFirstCode << ".." << kLastCode << " need " << kNeeded << "\n";
            return 1;
        }
        for (int code : lowerCodes) {
            if (code >= kFirstCode && code <= kLastCode) {
                vornik::fontconv::LowerGlyph(glyphs[static_cast<std::size_t>(code - kFirstCode)], lowerUnits);
            }
        }
        vornik::SaveStrokeFontFile(output, vornik::fontconv::ConvertJhf(glyphs, kFirstCode, kLastCode));
    } catch (const std::exception& e) {
        std::cerr << "fontconv: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
