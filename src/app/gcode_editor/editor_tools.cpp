/*
 * Implements the editor's calculators as plain functions with no window code: the feed and speed
 * relations, a number format with trailing zeros trimmed, and the base converter.
 */
#include "app/gcode_editor/editor_tools.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "config/number_format.h"

namespace vornik {

void TFeedSpeed::FromCuttingSpeed() {
    // A zero or negative diameter gives RPM 0. Example: V 30 m/min and D 4 mm give 30 × 1000 / (pi
    // × 4) ≈ 2387.3, which rounds to 2387.
    Rpm = Diameter > 0 ? std::lround(CuttingSpeed * K() / (std::numbers::pi * Diameter)) : 0;
    FromFeedPerTooth();
}

void TFeedSpeed::FromFeedPerTooth() {
    Feed = FeedPerTooth * Flutes * static_cast<double>(Rpm);
}

void TFeedSpeed::FromRpm() {
    CuttingSpeed = static_cast<double>(Rpm) * std::numbers::pi * Diameter / K();
    FromFeedPerTooth();
}

void TFeedSpeed::FromFeed() {
    // An RPM or flute count of zero leaves Fz at 0 instead of dividing by zero.
    FeedPerTooth = Rpm > 0 && Flutes > 0 ? Feed / static_cast<double>(Rpm) / Flutes : 0;
}

std::string TFeedSpeed::Result() const {
    return "S" + std::to_string(Rpm) + " F" + std::to_string(std::lround(Feed));
}

std::string ShortNumber(double v) {
    std::string s = FormatFixed(v, 3);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A small negative value can trim down to "-0", which is shown as "0".
    return s == "-0" ? "0" : s;
}

std::optional<TBases> ConvertBase(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Fails on any character that from_chars did not consume and on values beyond 64 bits, which
    // from_chars reports as out of range.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    auto in = [value](int b) {
        // 64 binary digits plus one spare byte hold any uint64_t in bases 2, 10 and 16.
        char buf[65];
        const auto r = std::to_chars(buf, buf + sizeof buf, value, b);
        std::string s(buf, r.ptr);
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    return TBases{in(10), in(2), in(16)};
}

}  // namespace vornik
