#include "exchange/svg_parser.h"

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>

#include "config/file_util.h"
#include "config/number_format.h"

namespace vornik {

namespace {

struct NamedColour {
    const char* Name;
    std::uint8_t R, G, B;
};

// The colour keywords of SVG 1.1; a name not found reads as the first.
constexpr NamedColour kColours[] = {
    {"aliceblue", 240, 248, 255},
    {"antiquewhite", 250, 235, 215},
    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},
    {"azure", 240, 255, 255},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"black", 0, 0, 0},
    {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},
    {"blueviolet", 138, 43, 226},
    {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},
    {"cadetblue", 95, 158, 160},
    {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},
    {"coral", 255, 127, 80},
    {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"crimson", 220, 20, 60},
    {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},
    {"darkcyan", 0, 139, 139},
    {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},
    {"darkgreen", 0, 100, 0},
    {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107},
    {"darkmagenta", 139, 0, 139},
    {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},
    {"darkorchid", 153, 50, 204},
    {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},
    {"darkseagreen", 143, 188, 143},
    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},
    {"deeppink", 255, 20, 147},
    {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},
    {"floralwhite", 255, 250, 240},
    {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},
    {"gainsboro", 220, 220, 220},
    {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},
    {"goldenrod", 218, 165, 32},
    {"gray", 128, 128, 128},
    {"grey", 128, 128, 128},
    {"green", 0, 128, 0},
    {"greenyellow", 173, 255, 47},
    {"honeydew", 240, 255, 240},
    {"hotpink", 255, 105, 180},
    {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},
    {"ivory", 255, 255, 240},
    {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},
    {"lavenderblush", 255, 240, 245},
    {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},
    {"lightblue", 173, 216, 230},
    {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144},
    {"lightgrey", 211, 211, 211},
    {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},
    {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},
    {"lime", 0, 255, 0},
    {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170},
    {"mediumblue", 0, 0, 205},
    {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},
    {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204},
    {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112},
    {"mintcream", 245, 255, 250},
    {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},
    {"navajowhite", 255, 222, 173},
    {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},
    {"olive", 128, 128, 0},
    {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},
    {"orangered", 255, 69, 0},
    {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},
    {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213},
    {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},
    {"pink", 255, 192, 203},
    {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128},
    {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143},
    {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"sandybrown", 244, 164, 96},
    {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238},
    {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235},
    {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180},
    {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216},
    {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245},
    {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
    {"zzzzzzzzzzz", 0, 0, 0},
};

[[noreturn]] void Fail(const std::string& message) { throw ESvgError(message); }

std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    return s;
}

// An attribute number: the longest run of "-.0123456789Ee" after blanks (at
// most 48 characters), read as far as it is a number; 0 when it is none.
double AttributeNumber(std::string_view s) {
    s = SkipBlanks(s);
    std::size_t n = 0;
    while (n < s.size() && n < 48 && std::strchr("-.0123456789Ee", s[n]) && s[n] != '\0') ++n;
    double v = 0;
    std::from_chars(s.data(), s.data() + n, v);
    return std::isfinite(v) ? v : 0;
}

std::string FormatValue(double v) { return FormatC("%f", v); }


bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }
bool IsCommandLetter(char c) { return std::strchr("MmZzLlHhVvCcSsQqTtAaFfPp", c) != nullptr && c != '\0'; }

// Path data tokens: command letters and numbers. Numbers follow the SVG
// grammar (sign, digits, point, digits, exponent with sign), so "1e-5" is one
// number and "0.5.5" is two.
class PathTokenizer {
public:
    explicit PathTokenizer(std::string_view text) : s_(text) {}

    // Skips separators; false at the end. Anything that is neither a command
    // nor a number nor a separator is an error.
    bool More() {
        while (pos_ < s_.size() && IsSeparator(s_[pos_])) ++pos_;
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (IsCommandLetter(c) || StartsNumber()) return true;
        Fail(std::string("path_tokenizer::next : Invalid Character ") + c);
    }
    bool AtCommand() const { return IsCommandLetter(s_[pos_]); }
    char TakeCommand() { return s_[pos_++]; }

    // The next number for command `cmd`.
    double Number(char cmd) {
        if (!More()) Fail("parse_path: Unexpected end of path");
        if (AtCommand()) Fail(std::string("parse_path: Command ") + cmd + ": bad or missing parameters");
        std::size_t begin = pos_;
        if (s_[pos_] == '+' || s_[pos_] == '-') ++pos_;
        Digits();
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            Digits();
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            std::size_t save = pos_++;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) Digits();
            else pos_ = save;
        }
        std::string_view text = s_.substr(begin, pos_ - begin);
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        double v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || !std::isfinite(v))
            Fail(std::string("parse_path: Command ") + cmd + ": bad or missing parameters");
        return v;
    }

    // An arc flag: one digit 0 or 1, which may stand right before the next
    // number without a separator.
    double Flag(char cmd) {
        if (!More()) Fail("parse_path: Unexpected end of path");
        const char c = s_[pos_];
        if (c != '0' && c != '1') Fail(std::string("parse_path: Command ") + cmd + ": bad or missing parameters");
        ++pos_;
        return c == '1' ? 1 : 0;
    }

private:
    bool StartsNumber() const {
        const char c = s_[pos_];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-';
    }
    void Digits() {
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// Numbers of a points list or transform arguments.
std::vector<double> NumberList(std::string_view text) {
    PathTokenizer t(text);
    std::vector<double> values;
    while (t.More()) {
        if (t.AtCommand()) Fail(std::string("path_tokenizer::next : Invalid Character ") + t.TakeCommand());
        values.push_back(t.Number(' '));
    }
    return values;
}

TSvgTransform Rotation(double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
}

TSvgTransform Translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

}  // namespace

TSvgTransform SvgViewBoxTransform(double width, double height, double viewX, double viewY, double viewWidth,
                                  double viewHeight, std::string_view preserveAspectRatio) {
    double sx = width / viewWidth, sy = height / viewHeight;
    // preserveAspectRatio: [defer] <align> [meet | slice]; "none" stretches.
    std::string_view rest = preserveAspectRatio;
    std::vector<std::string_view> words;
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find_first_of(" \t\r\n"), rest.size());
        words.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    if (!words.empty() && words.front() == "defer") words.erase(words.begin());
    const std::string_view align = words.empty() ? "xMidYMid" : words.front();
    const bool slice = words.size() > 1 && words[1] == "slice";
    double tx = 0, ty = 0;
    if (align != "none") {
        const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
        sx = sy = s;
        // The viewBox is placed in the viewport by the alignment; an
        // alignment that is not one of the nine counts as xMidYMid.
        const double freeX = width - viewWidth * s, freeY = height - viewHeight * s;
        const bool known = align.size() == 8 && align.substr(0, 1) == "x" && align.substr(4, 1) == "Y";
        const std::string_view ax = known ? align.substr(1, 3) : "Mid",
                               ay = known ? align.substr(5, 3) : "Mid";
        tx = ax == "Min" ? 0 : ax == "Max" ? freeX : freeX / 2;
        ty = ay == "Min" ? 0 : ay == "Max" ? freeY : freeY / 2;
    }
    return {sx, 0, 0, sy, tx - viewX * sx, ty - viewY * sy};
}

TSvgTransform TSvgTransform::Then(const TSvgTransform& first) const {
    return {Sx * first.Sx + Shx * first.Shy,  Shy * first.Sx + Sy * first.Shy,
            Sx * first.Shx + Shx * first.Sy,  Shy * first.Shx + Sy * first.Sy,
            Sx * first.Tx + Shx * first.Ty + Tx, Shy * first.Tx + Sy * first.Ty + Ty};
}

void TSvgTransform::Apply(double& x, double& y) const {
    const double nx = Sx * x + Shx * y + Tx;
    y = Shy * x + Sy * y + Ty;
    x = nx;
}

TSvgColour TSvgParser::ParseColour(std::string_view text) {
    text = SkipBlanks(text);
    TSvgColour c;
    if (!text.empty() && text.front() == '#') {
        std::uint32_t v = 0;
        std::string_view digits = text.substr(1);
        while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
        for (char ch : digits) {
            int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                      : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
            if (d < 0) {
                v = 0;
                break;
            }
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        c.R = static_cast<std::uint8_t>((v >> 16) & 0xFF);
        c.G = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        c.B = static_cast<std::uint8_t>(v & 0xFF);
        return c;
    }
    if (text.substr(0, 4) == "rgb(") {
        std::size_t pos = 3;
        std::uint8_t* parts[3] = {&c.R, &c.G, &c.B};
        for (int i = 0; i < 3; ++i) {
            while (pos < text.size() && text[pos] == ' ') ++pos;
            if (pos < text.size() && text[pos] == (i == 0 ? '(' : ',')) ++pos;
            while (pos < text.size() && text[pos] == ' ') ++pos;
            int v = 0, n = 0;
            while (pos < text.size() && n < 4 && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                v = v * 10 + (text[pos++] - '0');
                ++n;
            }
            *parts[i] = static_cast<std::uint8_t>(std::min(v, 255));
        }
        return c;
    }
    for (const auto& k : kColours)
        if (text == k.Name) return {k.R, k.G, k.B, 255};
    return {kColours[0].R, kColours[0].G, kColours[0].B, 255};
}

TSvgTransform TSvgParser::ParseTransform(std::string_view text) {
    struct Fn {
        const char* name;
        std::size_t maxArgs;
    };
    static constexpr Fn kFns[] = {{"matrix", 6}, {"translate", 2}, {"rotate", 3},
                                  {"scale", 2},  {"skewX", 1},     {"skewY", 1}};
    TSvgTransform result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!(text[pos] >= 'a' && text[pos] <= 'z')) {
            ++pos;
            continue;
        }
        const Fn* fn = nullptr;
        for (const auto& f : kFns)
            if (text.substr(pos, std::strlen(f.name)) == f.name) fn = &f;
        if (!fn) {
            ++pos;
            continue;
        }
        std::size_t open = text.find('(', pos), close = open == std::string_view::npos ? open : text.find(')', open);
        if (open == std::string_view::npos || close == std::string_view::npos)
            Fail("parse_transform_args: Invalid syntax");
        std::vector<double> a = NumberList(text.substr(open + 1, close - open - 1));
        if (a.size() > fn->maxArgs) Fail("parse_transform_args: Too many arguments");
        pos = close + 1;
        TSvgTransform t;
        const std::string_view name = fn->name;
        if (name == "matrix") {
            if (a.size() != 6) Fail("parse_matrix: Invalid number of arguments");
            t = {a[0], a[1], a[2], a[3], a[4], a[5]};
        } else if (name == "translate") {
            if (a.empty()) Fail("parse_transform_args: Invalid syntax");
            t = Translation(a[0], a.size() > 1 ? a[1] : 0);
        } else if (name == "rotate") {
            if (a.size() == 1) t = Rotation(a[0]);
            else if (a.size() == 3)
                t = Translation(a[1], a[2]).Then(Rotation(a[0])).Then(Translation(-a[1], -a[2]));
            else Fail("parse_rotate: Invalid number of arguments");
        } else if (name == "scale") {
            if (a.empty()) Fail("parse_transform_args: Invalid syntax");
            t = {a[0], 0, 0, a.size() > 1 ? a[1] : a[0], 0, 0};
        } else {
            if (a.empty()) Fail("parse_transform_args: Invalid syntax");
            const double k = std::tan(a[0] * std::numbers::pi / 180);
            t = name == "skewX" ? TSvgTransform{1, 0, k, 1, 0, 0} : TSvgTransform{1, k, 0, 1, 0, 0};
        }
        result = result.Then(t);
    }
    return result;
}

TSvgAttributes& TSvgParser::Current() {
    if (stack_.empty()) Fail("cur_attr : Attribute stack is empty");
    return stack_.back();
}

void TSvgParser::StartPath() {
    if (!vertices_.empty() && vertices_.back().Command != kSvgStop) Add(kSvgStop, 0, 0);
}

void TSvgParser::BeginShape() {
    StartPath();
    TSvgAttributes a = stack_.empty() ? TSvgAttributes() : stack_.back();
    a.Index = static_cast<std::int32_t>(vertices_.size());
    stack_.push_back(a);
}

void TSvgParser::EndShape() {
    if (stack_.empty()) Fail("end_path : The path was not begun");
    const TSvgAttributes& a = stack_.back();
    if (a.Hidden || a.NotDisplayed) {
        // Not drawn: its vertices go again and it leaves no entry.
        vertices_.resize(std::min(vertices_.size(), static_cast<std::size_t>(std::max(0, a.Index))));
    } else {
        attributes_.push_back(a);
    }
    stack_.pop_back();
}

void TSvgParser::ApplyPresentation(std::string_view name, std::string_view value) {
    TSvgAttributes& a = Current();
    if (name == "style") {
        ApplyStyle(value);
    } else if (name == "visibility") {
        // Inherited; "visible" on a child shows it inside a hidden group.
        if (value == "hidden" || value == "collapse")
            a.Hidden = true;
        else if (value == "visible")
            a.Hidden = false;
    } else if (name == "display") {
        a.NotDisplayed = value == "none";
    } else if (name == "fill") {
        if (SkipBlanks(value) == "none") {
            a.FillFlag = 0;
        } else {
            std::uint8_t alpha = a.FillColor.A;
            a.FillColor = ParseColour(value);
            a.FillColor.A = alpha;
            a.FillFlag = 1;
        }
    } else if (name == "stroke") {
        if (SkipBlanks(value) == "none") {
            a.StrokeFlag = 0;
        } else {
            std::uint8_t alpha = a.StrokeColor.A;
            a.StrokeColor = ParseColour(value);
            a.StrokeColor.A = alpha;
            a.StrokeFlag = 1;
        }
    } else if (name == "fill-opacity" || name == "stroke-opacity") {
        const double v = std::clamp(AttributeNumber(value), 0.0, 1.0);
        (name == "fill-opacity" ? a.FillColor : a.StrokeColor).A = static_cast<std::uint8_t>(std::lround(v * 255));
    } else if (name == "stroke-width") {
        a.StrokeWidth = AttributeNumber(value);
    } else if (name == "stroke-miterlimit") {
        a.MiterLimit = AttributeNumber(value);
    } else if (name == "stroke-linecap") {
        if (value == "butt") a.LineCap = 0;
        else if (value == "square") a.LineCap = 1;
        else if (value == "round") a.LineCap = 2;
    } else if (name == "stroke-linejoin") {
        if (value == "miter") a.LineJoin = 0;
        else if (value == "round") a.LineJoin = 2;
        else if (value == "bevel") a.LineJoin = 3;
    } else if (name == "transform") {
        a.Transform = a.Transform.Then(ParseTransform(value));
    }
}

void TSvgParser::ApplyStyle(std::string_view style) {
    std::size_t pos = 0;
    while (pos <= style.size()) {
        std::size_t semi = style.find(';', pos);
        std::string_view decl = style.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
        pos = semi == std::string_view::npos ? style.size() + 1 : semi + 1;
        decl = TrimBlanks(decl);
        std::size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        ApplyPresentation(TrimBlanks(decl.substr(0, colon)), TrimBlanks(decl.substr(colon + 1)));
    }
}

void TSvgParser::ParsePathData(std::string_view d) {
    // The vertices of the segments read completely; an error drops the
    // segment it interrupts and ends the path data there, as SVG draws a path
    // up to its first error.
    std::size_t kept = vertices_.size();
    try {
        ParsePathSegments(d, kept);
    } catch (const ESvgError& e) {
        vertices_.resize(kept);
        warnings_.push_back(e.what());
    }
}

void TSvgParser::ParsePathSegments(std::string_view d, std::size_t& kept) {
    PathTokenizer t(d);
    char cmd = 0;
    double cx = 0, cy = 0, sx = 0, sy = 0;      // current point, sub-path start
    double px = 0, py = 0;                      // last control point, for S and T
    char previous = 0;
    while (t.More()) {
        if (t.AtCommand()) {
            cmd = t.TakeCommand();
            if (cmd == 'Z' || cmd == 'z') {
                Add(kSvgEndPoly, sx, sy);
                cx = sx;
                cy = sy;
                previous = cmd;
                kept = vertices_.size();
                continue;
            }
            if (std::strchr("MmLlHhVvCcSsQqTtAa", cmd) == nullptr) Fail(std::string("parse_path: Invalid Command ") + cmd);
        } else if (cmd == 0 || cmd == 'Z' || cmd == 'z') {
            Fail(std::string("parse_path: Invalid Command ") + (cmd ? cmd : '?'));
        }
        const bool rel = cmd >= 'a' && cmd <= 'z';
        const double ox = rel ? cx : 0, oy = rel ? cy : 0;
        switch (cmd) {
            case 'M':
            case 'm': {
                double x = t.Number(cmd) + ox, y = t.Number(cmd) + oy;
                Add(kSvgMoveTo, x, y);
                cx = sx = x;
                cy = sy = y;
                // Further pairs after a move are lines.
                cmd = rel ? 'l' : 'L';
                break;
            }
            case 'L':
            case 'l': {
                double x = t.Number(cmd) + ox, y = t.Number(cmd) + oy;
                Add(kSvgLineTo, x, y);
                cx = x;
                cy = y;
                break;
            }
            case 'H':
            case 'h':
                cx = t.Number(cmd) + ox;
                Add(kSvgLineTo, cx, cy);
                break;
            case 'V':
            case 'v':
                cy = t.Number(cmd) + oy;
                Add(kSvgLineTo, cx, cy);
                break;
            case 'C':
            case 'c':
            case 'S':
            case 's': {
                double x1, y1;
                if (cmd == 'C' || cmd == 'c') {
                    x1 = t.Number(cmd) + ox;
                    y1 = t.Number(cmd) + oy;
                } else if (std::strchr("CcSs", previous ? previous : ' ')) {
                    x1 = 2 * cx - px;
                    y1 = 2 * cy - py;
                } else {
                    x1 = cx;
                    y1 = cy;
                }
                double x2 = t.Number(cmd) + ox, y2 = t.Number(cmd) + oy;
                double x = t.Number(cmd) + ox, y = t.Number(cmd) + oy;
                Add(kSvgCurve4, x1, y1);
                Add(kSvgCurve4, x2, y2);
                Add(kSvgCurve4, x, y);
                px = x2;
                py = y2;
                cx = x;
                cy = y;
                break;
            }
            case 'Q':
            case 'q':
            case 'T':
            case 't': {
                double x1, y1;
                if (cmd == 'Q' || cmd == 'q') {
                    x1 = t.Number(cmd) + ox;
                    y1 = t.Number(cmd) + oy;
                } else if (std::strchr("QqTt", previous ? previous : ' ')) {
                    x1 = 2 * cx - px;
                    y1 = 2 * cy - py;
                } else {
                    x1 = cx;
                    y1 = cy;
                }
                double x = t.Number(cmd) + ox, y = t.Number(cmd) + oy;
                Add(kSvgCurve3, x1, y1);
                Add(kSvgCurve3, x, y);
                px = x1;
                py = y1;
                cx = x;
                cy = y;
                break;
            }
            case 'A':
            case 'a': {
                double rx = t.Number(cmd), ry = t.Number(cmd), phi = t.Number(cmd);
                double large = t.Flag(cmd), sweep = t.Flag(cmd);
                double x = t.Number(cmd) + ox, y = t.Number(cmd) + oy;
                Add(kSvgArc, rx, ry);
                Add(kSvgArc, phi, phi);
                Add(kSvgArc, large, sweep);
                Add(kSvgArc, x, y);
                cx = x;
                cy = y;
                break;
            }
            default:
                Fail(std::string("parse_path: Invalid Command ") + cmd);
        }
        previous = cmd;
        kept = vertices_.size();
    }
}

void TSvgParser::ParseRect(const char** attributes) {
    double x = 0, y = 0, w = 0, h = 0;
    for (int i = 0; attributes[i]; i += 2) {
        std::string_view name = attributes[i];
        if (name == "x") x = AttributeNumber(attributes[i + 1]);
        else if (name == "y") y = AttributeNumber(attributes[i + 1]);
        else if (name == "width") w = AttributeNumber(attributes[i + 1]);
        else if (name == "height") h = AttributeNumber(attributes[i + 1]);
        else ApplyPresentation(name, attributes[i + 1]);
    }
    if (w != 0 && h != 0) {
        if (w < 0) Fail("parse_rect: Invalid width: " + FormatValue(w));
        if (h < 0) Fail("parse_rect: Invalid height: " + FormatValue(h));
        Add(kSvgMoveTo, x, y);
        Add(kSvgLineTo, x + w, y);
        Add(kSvgLineTo, x + w, y + h);
        Add(kSvgLineTo, x, y + h);
        Add(kSvgEndPoly, x, y);
    }
}

void TSvgParser::ParseCircle(const char** attributes) {
    double cx = 0, cy = 0, r = 0;
    for (int i = 0; attributes[i]; i += 2) {
        std::string_view name = attributes[i];
        if (name == "cx") cx = AttributeNumber(attributes[i + 1]);
        else if (name == "cy") cy = AttributeNumber(attributes[i + 1]);
        else if (name == "r") r = AttributeNumber(attributes[i + 1]);
        else ApplyPresentation(name, attributes[i + 1]);
    }
    if (r == 0) {
        // A circle of radius 0 is valid SVG that draws nothing.
        warnings_.push_back("parse_circle: Invalid radius: " + FormatValue(r));
        return;
    }
    Add(kSvgMoveTo, cx + r, cy);
    Add(kSvgCircle, cx, cy);
    Add(kSvgCircle, r, 0);
    Add(kSvgEndPoly, cx + r, cy);
}

void TSvgParser::ParseEllipse(const char** attributes) {
    double cx = 0, cy = 0, rx = 0, ry = 0;
    // A radius that is absent or "auto" is the other one.
    bool rxAuto = true, ryAuto = true;
    for (int i = 0; attributes[i]; i += 2) {
        std::string_view name = attributes[i], value = attributes[i + 1];
        if (name == "cx")
            cx = AttributeNumber(value);
        else if (name == "cy")
            cy = AttributeNumber(value);
        else if (name == "rx")
            rxAuto = SkipBlanks(value) == "auto", rx = rxAuto ? 0 : AttributeNumber(value);
        else if (name == "ry")
            ryAuto = SkipBlanks(value) == "auto", ry = ryAuto ? 0 : AttributeNumber(value);
        else
            ApplyPresentation(name, value);
    }
    if (rxAuto) rx = ry;
    if (ryAuto) ry = rx;
    if (rx <= 0 || ry <= 0) {
        // Like a circle of radius 0: valid SVG that draws nothing.
        warnings_.push_back("parse_ellipse: Invalid radius: " + FormatValue(rx <= 0 ? rx : ry));
        return;
    }
    if (rx == ry) {
        Add(kSvgMoveTo, cx + rx, cy);
        Add(kSvgCircle, cx, cy);
        Add(kSvgCircle, rx, 0);
        Add(kSvgEndPoly, cx + rx, cy);
        return;
    }
    // Two half arcs that end where they began; no close command, which
    // would add a closing segment of length 0 after them.
    Add(kSvgMoveTo, cx + rx, cy);
    for (double x : {cx - rx, cx + rx}) {
        Add(kSvgArc, rx, ry);
        Add(kSvgArc, 0, 0);
        Add(kSvgArc, 0, 1);
        Add(kSvgArc, x, cy);
    }
}

void TSvgParser::ParseLine(const char** attributes) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (int i = 0; attributes[i]; i += 2) {
        std::string_view name = attributes[i];
        if (name == "x1") x1 = AttributeNumber(attributes[i + 1]);
        else if (name == "y1") y1 = AttributeNumber(attributes[i + 1]);
        else if (name == "x2") x2 = AttributeNumber(attributes[i + 1]);
        else if (name == "y2") y2 = AttributeNumber(attributes[i + 1]);
        else ApplyPresentation(name, attributes[i + 1]);
    }
    Add(kSvgMoveTo, x1, y1);
    Add(kSvgLineTo, x2, y2);
}

void TSvgParser::ParsePoly(const char** attributes, bool close) {
    std::vector<double> points;
    for (int i = 0; attributes[i]; i += 2) {
        if (std::string_view(attributes[i]) == "points") points = NumberList(attributes[i + 1]);
        else ApplyPresentation(attributes[i], attributes[i + 1]);
    }
    if (points.size() < 2) Fail("parse_poly: Too few coordinates");
    if (points.size() % 2 != 0) Fail("parse_poly: Odd number of coordinates");
    Add(kSvgMoveTo, points[0], points[1]);
    for (std::size_t i = 2; i < points.size(); i += 2) Add(kSvgLineTo, points[i], points[i + 1]);
    if (close) Add(kSvgEndPoly, points[0], points[1]);
}

void TSvgParser::StartElement(const char* name, const char** attributes) {
    const std::size_t n = nodes_.size();
    Node node;
    node.Name = name;
    for (int i = 0; attributes[i]; i += 2) {
        node.Attributes.emplace_back(attributes[i]);
        node.Attributes.emplace_back(attributes[i + 1]);
        // A reference names an element by its id; the first of equal ids counts.
        if (std::string_view(attributes[i]) == "id") ids_.emplace(attributes[i + 1], n);
    }
    nodes_.push_back(std::move(node));
    if (!building_.empty()) nodes_[building_.back()].Children.push_back(n);
    building_.push_back(n);
}

void TSvgParser::EndElement(const char*) {
    if (!building_.empty()) building_.pop_back();
}

void TSvgParser::CharacterData(const char* data, int length) {
    if (building_.empty() || nodes_[building_.back()].Name != "title" || length <= 0) return;
    std::string& text = nodes_[building_.back()].Text;
    const std::size_t room = text.size() < 255 ? 255 - text.size() : 0;
    text.append(data, std::min<std::size_t>(room, static_cast<std::size_t>(length)));
}

std::vector<const char*> TSvgParser::AttributeList(const Node& node) const {
    std::vector<const char*> list;
    list.reserve(node.Attributes.size() + 1);
    for (const std::string& a : node.Attributes) list.push_back(a.c_str());
    list.push_back(nullptr);
    return list;
}

namespace {
constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);
}

void TSvgParser::Draw() {
    if (nodes_.empty()) return;
    onPath_.assign(nodes_.size(), 0);
    std::vector<Frame> frames;
    Enter(frames, 0, FrameKind::Element);
    while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.Kind == FrameKind::Use) {
            if (f.HasTarget) {
                f.HasTarget = false;
                const std::size_t target = f.Target;
                const std::string& name = nodes_[target].Name;
                Enter(frames, target,
                      name == "symbol" ? FrameKind::Symbol
                      : name == "use"  ? FrameKind::Use
                                       : FrameKind::Element);
                continue;
            }
        } else if (f.Next < nodes_[f.Node].Children.size()) {
            const std::size_t child = nodes_[f.Node].Children[f.Next++];
            Enter(frames, child, nodes_[child].Name == "use" ? FrameKind::Use : FrameKind::Element);
            continue;
        }
        const Frame done = f;
        frames.pop_back();
        Leave(done);
    }
}

void TSvgParser::Enter(std::vector<Frame>& frames, std::size_t node, FrameKind kind) {
    ++onPath_[node];
    if (inUse_ > 0) ++copies_;
    frames.push_back({node, kind, 0, kNoNode, false});
    const Node& n = nodes_[node];
    std::vector<const char*> attributes = AttributeList(n);
    switch (kind) {
        case FrameKind::Element:
            Open(n.Name.c_str(), attributes.data());
            if (!n.Text.empty() && inUse_ == 0) Text(n.Text.data(), n.Text.size());
            break;
        case FrameKind::Use:
            OpenUse(frames.back());
            if (frames.back().HasTarget) ++inUse_;
            break;
        case FrameKind::Symbol: {
            OpenGroup(attributes.data());
            if (skipping_ > 0) break;
            // A symbol's viewBox maps onto the size the use gives it; without
            // a size it stays in its own units.
            std::string_view viewBox, aspect;
            for (std::size_t i = 0; i + 1 < n.Attributes.size(); i += 2) {
                if (n.Attributes[i] == "viewBox") viewBox = n.Attributes[i + 1];
                if (n.Attributes[i] == "preserveAspectRatio") aspect = n.Attributes[i + 1];
            }
            std::vector<double> box;
            try {
                if (!viewBox.empty()) box = NumberList(viewBox);
            } catch (const ESvgError&) {
                box.clear();
            }
            const auto [width, height] = useSize_;
            if (box.size() == 4 && box[2] > 0 && box[3] > 0 && width > 0 && height > 0)
                stack_.back().Transform = stack_.back().Transform.Then(
                    SvgViewBoxTransform(width, height, box[0], box[1], box[2], box[3], aspect));
            break;
        }
    }
}

void TSvgParser::Leave(const Frame& frame) {
    --onPath_[frame.Node];
    const Node& n = nodes_[frame.Node];
    if (frame.Kind == FrameKind::Element) {
        Close(n.Name.c_str());
        return;
    }
    if (frame.Kind == FrameKind::Use && frame.Target != kNoNode) --inUse_;
    CloseGroup();
}

void TSvgParser::OpenUse(Frame& frame) {
    const Node& n = nodes_[frame.Node];
    std::vector<const char*> presentation;
    double x = 0, y = 0, width = 0, height = 0;
    std::string_view href;
    for (std::size_t i = 0; i + 1 < n.Attributes.size(); i += 2) {
        const std::string_view key = n.Attributes[i];
        const std::string& value = n.Attributes[i + 1];
        if (key == "x")
            x = AttributeNumber(value);
        else if (key == "y")
            y = AttributeNumber(value);
        else if (key == "width")
            width = AttributeNumber(value);
        else if (key == "height")
            height = AttributeNumber(value);
        // SVG 2 writes href, SVG 1.1 xlink:href (under any prefix).
        else if (key == "href" || (key.size() > 5 && key.substr(key.size() - 5) == ":href"))
            href = value;
        else {
            presentation.push_back(n.Attributes[i].c_str());
            presentation.push_back(value.c_str());
        }
    }
    presentation.push_back(nullptr);
    // A use inside a path draws nothing (paths hold no shapes).
    if (pathOpen_ && skipping_ == 0)
        skipping_ = 1, ++depth_;
    else
        OpenGroup(presentation.data());
    if (skipping_ > 0) return;
    stack_.back().Transform = stack_.back().Transform.Then(Translation(x, y));
    href = SkipBlanks(href);
    const auto it =
        href.size() > 1 && href.front() == '#' ? ids_.find(std::string(href.substr(1))) : ids_.end();
    if (it == ids_.end()) {
        warnings_.push_back("use: reference not found: " + std::string(href));
        return;
    }
    if (onPath_[it->second] > 0) {
        // The element holds this use, directly or through other uses.
        warnings_.push_back("use: reference cycle: " + std::string(href));
        return;
    }
    if (copies_ >= kSvgMaxUseCopies) {
        if (!warnedCopies_) warnings_.push_back("use: too many copies, the rest are left out");
        warnedCopies_ = true;
        return;
    }
    frame.Target = it->second;
    frame.HasTarget = true;
    useSize_ = {width, height};
}

void TSvgParser::OpenGroup(const char** attributes) {
    ++depth_;
    if (skipping_ > 0) {
        ++skipping_;
        return;
    }
    stack_.push_back(stack_.empty() ? TSvgAttributes() : stack_.back());
    stack_.back().NotDisplayed = false;  // display is not inherited
    for (int i = 0; attributes[i]; i += 2) ApplyPresentation(attributes[i], attributes[i + 1]);
    if (stack_.back().NotDisplayed) {
        // display: none hides the whole group, whatever its children say.
        stack_.pop_back();
        skipping_ = 1;
    }
}

void TSvgParser::CloseGroup() {
    --depth_;
    if (skipping_ > 0) {
        --skipping_;
        return;
    }
    if (stack_.empty()) Fail("pop_attr : Attribute stack is empty");
    stack_.pop_back();
}

void TSvgParser::Open(const char* elementName, const char** attributes) {
    const std::string_view name = elementName;
    const bool root = depth_++ == 0;
    // Inside an element that is not drawn nothing is drawn.
    if (skipping_ > 0) {
        ++skipping_;
        return;
    }
    // Definitions are drawn only where something refers to them (markers
    // at path ends, clips, masks, pattern fills, symbols by use); where they
    // stand they draw nothing.
    if (name == "defs" || name == "symbol" || name == "marker" || name == "clipPath" || name == "mask" ||
        name == "pattern") {
        skipping_ = 1;
        return;
    }
    if (name == "svg" && root) {
        ReadViewport(attributes);
    } else if (name == "title") {
        inTitle_ = true;
    } else if (name == "g") {
        --depth_;
        OpenGroup(attributes);
    } else if (name == "path") {
        if (pathOpen_) Fail("start_element: Nested path");
        BeginShape();
        for (int i = 0; attributes[i]; i += 2) {
            if (std::string_view(attributes[i]) == "d") ParsePathData(attributes[i + 1]);
            else ApplyPresentation(attributes[i], attributes[i + 1]);
        }
        EndShape();
        pathOpen_ = true;
    } else if (name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
               name == "polyline" || name == "polygon") {
        BeginShape();
        if (name == "rect") ParseRect(attributes);
        else if (name == "circle") ParseCircle(attributes);
        else if (name == "ellipse")
            ParseEllipse(attributes);
        else if (name == "line") ParseLine(attributes);
        else ParsePoly(attributes, name == "polygon");
        // A circle of radius 0 draws nothing and leaves no shape entry.
        if ((name == "circle" || name == "ellipse") &&
            vertices_.size() == static_cast<std::size_t>(Current().Index)) {
            stack_.pop_back();
            return;
        }
        EndShape();
    }
}

void TSvgParser::ReadViewport(const char** attributes) {
    for (int i = 0; attributes[i]; i += 2) {
        const std::string_view key = attributes[i], value = attributes[i + 1];
        if (key == "width") {
            viewport_.Width = value;
        } else if (key == "height") {
            viewport_.Height = value;
        } else if (key == "preserveAspectRatio") {
            viewport_.PreserveAspectRatio = value;
        } else if (key == "viewBox") {
            // A broken viewBox is ignored, as renderers do, not a broken file.
            std::vector<double> box;
            try {
                box = NumberList(value);
            } catch (const ESvgError&) {
                box.clear();
            }
            viewport_.HasViewBox =
                box.size() == 4 && box[2] > 0 && box[3] > 0 &&
                std::all_of(box.begin(), box.end(), [](double v) { return std::isfinite(v); });
            if (viewport_.HasViewBox) {
                viewport_.ViewX = box[0];
                viewport_.ViewY = box[1];
                viewport_.ViewWidth = box[2];
                viewport_.ViewHeight = box[3];
            }
        }
    }
}

void TSvgParser::Close(const char* elementName) {
    const std::string_view name = elementName;
    if (name == "g" && skipping_ <= 1) {
        CloseGroup();
        return;
    }
    --depth_;
    if (skipping_ > 0) {
        --skipping_;
        return;
    }
    if (name == "title") {
        inTitle_ = false;
    } else if (name == "path") {
        pathOpen_ = false;
    }
}

void TSvgParser::Text(const char* data, std::size_t length) {
    if (!inTitle_) return;
    const std::size_t room = title_.size() < 255 ? 255 - title_.size() : 0;
    title_.append(data, std::min(room, length));
}

namespace {

struct ExpatContext {
    TSvgParser* parser;
    XML_Parser xml;
    std::optional<std::string> error;
};

// Exceptions must not cross the XML library's C frames: a failure is kept
// and the parser stopped; Parse raises it afterwards.
template <typename Fn>
void Guard(void* user, Fn fn) {
    auto* ctx = static_cast<ExpatContext*>(user);
    if (ctx->error) return;
    try {
        fn(*ctx->parser);
    } catch (const std::exception& e) {
        ctx->error = e.what();
        XML_StopParser(ctx->xml, XML_FALSE);
    }
}

void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    Guard(user, [&](TSvgParser& p) { p.StartElement(name, attributes); });
}
void OnEnd(void* user, const XML_Char* name) {
    Guard(user, [&](TSvgParser& p) { p.EndElement(name); });
}
void OnText(void* user, const XML_Char* text, int length) {
    Guard(user, [&](TSvgParser& p) { p.CharacterData(text, length); });
}

struct ParserDeleter {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// The whole text goes to the XML library in one call (in pieces only beyond
// what one call takes): the library scans a token that a call leaves
// unfinished again from its start with every further call, so a path whose
// data runs to megabytes, fed in small blocks, would cost time in the square
// of its length.
void RunExpat(TSvgParser& parser, std::string_view text) {
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> xml(XML_ParserCreate(nullptr));
    if (!xml) Fail("Couldn't allocate memory for parser");
    ExpatContext ctx{&parser, xml.get(), std::nullopt};
    XML_SetUserData(xml.get(), &ctx);
    XML_SetElementHandler(xml.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(xml.get(), OnText);
    constexpr std::size_t kLargestCall = std::size_t(1) << 30;
    do {
        const std::size_t n = std::min(text.size(), kLargestCall);
        const bool last = n == text.size();
        if (XML_Parse(xml.get(), text.data(), static_cast<int>(n), last) == XML_STATUS_ERROR) {
            if (ctx.error) Fail(*ctx.error);
            Fail(std::string(XML_ErrorString(XML_GetErrorCode(xml.get()))) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(xml.get())));
        }
        if (ctx.error) Fail(*ctx.error);
        text.remove_prefix(n);
    } while (!text.empty());
}

}  // namespace

void TSvgParser::Parse(const std::filesystem::path& fileName) {
    // zlib reads a plain file as it is and a gzip-compressed one (the .svgz
    // that drawing programs save) unpacked.
    gzFile in = gzopen(fileName.c_str(), "rb");
    if (!in) Fail("Couldn't open file " + fileName.string());
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> closer(in, gzclose);
    std::string text;
    // The file's size is that of the text for a plain file, a lower bound for a compressed one.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
    if (!ec) text.reserve(static_cast<std::size_t>(size) + 1);
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    while (true) {
        const std::size_t had = text.size();
        text.resize(had + kBlock);
        const int got = gzread(in, text.data() + had, static_cast<unsigned>(kBlock));
        const bool full = got >= 0 && static_cast<std::size_t>(got) == kBlock;
        // A short read is the end, or a read error, or a compressed file cut short.
        int code = Z_OK;
        const char* what = full ? nullptr : gzerror(in, &code);
        if (got < 0 || (code != Z_OK && code != Z_STREAM_END))
            Fail("Couldn't read file " + fileName.string() + ": " +
                 (code == Z_ERRNO ? std::string(std::strerror(errno)) : std::string(what ? what : "")));
        text.resize(had + static_cast<std::size_t>(got));
        if (!full) break;
    }
    ParseText(text);
}

void TSvgParser::ParseText(std::string_view text) {
    RunExpat(*this, text);
    Draw();
    for (char& c : title_)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
}

}  // namespace vornik
