#include "nc/gcode_reader.h"

#include "config/number_format.h"
#include "geometry/plane.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <system_error>

namespace vornik {

namespace {

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// What a line of plain words holds besides its capital letters.
bool IsPlainChar(char c) {
    return IsNumberChar(c) || (c >= 'a' && c <= 'z') || c == ' ' || c == '\t' || c == '\r';
}

// The value of a run of number characters: ParseDouble's answer, without
// its blanks and sign checks, which such a run never needs. Runs of up to 15
// digits are exact integers over an exact power of ten, and their quotient
// is the correctly rounded value, the one std::from_chars gives; other runs
// are left to it.
std::optional<double> RunValue(std::string_view run) {
    static constexpr double kPow10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    const bool negative = !run.empty() && run[0] == '-';
    if (negative) ++i;
    std::uint64_t digits = 0;
    int count = 0, decimals = -1;
    for (; i < run.size(); ++i) {
        const char c = run[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++count;
            if (decimals >= 0) ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    if (i == run.size() && count > 0 && count <= 15) {
        const double v = static_cast<double>(digits) / kPow10[decimals < 0 ? 0 : decimals];
        return negative ? -v : v;
    }
    if (run.empty()) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(run.data(), run.data() + run.size(), v);
    if (r.ec != std::errc() || r.ptr != run.data() + run.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

// The characters a line held when it came in: a word with a character the
// line never held is not looked for. Raster programs are millions of lines
// of two or three words, and looking in them for each of the post's other
// words cost more than reading the words they have.
std::size_t TLeggeGCode::Find(std::string_view word, std::size_t from) const {
    for (const char c : word) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 128 && !(held_[u >> 6] >> (u & 63) & 1)) return std::string::npos;
    }
    return line_.find(word, from);
}

// Takes the first occurrence of `letter` and the run of characters after it
// that `accept` allows out of the line; the value of that run, when it is a
// number. A letter is therefore read once per line.
template <typename Accept>
std::optional<double> TLeggeGCode::TakeWord(std::string_view letter, Accept accept) {
    if (letter.empty()) return std::nullopt;
    const std::size_t at = Find(letter);
    if (at == std::string::npos) return std::nullopt;
    std::size_t begin = at + letter.size(), end = begin;
    while (end < line_.size() && accept(line_[end])) ++end;
    const std::optional<double> value = RunValue(std::string_view(line_).substr(begin, end - begin));
    line_.erase(at, end - at);
    return value;
}

std::optional<double> TLeggeGCode::TakeNumber(std::string_view letter) { return TakeWord(letter, IsNumberChar); }

bool TLeggeGCode::TakeText(std::string_view text) {
    const std::size_t at = Find(text);
    if (at == std::string::npos) return false;
    line_.erase(at, text.size());
    return true;
}


void TLeggeGCode::Load(const std::filesystem::path& dataFolder, const std::string& name, bool millimetres,
                       double systemTol) {
    auto post = std::make_shared<TPostProcessor>();
    post->Load(dataFolder, name, millimetres, systemTol);
    SetPost(std::move(post));
}

void TLeggeGCode::LoadFrom(const IniFile& ini, const std::string& name, bool millimetres, double systemTol) {
    auto post = std::make_shared<TPostProcessor>();
    post->LoadFrom(ini, name, millimetres, systemTol);
    SetPost(std::move(post));
}

void TLeggeGCode::ResetState() {
    Mode = ModalMode = 0;
    ResultKind = kNothing;
    X = Y = Z = I = J = K = R = CycleR = ToolDiameter = Feed = 0;
}

void TLeggeGCode::PostChanged() {
    const TPostProcessor& p = *post_;
    auto letter = [](const std::string& prefix) {
        return prefix.size() == 1 && prefix[0] >= 'A' && prefix[0] <= 'Z' ? prefix[0] : '\0';
    };
    const std::array<char, 10> letters = {letter(p.FeedPref), letter(p.XPref), letter(p.YPref), letter(p.ZPref),
                                          letter(p.IPref),    letter(p.JPref), letter(p.KPref), letter(p.RPref),
                                          'G',                'U'};
    bool distinct = p.RPref == "R";
    for (std::size_t a = 0; a < letters.size(); ++a)
        for (std::size_t b = a + 1; b < letters.size(); ++b)
            if (letters[a] == '\0' || letters[a] == letters[b]) distinct = false;
    const bool commentApart = std::any_of(p.StartComment.begin(), p.StartComment.end(),
                                          [](char c) { return !IsPlainChar(c) && !(c >= 'A' && c <= 'Z'); });
    plainWords_ = (p.Dialect == TPostDialect::ISO || p.Dialect == TPostDialect::LASER ||
                   p.Dialect == TPostDialect::Other) &&
                  distinct && p.FeedRapid.empty() && (p.StartComment.empty() || commentApart);
}

bool TLeggeGCode::ReadLine(std::string_view text) {
    ResultKind = kNothing;
    if (post_->IncrementalMode) X = Y = 0;
    bool got = false;
    if (!(plainWords_ && ReadPlainWords(text, got))) got = ReadWords(text);
    if (got && ResultKind == kNothing) ResultKind = kWords;
    return got;
}

// A line of plain words (letters, numbers and blanks) is read in one pass,
// with what taking the words out one by one gives: the first word of each
// letter, every G word in turn. Taking a word out never changes another
// word of such a line, except for a G word, whose number is digits only:
// the rest of its number would join the word before, so such a line is left
// to the general reading, as is a G28 (it cuts the line), and any line with
// other characters (a comment, above all). The post's words are single
// distinct letters (PostChanged).
bool TLeggeGCode::ReadPlainWords(std::string_view line, bool& got) {
    struct TWord {
        std::size_t Begin = 0, End = 0;
        bool Found = false;
    };
    std::array<TWord, 26> first{};
    int gMode = -1;  // the mode of the last G word that names one
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c < 'A' || c > 'Z') {
            if (!IsPlainChar(c)) return false;
            ++i;
            continue;
        }
        const bool gWord = c == 'G';
        std::size_t end = i + 1;
        while (end < line.size() && (gWord ? IsDigit(line[end]) : IsNumberChar(line[end]))) ++end;
        if (gWord) {
            const std::string_view digits = line.substr(i + 1, end - i - 1);
            if ((end < line.size() && IsNumberChar(line[end])) || digits.starts_with("28")) return false;
            if (const auto n = RunValue(digits); n && ((*n >= 0 && *n <= 3) || (*n >= 80 && *n <= 86)))
                gMode = static_cast<int>(*n);
        } else if (!first[static_cast<std::size_t>(c - 'A')].Found) {
            first[static_cast<std::size_t>(c - 'A')] = {i + 1, end, true};
        }
        i = end;
    }
    auto take = [&](const std::string& prefix, double& target) {
        const TWord& word = first[static_cast<std::size_t>(prefix[0] - 'A')];
        if (!word.Found) return false;
        const auto v = RunValue(line.substr(word.Begin, word.End - word.Begin));
        if (!v) return false;
        target = *v;
        got = true;
        return true;
    };
    take(post_->FeedPref, Feed);
    Mode = ModalMode;
    if (gMode >= 0) Mode = ModalMode = gMode;
    if (Mode == 2 || Mode == 3) {
        take(post_->IPref, I);
        take(post_->JPref, J);
        take(post_->KPref, K);
        if (!take(post_->RPref, R) && !take("U", R)) R = 0;
    }
    if (Mode >= 81 && Mode <= 86) take("R", CycleR);
    take(post_->XPref, X);
    take(post_->YPref, Y);
    take(post_->ZPref, Z);
    return true;
}

bool TLeggeGCode::ReadWords(std::string_view text) {
    // The words are taken out of a copy of the line, kept from line to line
    // so that reading millions of lines allocates nothing.
    std::string& line = line_;
    line.assign(text);
    std::uint64_t low = 0, high = 0;  // ASCII 0..63 and 64..127; other bytes are always looked for
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 64) low |= std::uint64_t{1} << u;
        else if (u < 128) high |= std::uint64_t{1} << (u - 64);
    }
    held_ = {low, high};
    bool got = false;
    const bool diameterMode = IsLathe() && post_->XMode == "Diameter";

    if (!post_->StartComment.empty()) {
        if (std::size_t open = Find(post_->StartComment); open != std::string::npos) {
            if (std::size_t t = Find("TLDIA="); t != std::string::npos) {
                std::size_t end = t + 6;
                while (end < line.size() && (IsDigit(line[end]) || line[end] == '.')) ++end;
                if (auto d = ParseDouble(line.substr(t + 6, end - t - 6))) ToolDiameter = *d;
                ResultKind = kToolDiameter;
                got = true;
            }
            line.erase(open);
        }
    }
    if (std::size_t g28 = Find("G28"); g28 != std::string::npos) line.erase(g28);

    auto take = [&](std::string_view letter, double& target, double factor = 1.0) {
        if (auto v = TakeNumber(letter)) {
            target = *v * factor;
            got = true;
            return true;
        }
        return false;
    };

    switch (post_->Dialect) {
        case TPostDialect::ISO:
        case TPostDialect::LASER:
        case TPostDialect::Lathe:
        // A post of any other dialect name is written as ISO, so it is read as ISO.
        case TPostDialect::Other: {
            take(post_->FeedPref, Feed);
            Mode = ModalMode;
            while (Find("G") != std::string::npos) {
                auto g = TakeWord("G", IsDigit);
                if (!g) continue;
                // Compared before the conversion: a number no int holds is no mode.
                const double n = *g;
                if ((n >= 0 && n <= 3) || (n >= 80 && n <= 86)) Mode = ModalMode = static_cast<int>(n);
            }
            if (Mode == 2 || Mode == 3) {
                take(post_->IPref, I, diameterMode ? 0.5 : 1.0);
                take(post_->JPref, J);
                take(post_->KPref, K);
                if (!take(post_->RPref, R) && !take("U", R)) R = 0;
            }
            if (Mode >= 81 && Mode <= 86) take("R", CycleR);
            break;
        }
        case TPostDialect::HEI:
            R = 0;
            Mode = ModalMode;
            if (Find("L") != std::string::npos) Mode = ModalMode = 1;
            if (TakeText("CC")) {
                take(post_->XPref, I);
                take(post_->YPref, J);
            }
            if (TakeText("C")) {
                if (TakeText("DR+")) Mode = ModalMode = 3;
                else if (TakeText("DR-")) Mode = ModalMode = 2;
            }
            break;
        case TPostDialect::XIL:
        case TPostDialect::SBO:
            break;
    }

    if (!post_->FeedRapid.empty() && (Mode == 0 || Mode == 1) &&
        Find(post_->FeedRapid) != std::string::npos)
        Mode = ModalMode = 0;

    if (IsLathe()) {
        take(post_->XPref, Y, diameterMode ? 0.5 : 1.0);
        take(post_->ZPref, X);
    } else {
        take(post_->XPref, X);
        take(post_->YPref, Y);
        take(post_->ZPref, Z);
    }
    return got;
}

TAVertice3d TLeggeGCode::ArcVertex(const TSpacePoint& start) const {
    TAVertice3d v;
    v.Kind = Mode == 3 ? kArcCCW : kArcCW;
    v.Point = IsLathe() ? TSpacePoint{Y, X, Z} : TSpacePoint{X, Y, Z};
    TPlanePoint centre{0, 0};
    if (R != 0) {
        // Single precision, as the controllers' own arithmetic for R words.
        const float sx = static_cast<float>(start.X), sy = static_cast<float>(start.Y);
        const float ex = static_cast<float>(v.Point.X), ey = static_cast<float>(v.Point.Y);
        const float r = static_cast<float>(R);
        const float c = std::hypot(ex - sx, ey - sy);
        const float mx = (sx + ex) / 2, my = (sy + ey) / 2;
        float h2 = r * r - c * c / 4;
        float h = h2 > 0 ? std::sqrt(h2) : 0.0f;
        float ux = c > 0 ? (ey - sy) / c : 0.0f, uy = c > 0 ? (ex - sx) / c : 0.0f;
        const float c1x = mx + h * ux, c1y = my - h * uy;
        const float c2x = mx - h * ux, c2y = my + h * uy;
        const float a0 = std::atan2(sy - c1y, sx - c1x), a1 = std::atan2(ey - c1y, ex - c1x);
        const float w = static_cast<float>(SweepAngle(v.Kind, a0, a1));
        const float halfTurn = std::numbers::pi_v<float>;
        bool second = (r > 0 && w > halfTurn) || (r < 0 && !(w > halfTurn));
        centre = second ? TPlanePoint{c2x, c2y} : TPlanePoint{c1x, c1y};
    } else {
        switch (post_->ArcCenter) {
            case 1:
                centre = {I, J};
                break;
            case 2:
                centre = IsLathe() ? TPlanePoint{start.X + K, start.Y + I} : TPlanePoint{start.X + I, start.Y + J};
                break;
            case 3:
                centre = {start.X - I, start.Y - J};
                break;
            default:
                break;
        }
    }
    v.Center = {centre.X, centre.Y, v.Point.Z};
    return v;
}

}  // namespace vornik
