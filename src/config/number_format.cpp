#include "config/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace vornik {

namespace {

struct Conversion {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = 0;
    int precision = -1;
    char conv = 0;
    std::size_t begin = 0, end = 0;  // the conversion's extent in the spec
};

std::optional<Conversion> ParseSpec(std::string_view spec) {
    std::size_t p = spec.find('%');
    while (p != std::string_view::npos && p + 1 < spec.size() && spec[p + 1] == '%')
        p = spec.find('%', p + 2);
    if (p == std::string_view::npos) return std::nullopt;
    Conversion c;
    c.begin = p;
    std::size_t i = p + 1;
    for (; i < spec.size(); ++i) {
        char f = spec[i];
        if (f == '-') c.left = true;
        else if (f == '+') c.plus = true;
        else if (f == ' ') c.space = true;
        else if (f == '0') c.zero = true;
        else if (f == '#') c.alt = true;
        else break;
    }
    while (i < spec.size() && spec[i] >= '0' && spec[i] <= '9' && c.width < 1000)
        c.width = c.width * 10 + (spec[i++] - '0');
    if (i < spec.size() && spec[i] == '.') {
        ++i;
        c.precision = 0;
        while (i < spec.size() && spec[i] >= '0' && spec[i] <= '9' && c.precision < 1000)
            c.precision = c.precision * 10 + (spec[i++] - '0');
    }
    while (i < spec.size() && (spec[i] == 'l' || spec[i] == 'h')) ++i;  // length modifiers
    if (i >= spec.size()) return std::nullopt;
    c.conv = spec[i];
    c.end = i + 1;
    static constexpr std::string_view kKnown = "fFeEgGdiuxX";
    if (kKnown.find(c.conv) == std::string_view::npos) return std::nullopt;
    return c;
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return out;
}

std::string FloatBody(double v, const Conversion& c) {
    // v is not negative here; the sign is handled by the caller.
    char buf[1100];
    std::chars_format fmt = std::chars_format::fixed;
    char lower = static_cast<char>(c.conv | 0x20);
    if (lower == 'e') fmt = std::chars_format::scientific;
    if (lower == 'g') fmt = std::chars_format::general;
    int prec = c.precision < 0 ? 6 : c.precision;
    if (lower == 'g' && prec == 0) prec = 1;
    if (std::isnan(v)) return (c.conv >= 'a') ? "nan" : "NAN";
    if (std::isinf(v)) return (c.conv >= 'a') ? "inf" : "INF";
    auto r = std::to_chars(buf, buf + sizeof buf, v, fmt, prec);
    std::string s(buf, r.ptr);
    if (c.alt && s.find('.') == std::string::npos && lower != 'g') {
        std::size_t e = s.find('e');
        s.insert(e == std::string::npos ? s.size() : e, ".");
    }
    if (c.conv == 'E' || c.conv == 'G')
        for (char& ch : s)
            if (ch == 'e') ch = 'E';
    return s;
}

std::string IntBody(double v, const Conversion& c, bool& negative) {
    long double t = std::trunc(static_cast<long double>(v));
    if (!std::isfinite(v) || std::fabs(t) > 9.2e18L) t = 0;
    long long n = static_cast<long long>(t);
    negative = n < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char buf[32];
    int base = (c.conv == 'x' || c.conv == 'X') ? 16 : 10;
    auto r = std::to_chars(buf, buf + sizeof buf, u, base);
    std::string s(buf, r.ptr);
    if (c.conv == 'X')
        for (char& ch : s)
            if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
    if (c.precision >= 0) {
        if (c.precision == 0 && u == 0) s.clear();
        else if (static_cast<int>(s.size()) < c.precision) s.insert(0, c.precision - s.size(), '0');
    }
    return s;
}

}  // namespace

std::string FormatC(std::string_view spec, double value) {
    auto conv = ParseSpec(spec);
    if (!conv) return Unescape(spec);
    const Conversion& c = *conv;
    bool isInt = c.conv == 'd' || c.conv == 'i' || c.conv == 'u' || c.conv == 'x' || c.conv == 'X';
    bool negative = false;
    std::string body;
    if (isInt) {
        body = IntBody(value, c, negative);
    } else {
        negative = std::signbit(value) && !std::isnan(value);
        body = FloatBody(std::fabs(value), c);
    }
    std::string sign = negative ? "-" : c.plus ? "+" : c.space ? " " : "";
    std::string field;
    int len = static_cast<int>(sign.size() + body.size());
    bool zeroPad = c.zero && !c.left && !(isInt && c.precision >= 0) && std::isfinite(value);
    if (len >= c.width) field = sign + body;
    else if (c.left) field = sign + body + std::string(c.width - len, ' ');
    else if (zeroPad) field = sign + std::string(c.width - len, '0') + body;
    else field = std::string(c.width - len, ' ') + sign + body;
    return Unescape(spec.substr(0, c.begin)) + field + Unescape(spec.substr(c.end));
}

std::string FormatFixed(double value, int precision) {
    std::string spec = "%." + std::to_string(precision < 0 ? 0 : precision) + "f";
    return FormatC(spec, value);
}

std::string FormatShortest(double value) {
    char buf[64];
    double a = std::fabs(value);
    std::to_chars_result r;
    if (value == 0 || (a >= 1e-9 && a < 1e16))
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, r.ptr);
    if (s == "-0") s = "0";
    return s;
}

std::string TrimZeros(std::string text, bool dropDot) {
    std::size_t dot = text.find('.');
    if (dot == std::string::npos) return text;
    std::size_t exp = text.find_first_of("eE", dot);
    std::string tail = exp == std::string::npos ? std::string() : text.substr(exp);
    std::string head = exp == std::string::npos ? text : text.substr(0, exp);
    while (!head.empty() && head.back() == '0') head.pop_back();
    if (dropDot && !head.empty() && head.back() == '.') head.pop_back();
    std::string result = head + tail;
    if (result == "-0" || result == "-0.") result.erase(0, 1);
    return result;
}

std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<double> ParseDouble(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> ParseInteger(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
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
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1ULL) return std::nullopt;
        return static_cast<long long>(0ULL - u);
    }
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(u);
}

}  // namespace vornik
