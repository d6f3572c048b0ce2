#pragma once
// The G-code editor's small calculators, without their windows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornik {

// Spindle speed and feed from the cutter and the material:
// RPM = V x k / (pi x D), F = Fz x Z x RPM, with k = 1000 (V in m/min, D in mm)
// or 12 (V in feet/min, D in inches).
struct TFeedSpeed {
    double Diameter = 4;        // D
    int Flutes = 4;             // Z
    double FeedPerTooth = 0.1;  // Fz
    double CuttingSpeed = 30;   // V
    long Rpm = 0;
    double Feed = 0;  // F
    bool Inch = false;

    double K() const { return Inch ? 12.0 : 1000.0; }
    // D, V or the units changed: RPM and F follow.
    void FromCuttingSpeed();
    // Fz or Z changed: F follows.
    void FromFeedPerTooth();
    // RPM changed: V follows (and F).
    void FromRpm();
    // F changed: Fz follows.
    void FromFeed();
    // "S" + RPM + " F" + F, ready to paste into a program.
    std::string Result() const;
};

// Up to three decimals, trailing zeros and point removed ("0.1", "30").
std::string ShortNumber(double v);

// The base converter: a number in base 10, 2 or 16 (upper or lower case) to
// the three forms; none when the text is empty, holds another digit or overflows.
struct TBases {
    std::string Dec, Bin, Hex;
};
std::optional<TBases> ConvertBase(std::string_view text, int base);

}  // namespace vornik
