#pragma once
// Locale-free number formatting and parsing. Every number the program writes
// to a file or shows to the user goes through here, so "." is always the
// decimal separator whatever locale the process runs under.
#include <optional>
#include <string>
#include <string_view>

namespace vornik {

// One C printf conversion: "%[flags][width][.precision]conv" with the flags
// "-+ 0#" and the conversions f F e E g G d i u x X. Text before and after the
// conversion is copied. Integer conversions take the value truncated toward
// zero, as a C cast would. A format without a conversion is returned unchanged.
std::string FormatC(std::string_view format, double value);

// A conversion format parsed once, for formatting many numbers the same way.
class CFormat {
public:
    CFormat() : CFormat("%g") {}
    explicit CFormat(std::string_view format);
    std::string operator()(double value) const;
    // The same text appended to `out`.
    void AppendTo(std::string& out, double value) const;
    const std::string& Text() const { return text_; }

private:
    std::string text_, before_, after_;
    bool valid_ = false;
    bool left_ = false, plus_ = false, space_ = false, zero_ = false, alt_ = false;
    int width_ = 0, precision_ = -1;
    char conv_ = 0;
};

// printf("%.<precision>f") without the locale.
std::string FormatFixed(double value, int precision);

// The shortest text that reads back as the same double, in plain decimal
// notation for ordinary magnitudes ("0.000005", "100", "-2.5") and in
// exponent notation only for very large or very small values.
std::string FormatShortest(double value);

// Removes trailing "0" characters after a decimal point; with dropDot also a
// final "." left behind. A text without "." is returned unchanged. A result
// that is a negative zero ("-0") loses its sign.
std::string TrimZeros(std::string text, bool dropDot = true);
// The same on the part of `text` from `from` on, in place.
void TrimZerosFrom(std::string& text, std::size_t from, bool dropDot = true);

// Parses a whole text as a number: surrounding blanks are ignored, a leading
// "+" is accepted, "." is the only decimal separator. Anything else (empty
// text, trailing garbage, "12,5") gives no value.
std::optional<double> ParseDouble(std::string_view text);

// Parses a whole text as a decimal integer (or hexadecimal with "0x" or "$",
// as the configuration files of older versions may hold). Out-of-range values
// give no value.
std::optional<long long> ParseInteger(std::string_view text);

std::string_view TrimBlanks(std::string_view text);

}  // namespace vornik
