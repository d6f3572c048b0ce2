/*
 * Formats doubles by a printf-style format without the C locale, and parses numbers back with "."
 * as the only decimal separator. The CFormat constructor splits a format once into the text before
 * and after its single conversion, plus flags, width, precision and conversion letter. AppendTo
 * then builds each number from these parts: plain fixed formats go straight through FixedDigits,
 * and every other case puts sign, padding, precision zeros and a body from std::to_chars together
 * by hand. FormatC and FormatFixed parse a new CFormat on each call, so a CFormat kept by the
 * caller saves that work for many values.
 */
#include "config/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace vornik {

namespace {

// Collapses each "%%" into one "%" and copies every other character, a lone "%" included: "5%%"
// gives "5%", "a%b" stays "a%b".
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return out;
}

// Only called for NaN and infinities; the sign is added by the caller. Lowercase conversions give
// lowercase text, because every uppercase letter sorts below 'a'.
std::string Special(double v, char conv) {
    if (std::isnan(v)) return conv >= 'a' ? "nan" : "NAN";
    return conv >= 'a' ? "inf" : "INF";
}

// The digits of printf("%.<precision>f") for a finite value >= 0. Programs
// are millions of coordinates of a few decimals: those are rounded as one
// integer of the scaled value, which is exact unless the scaled value lies
// next to a half. Scaled values below 2^32 are within 2^-22 of the exact
// product, so outside a window of 2^-19 round the half the same way as the
// exact decimal expansion would; ties, near-ties, large values and long
// precisions go to std::to_chars.
char* FixedDigits(char* first, char* last, double value, int precision) {
    // Indexed by the precision, so only precisions 0 to 9 can take the integer path.
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (precision >= 0 && precision <= 9) {
        const double scaled = value * kScale[precision];
        // Example: 2.5678 at precision 2 scales to 256.78, so whole is 256 and fraction is .78,
        // and n rounds up to 257.
        if (scaled < 0x1p32) {
            const auto whole = static_cast<std::uint64_t>(scaled);
            const double fraction = scaled - static_cast<double>(whole);
            // A fraction within 2^-19 of one half is left to std::to_chars, which rounds the exact
            // binary value. 1.2345 at precision 3 scales to about 1234.5, so it goes there.
            if (std::fabs(fraction - 0.5) > 0x1p-19) {
                // The digits from the last one back, the point after the
                // precision's count of them, at least one before it.
                std::uint64_t n = whole + (fraction > 0.5 ? 1 : 0);
                char digits[24];
                char* d = digits + sizeof digits;
                int count = 0;
                // Trace of n = 257 at precision 2: '7', then '5' and the point after it, then '2'.
                // That gives "2.57". For 5 (0.05) the loop goes on while count <= precision, which
                // adds the zeros: "0.05". At precision 0, count never equals 0, so no point is
                // written.
                do {
                    *--d = static_cast<char>('0' + n % 10);
                    n /= 10;
                    if (++count == precision) *--d = '.';
                } while (n > 0 || count <= precision);
                const auto length = static_cast<std::size_t>(digits + sizeof digits - d);
                // The digits are copied only when all of them fit between first and last;
                // otherwise std::to_chars below gets the same bounds.
                if (length <= static_cast<std::size_t>(last - first)) return std::copy(d, digits + sizeof digits, first);
            }
        }
    }
    return std::to_chars(first, last, value, std::chars_format::fixed, precision).ptr;
}

}  // namespace

// Finds the first "%" that is not part of "%%". Without one, valid_ stays false and before_ holds
// the whole unescaped format, which AppendTo then returns for any value.
CFormat::CFormat(std::string_view format) : text_(format) {
    std::size_t p = format.find('%');
    while (p != std::string_view::npos && p + 1 < format.size() && format[p + 1] == '%') p = format.find('%', p + 2);
    if (p == std::string_view::npos) {
        before_ = Unescape(format);
        return;
    }
    std::size_t i = p + 1;
    for (; i < format.size(); ++i) {
        char f = format[i];
        if (f == '-') left_ = true;
        else if (f == '+') plus_ = true;
        else if (f == ' ') space_ = true;
        else if (f == '0') zero_ = true;
        else if (f == '#') alt_ = true;
        else break;
    }
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && width_ < 1000) width_ = width_ * 10 + (format[i++] - '0');
    if (i < format.size() && format[i] == '.') {
        ++i;
        precision_ = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9' && precision_ < 1000)
            precision_ = precision_ * 10 + (format[i++] - '0');
    }
    while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) ++i;  // length modifiers
    static constexpr std::string_view kKnown = "fFeEgGdiuxX";
    // An unknown conversion letter, or a format that ends early, also leaves the format as plain
    // text.
    if (i >= format.size() || kKnown.find(format[i]) == std::string_view::npos) {
        before_ = Unescape(format);
        return;
    }
    conv_ = format[i];
    valid_ = true;
    before_ = Unescape(format.substr(0, p));
    // A further conversion in the trailing text is not parsed and is copied as written.
    after_ = Unescape(format.substr(i + 1));
}

std::string CFormat::operator()(double value) const {
    std::string out;
    AppendTo(out, value);
    return out;
}

void CFormat::AppendTo(std::string& out, double value) const {
    // before_ holds the whole format here.
    if (!valid_) {
        out += before_;
        return;
    }
    // The formats of programs ("%.3f" and the like, no width, sign or "#"
    // flag) on coordinates of ordinary size: straight into the text.
    if ((conv_ == 'f' || conv_ == 'F') && width_ == 0 && !plus_ && !space_ && !alt_ && precision_ <= 9 &&
        std::fabs(value) < 1e15) {
        // 32 bytes are enough for the sign, up to 16 digits of a value below 1e15 after rounding,
        // the point and 9 decimals. A negative zero keeps its "-", as printf writes it.
        char digits[32];
        char* end = digits;
        if (std::signbit(value)) *end++ = '-';
        end = FixedDigits(end, digits + sizeof digits, std::fabs(value), precision_ < 0 ? 6 : precision_);
        out += before_;
        out.append(digits, end);
        out += after_;
        return;
    }
    const bool isInt = conv_ == 'd' || conv_ == 'i' || conv_ == 'u' || conv_ == 'x' || conv_ == 'X';
    bool negative = false;
    char buf[1100];
    char* bodyBegin = buf;
    char* bodyEnd = buf;
    std::string special;
    // A precision of up to 9999 is accepted: the zeros an integer gets from
    // it are added to the output directly, and the digits of a larger
    // floating precision go to a buffer of their size.
    int zeros = 0;
    std::string wide;
    if (isInt) {
        // The value is truncated toward zero. Non-finite values and magnitudes beyond 9.2e18
        // become 0, which keeps the cast to long long in range.
        long double t = std::trunc(static_cast<long double>(value));
        if (!std::isfinite(value) || std::fabs(t) > 9.2e18L) t = 0;
        long long n = static_cast<long long>(t);
        negative = n < 0;
        // The magnitude is taken in unsigned arithmetic, and the sign is written separately below.
        unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        int base = (conv_ == 'x' || conv_ == 'X') ? 16 : 10;
        char digits[32];
        char* dEnd = std::to_chars(digits, digits + sizeof digits, u, base).ptr;
        int len = static_cast<int>(dEnd - digits);
        // As in C, a zero precision prints no digits for zero: "%.0d" of 0.4 gives "" (and only
        // width padding).
        if (precision_ == 0 && u == 0) len = 0;
        // The precision's leading zeros: "%.5d" of 42 gives len 2, zeros 3, so the text is
        // "00042".
        zeros = precision_ > len ? precision_ - len : 0;
        for (int k = 0; k < len; ++k) {
            char ch = digits[k];
            if (conv_ == 'X' && ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
            *bodyEnd++ = ch;
        }
    } else if (!std::isfinite(value)) {
        // NaN never gets a "-" here, even with its sign bit set; a negative infinity does.
        negative = std::signbit(value) && !std::isnan(value);
        special = Special(value, conv_);
        bodyBegin = special.data();
        bodyEnd = special.data() + special.size();
    } else {
        negative = std::signbit(value);
        // Setting bit 0x20 lowercases the ASCII letter, so 'E', 'F' and 'G' map to their lowercase
        // forms.
        const char lower = static_cast<char>(conv_ | 0x20);
        std::chars_format fmt = lower == 'e'   ? std::chars_format::scientific
                                : lower == 'g' ? std::chars_format::general
                                               : std::chars_format::fixed;
        int prec = precision_ < 0 ? 6 : precision_;
        // As in C, %g treats a zero precision as 1.
        if (lower == 'g' && prec == 0) prec = 1;
        // 309 digits before the point, the point, the precision's digits,
        // and room for the point of the "#" flag.
        const std::size_t need = static_cast<std::size_t>(prec) + 312;
        std::size_t room = sizeof buf;
        // The stack buffer is used up to precision 788 (788 + 312 = 1100). Example: precision 1000
        // needs 1312 bytes, so the body goes into wide.
        if (need > room) {
            wide.resize(need);
            bodyBegin = wide.data();
            room = need;
        }
        // Ending two bytes short of room keeps space after the body for the point that the '#'
        // flag may insert.
        bodyEnd = fmt == std::chars_format::fixed
                      ? FixedDigits(bodyBegin, bodyBegin + room - 2, std::fabs(value), prec)
                      : std::to_chars(bodyBegin, bodyBegin + room - 2, std::fabs(value), fmt, prec).ptr;
        // '#' forces a point at precision 0. It goes before the 'e' when there is one, otherwise
        // at the end: "%#.0f" of 3 gives "3.", and "%#.0e" gives "3.e+00". %g is left as
        // std::to_chars writes it.
        if (alt_ && lower != 'g' && std::find(bodyBegin, bodyEnd, '.') == bodyEnd) {
            char* e = std::find(bodyBegin, bodyEnd, 'e');
            std::move_backward(e, bodyEnd, bodyEnd + 1);
            *e = '.';
            ++bodyEnd;
        }
        if (conv_ == 'E' || conv_ == 'G') std::replace(bodyBegin, bodyEnd, 'e', 'E');
    }
    // A negative value always shows '-'. Otherwise '+' takes precedence over ' '.
    const char sign = negative ? '-' : plus_ ? '+' : space_ ? ' ' : 0;
    const int len = static_cast<int>(bodyEnd - bodyBegin) + zeros + (sign ? 1 : 0);
    const int fill = width_ > len ? width_ - len : 0;
    // As in C, the '0' flag is dropped when '-' is also given, for integers with a precision, and
    // for infinities and NaN.
    const bool zeroPad = zero_ && !left_ && !(isInt && precision_ >= 0) && std::isfinite(value);
    out.reserve(out.size() + before_.size() + after_.size() + static_cast<std::size_t>(len + fill));
    out += before_;
    // Space padding goes before the sign and zero padding after it. "%08.3f" of -1.5 has a
    // 5-character body plus the sign, so the fill is 2 and the text is "-001.500".
    if (!left_ && !zeroPad) out.append(static_cast<std::size_t>(fill), ' ');
    if (sign) out += sign;
    if (zeroPad) out.append(static_cast<std::size_t>(fill), '0');
    out.append(static_cast<std::size_t>(zeros), '0');
    out.append(bodyBegin, bodyEnd);
    if (left_) out.append(static_cast<std::size_t>(fill), ' ');
    out += after_;
}

// Parses the format on every call; keep a CFormat to format many values.
std::string FormatC(std::string_view format, double value) { return CFormat(format)(value); }

std::string FormatFixed(double value, int precision) {
    // A negative precision is clamped to 0, giving "%.0f".
    std::string format = "%." + std::to_string(precision < 0 ? 0 : precision) + "f";
    return FormatC(format, value);
}

std::string FormatShortest(double value) {
    char buf[64];
    double a = std::fabs(value);
    std::to_chars_result r;
    // std::to_chars without a precision gives the shortest text that reads back as the same
    // double. Values from 1e-9 to below 1e16, and zero, are forced into fixed notation. Other
    // values take whichever form std::to_chars finds shortest.
    if (value == 0 || (a >= 1e-9 && a < 1e16))
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, r.ptr);
    // Negative zero passes the zero test and is printed as "-0".
    if (s == "-0") s = "0";
    return s;
}

void TrimZerosFrom(std::string& text, std::size_t from, bool dropDot) {
    // Only the first "." at or after `from` is considered.
    const std::size_t dot = text.find('.', from);
    if (dot == std::string::npos) return;
    // Zeros are trimmed before an exponent, if any.
    std::size_t exp = dot + 1;
    while (exp < text.size() && text[exp] != 'e' && text[exp] != 'E') ++exp;
    std::size_t end = exp;
    while (end > from && text[end - 1] == '0') --end;
    if (dropDot && end > from && text[end - 1] == '.') --end;
    text.erase(end, exp - end);
    const std::string_view number = std::string_view(text).substr(from);
    // The sign is dropped only when the rest of the text from `from` is exactly "-0" or "-0.".
    // "-0.000" gives "0", while "-0.0e5" keeps its sign.
    if (number == "-0" || number == "-0.") text.erase(from, 1);
}

std::string TrimZeros(std::string text, bool dropDot) {
    TrimZerosFrom(text, 0, dropDot);
    return text;
}

// Only space, tab, CR and LF count as blanks.
std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<double> ParseDouble(std::string_view text) {
    text = TrimBlanks(text);
    // std::from_chars does not accept a leading '+', so one is removed here. "+-5" and "++5" are
    // rejected, and so is "+ 5", which fails inside std::from_chars.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    // std::from_chars reads "inf" and "nan", and those are refused here; out-of-range text already
    // failed through r.ec.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> ParseInteger(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    // The sign comes before a hex prefix: "-$1F" gives -31.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A lone "$" and a bare "0x" are not taken as prefixes. The '$' then fails to parse, and "0x"
    // leaves 'x' unread, so both give no value.
    if (text.size() > 1 && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    unsigned long long u = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), u, base);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    if (negative) {
        // A negative value may reach one past the largest long long, so "-9223372036854775808"
        // yields the smallest long long through unsigned negation.
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1ULL) return std::nullopt;
        return static_cast<long long>(0ULL - u);
    }
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(u);
}

}  // namespace vornik
