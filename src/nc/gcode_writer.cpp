/*
 * Turns toolpath vertices into program text spelled by a shared post-processor. SetPost or Load
 * installs a post, and PrepareFormats compiles its section templates and number formats.
 * BeginProgram resets the counters and writes the start section. After that, the move methods
 * (XYMove, XYZMove, ZMove, LatheMove) and the template expansion build words from the same modal_
 * slots, incremental_ bases, last_ position and block counter. Expansion reaches values through
 * the TokenDefs table by index, with current_ pointing at the vertex being expanded. Finished
 * lines build up in text_ with a count in lines_, and Output and SaveOutput read them back.
 */
#include "nc/gcode_writer.h"

#include "config/file_util.h"
#include "geometry/plane.h"

#include <cmath>
#include <algorithm>
#include <numbers>

namespace vornik {

namespace {

// The text every modal slot holds after ResetModal. As long as no formatted word equals it, the
// first axis, feed or G word after a reset is always written.
constexpr const char* kMaxValue = "MAXVALUE";
// Slots of modal_: three axes, then the feed and the G code. The axis indices also select
// incremental_ bases and the post's X/Y/Z prefixes and scales.
enum { kX = 0, kY = 1, kZ = 2, kF = 3, kG = 4 };

// True when the first comment opener of a line is its last character: the
// next word then follows it without a separator. An opener of two or more
// characters never starts at the last one, and a one-character opener only
// does when the line ends with it, so the line is searched only then.
bool OpenerEndsLine(const std::string& line, const std::string& opener) {
    // Callers pass a non-empty line: ExpandInto tests for that before calling, since back() needs
    // at least one character.
    if (opener.size() > 1 || (opener.size() == 1 && line.back() != opener[0])) return false;
    return line.find(opener) == line.size() - 1;
}

// ASCII only: 'a'..'z' move down by 32 to 'A'..'Z', and every other byte, including UTF-8
// sequences, is kept as it is.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace

// Starts with a default post so post_ is never null. Formats are compiled before anything reads
// them, and every modal slot is cleared.
TScriveGCode::TScriveGCode(std::string coordFormat, double systemTol)
    : post_(std::make_shared<const TPostProcessor>()), coordFormat_(coordFormat), systemTol_(systemTol) {
    PrepareFormats();
    ResetModal();
    blockCounter_ = post_->SeqStart;
}

// Delegation first builds everything for the default post, and then SetPost rebuilds the
// templates, formats and counter for the given one.
TScriveGCode::TScriveGCode(std::shared_ptr<const TPostProcessor> post, std::string coordFormat,
                           double systemTol)
    : TScriveGCode(std::move(coordFormat), systemTol) {
    SetPost(std::move(post));
}

// A null post falls back to the defaults. The block counter restarts at the new post's SeqStart,
// but modal_ is kept until a section with a modal reset or ResetModal clears it.
void TScriveGCode::SetPost(std::shared_ptr<const TPostProcessor> post) {
    post_ = post ? std::move(post) : std::make_shared<const TPostProcessor>();
    extension_.reset();
    blockCounter_ = post_->SeqStart;
    PrepareFormats();
}

// systemTol_ is stored before SetPost, so incremental and near-zero tests use the same tolerance
// the post was loaded with. The post is shared as const once it is handed over.
void TScriveGCode::Load(const std::filesystem::path& dataFolder, const std::string& name, bool millimetres,
                        double systemTol) {
    auto post = std::make_shared<TPostProcessor>();
    post->Load(dataFolder, name, millimetres, systemTol);
    systemTol_ = systemTol;
    SetPost(std::move(post));
}

// Same order as Load, with the post read from an already opened IniFile.
void TScriveGCode::LoadFrom(const IniFile& ini, const std::string& name, bool millimetres, double systemTol) {
    auto post = std::make_shared<TPostProcessor>();
    post->LoadFrom(ini, name, millimetres, systemTol);
    systemTol_ = systemTol;
    SetPost(std::move(post));
}

// The new run shares this post rather than loading it again. It carries over the coordinate
// format, the tolerance, extension_ and the output file. Modal words, the block counter,
// incremental bases and output text start fresh.
TScriveGCode TScriveGCode::NewRun() const {
    TScriveGCode run(post_, coordFormat_.Text(), systemTol_);
    run.extension_ = extension_;
    run.outputFile_ = outputFile_;
    return run;
}

// Each section's lines are parsed once here, so expansion only walks the parts. compiled_ is
// indexed by section number and must have a slot for each of Sections.
void TScriveGCode::PrepareFormats() {
    for (std::size_t i = 0; i < post_->Sections.size(); ++i) {
        compiled_[i].clear();
        for (const auto& line : post_->Sections[i]) compiled_[i].push_back(CompileTemplate(line));
    }
    axisFormat_ = CFormat(post_->FormatAxis);
    feedFormat_ = CFormat(post_->FormatF);
    dwellFormat_ = CFormat(post_->FormatDwell);
    rotaryFormat_ = CFormat(post_->FormatRotary);
    toolFormat_ = CFormat(post_->FormatTool);
}

std::string TScriveGCode::Number(const CFormat& format, double v) const {
    std::string text;
    AppendNumber(text, format, v);
    return text;
}

// Zero trimming starts at `from`, so a prefix or text already in `out` is never trimmed, only the
// number just formatted.
void TScriveGCode::AppendNumber(std::string& out, const CFormat& format, double v) const {
    const std::size_t from = out.size();
    format.AppendTo(out, v);
    if (post_->DelZero) TrimZerosFrom(out, from, false);
}

// Empty parts are skipped, so a suppressed word leaves no doubled separator: {"N10", "", "X5"}
// with a blank separator gives "N10 X5".
std::string TScriveGCode::Join(std::initializer_list<std::string> parts) const {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += post_->Separator;
        out += p;
    }
    return out;
}

void TScriveGCode::ResetModal() { modal_.fill(kMaxValue); }

// A value copy of AppendAxisWord for callers that join words. An empty result means the word was
// suppressed.
std::string TScriveGCode::AxisWord(int axis, double v, bool modalRule) {
    std::string word;
    AppendAxisWord(word, axis, v, modalRule);
    return word;
}

// In incremental mode the word carries the distance from the previous value of that axis. If the
// previous X was 10 and the new X is 10.0004 with a tolerance of 0.001, nothing is written and the
// base becomes 10.0004. Scaling is applied after the difference is taken. In absolute mode a modal
// post drops a word whose formatted number equals the last one, so 1.00004 and 1.00001 printed
// with three decimals both read 1.000 and the second is dropped.
void TScriveGCode::AppendAxisWord(std::string& out, int axis, double v, bool modalRule) {
    // Pointers to members let the axis index choose XPref, YPref or ZPref without a switch.
    static const std::array<std::string TPostProcessor::*, 3> prefixes = {&TPostProcessor::XPref,
                                                                          &TPostProcessor::YPref,
                                                                          &TPostProcessor::ZPref};
    const double scales[3] = {post_->XScale, post_->YScale, post_->ZScale};
    if (post_->IncrementalMode) {
        double d = v - incremental_[axis];
        incremental_[axis] = v;
        if (post_->XYZModal && std::fabs(d) <= systemTol_) return;
        v = d;
    }
    if (post_->Scaling) v *= scales[axis];
    // The word is made in place; its number (after the prefix) is what the
    // modal rule compares.
    const std::size_t start = out.size();
    out += (*post_).*prefixes[axis];
    const std::size_t number = out.size();
    AppendNumber(out, axisFormat_, v);
    const std::string_view text = std::string_view(out).substr(number);
    // modalRule false forces the word out even when it repeats. The modal slot is still updated
    // below, so later words compare against it.
    if (!post_->IncrementalMode && post_->XYZModal && modalRule && text == modal_[axis]) {
        // Cutting back to `start` removes the prefix together with the number.
        out.resize(start);
        return;
    }
    modal_[axis].assign(text);
}

// In diameter mode the radius is doubled before formatting, so Y 12.5 gives X25. The modal slot
// then holds the doubled value.
std::string TScriveGCode::LatheXWord(double v) {
    return AxisWord(kX, post_->XMode == "Diameter" ? v * 2 : v);
}

// The percentage is clamped to 0..100, then scaled to MaxS and rounded. With MaxS 1000, 40 gives
// 400, and 150 gives 1000.
long long TScriveGCode::PowerS(double percent) const {
    return std::llround(std::clamp(percent, 0.0, 100.0) / 100 * static_cast<double>(post_->MaxS));
}

// Only the number, with no prefix, no incremental difference and no modal test. modal_ is left as
// it is, so callers decide whether to store it.
std::string TScriveGCode::BareAxis(int axis, double v) const {
    const double scales[3] = {post_->XScale, post_->YScale, post_->ZScale};
    return Number(axisFormat_, post_->Scaling ? v * scales[axis] : v);
}

// A feed of exactly -2 gives the post's rapid feed word after a separator, or nothing. Any other
// value is formatted and compared with the last feed text. The slot is overwritten even when the
// word is suppressed.
std::string TScriveGCode::FeedWord(double f) {
    if (f == -2) return post_->FeedRapid.empty() ? std::string() : post_->Separator + post_->FeedRapid;
    std::string text = feedFormat_(f);
    bool suppressed = post_->FModal && text == modal_[kF];
    modal_[kF] = text;
    return suppressed ? std::string() : post_->FeedPref + text;
}

// Indices outside 0..3 fall back to linear. A code is written when it differs from the last G code
// or when the post does not mark that code modal. With G1Modal set, a second G1 in a row gives an
// empty word, while a non-modal G0 repeats each time.
std::string TScriveGCode::GWord(int index) {
    const std::string* codes[4] = {&post_->GRapid, &post_->GLinear, &post_->GCircularCW,
                                   &post_->GCircularCCW};
    const bool modal[4] = {post_->G0Modal, post_->G1Modal, post_->G2Modal, post_->G3Modal};
    if (index < 0 || index > 3) index = 1;
    const std::string& code = *codes[index];
    if (code != modal_[kG] || !modal[index]) {
        modal_[kG] = code;
        return code;
    }
    return {};
}

// The word is built from the counter before it advances. With SeqStart 10 and SeqInc 10 this gives
// N10, then N20, and so on.
std::string TScriveGCode::BlockNumber() {
    if (!post_->OutputSeq) return {};
    std::string word = post_->SeqPref + std::to_string(blockCounter_);
    // A start and step that reach past the largest number start over rather
    // than overflow.
    if (__builtin_add_overflow(blockCounter_, post_->SeqInc, &blockCounter_)) blockCounter_ = post_->SeqStart;
    return word;
}

// In incremental mode with modal axes, a value within tolerance of zero gives no word at all.
// Every value passed here, including dwell and gas values, is scaled with ZScale.
std::string TScriveGCode::PrefixedNumber(const std::string& prefix, const CFormat& format, double v) const {
    if (post_->IncrementalMode && post_->XYZModal && std::fabs(v) <= systemTol_) return {};
    if (post_->Scaling) v *= post_->ZScale;
    return prefix + Number(format, v);
}

// The arc starts at last_, the point of the previous move, so a move method must have set last_
// before an arc is written. For a start of (10,0) and a centre of (0,0): ArcCenter 2 gives I-10
// J0, 3 gives I10 J0, and 4 gives the distances I10 J0. Any other mode writes the centre's own
// coordinates.
std::string TScriveGCode::CentreWords(const TAVertice3d& p) const {
    const TAVertice3d& s = last_;
    double wx = p.Center.X, wy = p.Center.Y;
    switch (post_->ArcCenter) {
        case 2:
            wx = p.Center.X - s.Point.X;
            wy = p.Center.Y - s.Point.Y;
            break;
        case 3:
            wx = s.Point.X - p.Center.X;
            wy = s.Point.Y - p.Center.Y;
            break;
        case 4:
            wx = std::fabs(p.Center.X - s.Point.X);
            wy = std::fabs(p.Center.Y - s.Point.Y);
            break;
        default:
            break;
    }
    const double xs = post_->Scaling ? post_->XScale : 1.0, ys = post_->Scaling ? post_->YScale : 1.0;
    // Radius output measures from the end point to the centre. In signed mode (2) an arc sweeping
    // more than pi, as SweepAngle reports it, gets a negative radius.
    if (post_->ArcOutput == 1 || post_->ArcOutput == 2) {
        double r = std::hypot(p.Point.X - p.Center.X, p.Point.Y - p.Center.Y);
        if (post_->ArcOutput == 2) {
            double a0 = std::atan2(s.Point.Y - p.Center.Y, s.Point.X - p.Center.X);
            double a1 = std::atan2(p.Point.Y - p.Center.Y, p.Point.X - p.Center.X);
            int dir = p.Kind == kArcCCW ? 1 : -1;
            if (SweepAngle(dir, a0, a1) > std::numbers::pi) r = -r;
        }
        return post_->RPref + Number(axisFormat_, r * xs);
    }
    if (post_->IsLathe())
        return Join(
            {post_->IPref + Number(axisFormat_, wy * xs), post_->KPref + Number(axisFormat_, wx * xs)});
    return Join({post_->IPref + Number(axisFormat_, wx * xs), post_->JPref + Number(axisFormat_, wy * ys)});
}

// The previous position is dropped on a tool change: last_ goes to kFarAway in X and Y until a
// move or rapid token sets it again.
std::string TScriveGCode::ToolWord(int n) {
    currentTool_ = n;
    last_.Point.X = last_.Point.Y = kFarAway;
    return post_->ToolPref + toolFormat_(n);
}

std::string TScriveGCode::RotaryWord(double degrees) const {
    return post_->RotaryPref + Number(rotaryFormat_, degrees);
}

// 0 rapid, 1 straight, 3 counter-clockwise, and any other kind 2. This matches the order of the
// codes in GWord.
int TScriveGCode::MoveIndex(const TAVertice3d& p, bool rapid) const {
    if (rapid) return 0;
    return p.Kind == kStraight ? 1 : p.Kind == kArcCCW ? 3 : 2;
}

// Writes only X and Y, for every dialect. last_ takes `p` at the end even when the block comes out
// empty, so the next arc's centre is measured from here.
std::string TScriveGCode::XYMove(const TAVertice3d& p, bool rapid) {
    const int index = MoveIndex(p, rapid);
    const bool arc = index >= 2;
    std::string block;
    switch (post_->Dialect) {
        case TPostDialect::XIL: {
            // XIL and HEI ask for the G word before the empty test, so modal_[kG] takes the new
            // code even when this move writes nothing.
            std::string g = GWord(index);
            std::string centre = arc ? CentreWords(p) : std::string();
            std::string x = AxisWord(kX, p.Point.X), y = AxisWord(kY, p.Point.Y);
            if (x.empty() && y.empty() && centre.empty()) break;
            std::string suffix = index == 2   ? post_->XILSuffixCW
                                 : index == 3 ? post_->XILSuffixCCW
                                              : std::string();
            std::string feed = rapid ? std::string() : FeedWord(job_.Feedrate);
            block = Join({BlockNumber(), g, x, y, centre, suffix, feed});
            break;
        }
        case TPostDialect::HEI: {
            std::string g = GWord(index);
            std::string centre = arc ? CentreWords(p) : std::string();
            std::string x = AxisWord(kX, p.Point.X), y = AxisWord(kY, p.Point.Y);
            if (x.empty() && y.empty() && centre.empty()) break;
            std::string feed = rapid ? post_->FeedRapid : FeedWord(job_.Feedrate);
            if (!arc) {
                block = Join({BlockNumber(), g, x, y, feed});
            } else {
                // HEI writes an arc as two blocks: CC with the centre and the feed, then C with
                // the end point and the direction code, each with its own block number.
                std::string first = Join({BlockNumber(), "CC", centre, feed});
                block = first + "\n" + Join({BlockNumber(), "C", x, y, g});
            }
            break;
        }
        case TPostDialect::SBO: {
            std::string g = GWord(index);
            std::string centre = arc ? CentreWords(p) : std::string();
            // SBO compares the bare numbers with modal_, which holds numbers without prefixes, as
            // AppendAxisWord stores them.
            std::string bx = BareAxis(kX, p.Point.X), by = BareAxis(kY, p.Point.Y);
            std::string coords;
            if (arc) {
                coords = "CG,," + bx + "," + by;
                modal_[kX] = bx;
                modal_[kY] = by;
            } else if (bx != modal_[kX] && by != modal_[kY]) {
                coords = post_->SBO_XYPref + bx + "," + by;
                modal_[kX] = bx;
                modal_[kY] = by;
            } else {
                coords = AxisWord(kX, p.Point.X) + AxisWord(kY, p.Point.Y);
            }
            if (coords.empty() && centre.empty()) break;
            block = arc ? Join({BlockNumber(), coords, centre, g}) : Join({BlockNumber(), g, coords});
            break;
        }
        default: {  // ISO, LASER, other dialect names, lathe
            // The default path asks for the G word only once the block is known to be non-empty,
            // so an empty move leaves the G code modal slot as it was.
            std::string centre = arc ? CentreWords(p) : std::string();
            std::string x = AxisWord(kX, p.Point.X), y = AxisWord(kY, p.Point.Y);
            if (x.empty() && y.empty() && centre.empty()) break;
            std::string g = GWord(index);
            std::string feed = rapid ? std::string() : FeedWord(job_.Feedrate);
            block = Join({BlockNumber(), g, x, y, centre, feed});
        }
    }
    last_ = p;
    return block;
}

// XIL, HEI and SBO moves carry no Z here: they go through XYMove, and Z is written by ZMove.
std::string TScriveGCode::XYZMove(const TAVertice3d& p, bool rapid) {
    if (post_->Dialect == TPostDialect::XIL || post_->Dialect == TPostDialect::HEI ||
        post_->Dialect == TPostDialect::SBO)
        return XYMove(p, rapid);
    const int index = MoveIndex(p, rapid);
    std::string centre = index >= 2 ? CentreWords(p) : std::string();
    std::string x = AxisWord(kX, p.Point.X), y = AxisWord(kY, p.Point.Y), z = AxisWord(kZ, p.Point.Z);
    std::string block;
    if (!(x.empty() && y.empty() && z.empty() && centre.empty())) {
        std::string g = GWord(index);
        std::string feed = rapid ? std::string() : FeedWord(job_.Feedrate);
        block = Join({BlockNumber(), g, x, y, z, centre, feed});
    }
    last_ = p;
    return block;
}

// Index 1 is a feed plunge at PlungeRate. HEI writes the post's rapid feed word on other moves,
// and SBO never writes a feed. last_ is not changed by a Z-only move.
std::string TScriveGCode::ZMove(int index, double z) {
    const bool feedMove = index == 1;
    switch (post_->Dialect) {
        case TPostDialect::HEI: {
            std::string g = GWord(index);
            std::string zw = AxisWord(kZ, z);
            if (zw.empty()) return {};
            return Join({BlockNumber(), g, zw, feedMove ? FeedWord(job_.PlungeRate) : post_->FeedRapid});
        }
        case TPostDialect::SBO: {
            std::string g = GWord(index);
            std::string zw = AxisWord(kZ, z);
            if (zw.empty()) return {};
            return Join({BlockNumber(), g, zw});
        }
        default: {
            std::string zw = AxisWord(kZ, z);
            if (zw.empty()) return {};
            std::string g = GWord(index);
            return Join({BlockNumber(), g, zw, feedMove ? FeedWord(job_.PlungeRate) : std::string()});
        }
    }
}

std::string TScriveGCode::LatheMove(const TAVertice3d& p) {
    // Point.X is the lathe Z and Point.Y the radius. A straight vertex tagged 100 is written as a
    // rapid, and rapids carry no feed.
    const int index = p.Kind == kStraight ? (p.Tag == 100 ? 0 : 1) : p.Kind == kArcCCW ? 3 : 2;
    std::string centre = index >= 2 ? CentreWords(p) : std::string();
    std::string x = LatheXWord(p.Point.Y), z = AxisWord(kZ, p.Point.X);
    std::string block;
    if (!(x.empty() && z.empty() && centre.empty())) {
        std::string g = GWord(index);
        std::string feed = index == 0 ? std::string() : FeedWord(job_.Feedrate);
        block = Join({BlockNumber(), g, x, z, centre, feed});
    }
    last_ = p;
    return block;
}

// The token words of template lines in token-list order: the one list that
// the expansion (compiled templates call by index), the token names and the
// help of post editors all come from. [n] and [if_gason] have no value of
// their own: expanding a line handles them.
std::span<const TScriveGCode::TTokenDef> TScriveGCode::TokenDefs() {
    using G = TTokenGroup;
    // Compiled templates store indices into this array, so its order must match the Tokens list
    // they were compiled with. PrepareFormats recompiles on every post change. Entries with a null
    // Value produce nothing through AppendTokenValue.
    static const TTokenDef defs[] = {
        {{"n", "Output the block/line number"}, G::Program, nullptr},
        {{"toolname", "Output name of tool"},
         G::Tool,
         [](TScriveGCode& w, std::string& out) {
             // Any character equal to the first character of the comment opener or closer becomes
             // a blank, so a name cannot end or start a comment. With "(" and ")", "d6 (rough)"
             // becomes "D6  ROUGH ".
             std::string name = Upper(w.job_.ToolName);
             for (const std::string* c : {&w.post_->StartComment, &w.post_->EndComment}) {
                 if (c->empty()) continue;
                 for (char& ch : name)
                     if (ch == (*c)[0]) ch = ' ';
             }
             out += name;
         }},
        {{"tool_info", "Output tool info (TLDIA for Simulation)"},
         G::Tool,
         [](TScriveGCode& w, std::string& out) {
             out += w.post_->StartComment + "TLDIA=" + w.Display(w.job_.Diameter) + w.post_->EndComment;
         }},
        {{"gcode", "Output G0/G1/G2/G3 code"},
         G::Moves,
         [](TScriveGCode& w, std::string& out) {
             // The first [gcode] after BeginProgram writes the rapid code once. Later ones follow
             // the current vertex's kind, where a straight vertex gives the linear code.
             if (w.rapidFirst_) {
                 w.rapidFirst_ = false;
                 out += w.GWord(0);
                 return;
             }
             out += w.GWord(w.MoveIndex(*w.current_, false));
         }},
        {{"xy_center", "Output the centre words of an arc move"},
         G::Moves,
         [](TScriveGCode& w, std::string& out) {
             out += w.current_->Kind == kStraight ? std::string() : w.CentreWords(*w.current_);
         }},
        {{"speed", "Spindle speed (laser: power)"},
         G::Tool,
         [](TScriveGCode& w, std::string& out) {
             // When ScalesPower holds, SpindleSpeed is a percentage turned into S by PowerS.
             // Otherwise it is rounded to a whole S value.
             if (w.ScalesPower()) {
                 out += "S" + std::to_string(w.PowerS(w.job_.SpindleSpeed));
                 return;
             }
             out += "S" + std::to_string(std::lround(w.job_.SpindleSpeed));
         }},
        {{"spindle_on", "Code for Spindle On"},
         G::Tool,
         [](TScriveGCode& w, std::string& out) {
             // Direction 1 gives the clockwise code, 2 the counter-clockwise code, and any other
             // value nothing.
             out += w.job_.SpindleDir == 1   ? w.post_->SpindleCW
                    : w.job_.SpindleDir == 2 ? w.post_->SpindleCCW
                                             : std::string();
         }},
        {{"spindle_off", "Code for Spindle Off"},
         G::Tool,
         [](TScriveGCode& w, std::string& out) { out += w.post_->SpindleOff; }},
        {{"feed", "Feedrate in XY move"},
         G::FeedAndCoolant,
         [](TScriveGCode& w, std::string& out) { out += w.FeedWord(w.job_.Feedrate); }},
        {{"feedplunge", "Feedrate of Z move"},
         G::FeedAndCoolant,
         [](TScriveGCode& w, std::string& out) { out += w.FeedWord(w.job_.PlungeRate); }},
        {{"offlen", "Output tool length compensation"},
         G::Tool,
         [](TScriveGCode& w, std::string& out) { out += w.post_->ToolOffLen + std::to_string(w.job_.ToolNumber); }},
        {{"progname", "Output the filename of CNC file"},
         G::Program,
         [](TScriveGCode& w, std::string& out) { out += Upper(w.outputFile_.filename().string()); }},
        {{"progn", "Output the program number (O0001)"},
         G::Program,
         [](TScriveGCode&, std::string& out) { out += "O0001"; }},
        {{"coolant_on", "Code for Coolant On"},
         G::FeedAndCoolant,
         [](TScriveGCode& w, std::string& out) { out += w.job_.Coolant ? w.post_->CoolantOn : std::string(); }},
        {{"coolant_off", "Code for Coolant Off"},
         G::FeedAndCoolant,
         [](TScriveGCode& w, std::string& out) { out += w.post_->CoolantOff; }},
        {{"spindle_and_coolant_on", "Code for Spindle and Coolant On"},
         G::Tool,
         [](TScriveGCode& w, std::string& out) { out += w.job_.Coolant ? w.post_->SpindleCWCoolOn : w.post_->SpindleCW; }},
        {{"zrapid", "Output first Z rapid move"},
         G::Rapids,
         [](TScriveGCode& w, std::string& out) {
             // On a lathe the vertex X is the Z axis. Milling uses the safe Z of the job instead.
             out += w.post_->IsLathe() ? w.AxisWord(kZ, w.current_->Point.X) : w.AxisWord(kZ, w.job_.ZSafe);
         }},
        {{"xrapid", "Output first X rapid move"},
         G::Rapids,
         [](TScriveGCode& w, std::string& out) {
             if (w.post_->IsLathe()) {
                 out += w.LatheXWord(w.current_->Point.Y);
                 return;
             }
             // Recording X in last_ lets an arc that follows measure its centre from this rapid
             // position. The lathe branch leaves last_ unchanged.
             w.last_.Point.X = w.current_->Point.X;
             out += w.AxisWord(kX, w.current_->Point.X);
         }},
        {{"yrapid", "Output first Y rapid move"},
         G::Rapids,
         [](TScriveGCode& w, std::string& out) {
             w.last_.Point.Y = w.current_->Point.Y;
             out += w.AxisWord(kY, w.current_->Point.Y);
         }},
        {{"f_xrapid", "Forced output first X rapid move"},
         G::ForcedRapids,
         [](TScriveGCode& w, std::string& out) {
             w.last_.Point.X = w.current_->Point.X;
             // modalRule false writes the word even when it repeats the last X, and the modal slot
             // still takes the value.
             out += w.AxisWord(kX, w.current_->Point.X, false);
         }},
        {{"f_yrapid", "Forced output first Y rapid move"},
         G::ForcedRapids,
         [](TScriveGCode& w, std::string& out) {
             w.last_.Point.Y = w.current_->Point.Y;
             out += w.AxisWord(kY, w.current_->Point.Y, false);
         }},
        {{"f_zrapid", "Forced output first Z rapid move"},
         G::ForcedRapids,
         [](TScriveGCode& w, std::string& out) { out += w.AxisWord(kZ, w.job_.ZSafe, false); }},
        {{"depth", "Output depth of cycle"},
         G::Cycles,
         [](TScriveGCode& w, std::string& out) {
             // Cycle values pass through PrefixedNumber, so they are scaled with ZScale and
             // dropped near zero in incremental modal mode.
             out += w.PrefixedNumber(w.post_->CycleDepthPrefix, w.axisFormat_, w.job_.ZFeed);
         }},
        {{"ref_height", "Output rapid plane of cycle"},
         G::Cycles,
         [](TScriveGCode& w, std::string& out) {
             out += w.PrefixedNumber(w.post_->CycleRefHeightPrefix, w.axisFormat_, w.job_.ZSafe);
         }},
        {{"peck_increment", "Output increment in G83 cycle"},
         G::Cycles,
         [](TScriveGCode& w, std::string& out) {
             out += w.PrefixedNumber(w.post_->CyclePeckIncrementPrefix, w.axisFormat_, w.job_.ZStep);
         }},
        {{"pitch", "Output pitch in thread cycle"},
         G::Cycles,
         [](TScriveGCode& w, std::string& out) {
             out += w.PrefixedNumber(w.post_->CyclePitchPrefix, w.axisFormat_, w.job_.StockXY);
         }},
        {{"x", "Output X value"},
         G::Moves,
         [](TScriveGCode& w, std::string& out) { w.AppendAxisWord(out, kX, w.current_->Point.X); }},
        {{"y", "Output Y value"},
         G::Moves,
         [](TScriveGCode& w, std::string& out) { w.AppendAxisWord(out, kY, w.current_->Point.Y); }},
        {{"tool", "Output number of tool"},
         G::Tool,
         [](TScriveGCode& w, std::string& out) { out += w.ToolWord(w.job_.ToolNumber); }},
        {{"ccomp", "Output cutter compensation in cnc (ex G41/G42)"},
         G::Compensation,
         [](TScriveGCode& w, std::string& out) {
             out += w.compCode_ == 41   ? w.post_->CCompLeft
                    : w.compCode_ == 42 ? w.post_->CCompRight
                                        : std::string();
         }},
        {{"ccomp_cancel", "Output cutter compensation cancel (ex G40)"},
         G::Compensation,
         [](TScriveGCode& w, std::string& out) { out += w.compCode_ != 0 ? w.post_->CCompNone : std::string(); }},
        {{"ccomp_offset", "Output cutter compensation offset (ex D1)"},
         G::Compensation,
         [](TScriveGCode& w, std::string& out) {
             out += w.compCode_ != 0 ? w.post_->CCompOffset + std::to_string(w.job_.ToolNumber)
                                     : std::string();
         }},
        {{"postname", "Output the name of postprocessor"},
         G::Program,
         [](TScriveGCode& w, std::string& out) { out += Upper(w.post_->PostName); }},
        {{"mm_inch", "Output the code of unit (ex G20/G21)"},
         G::Program,
         [](TScriveGCode& w, std::string& out) { out += w.post_->UnitGCode; }},
        {{"units", "Output code used to set mm or inch"},
         G::Program,
         [](TScriveGCode& w, std::string& out) { out += w.post_->UnitName; }},
        {{"tr", "Output tool diameter"}, G::Tool, [](TScriveGCode& w, std::string& out) { out += w.Display(w.job_.Diameter); }},
        {{"cutviewer_ltool", "Output tool definition for CutViewer"},
         G::Tool,
         [](TScriveGCode& w, std::string& out) {
             std::string s = w.post_->StartComment + "TOOL/STANDARD,";
             const auto& c = w.job_.CutViewer;
             // The second value is 90 minus the first two. With {10, 20, 3, 4} and "(" ")"
             // comments this writes "(TOOL/STANDARD, 10, 60, 3, 4,3)".
             const double values[4] = {c[0], 90 - c[0] - c[1], c[2], c[3]};
             for (int i = 0; i < 4; ++i) s += (i ? ", " : " ") + w.Display(values[i]);
             out += s + ",3" + w.post_->EndComment;
         }},
        {{"laser_power", "Output code to turn on the laser/plasma/waterjet"},
         G::Laser,
         [](TScriveGCode& w, std::string& out) {
             // An engraving point's value is its share of the power, 0 .. 255.
             if (w.ScalesPower()) {
                 // A point on an on/off path burns at full share. Other points burn at Tag/255,
                 // clamped to 0..1. Speed 80 with Tag 51 gives a share of 0.2, so PowerS(16),
                 // which is S160 with MaxS 1000. The speed is capped at 100 first.
                 const double share = w.onOffPath_ ? 1.0 : std::clamp(w.current_->Tag / 255.0, 0.0, 1.0);
                 out += "S" + std::to_string(w.PowerS(std::min(w.job_.SpindleSpeed, 100.0) * share));
                 return;
             }
             // An operation whose power is an S value: a black-and-white
             // burn at that value (its points carry no grey level, so their
             // tag would burn nothing), grey points by their level as always.
             out += 'S';
             // The S value is clamped to 0..MaxS and rounded, so 1200 with MaxS 1000 writes S1000.
             if (w.onOffPath_ && w.post_->MaxS > 0 && w.job_.Laser)
                 out += std::to_string(
                     std::llround(std::clamp(w.job_.SpindleSpeed, 0.0, static_cast<double>(w.post_->MaxS))));
             else
                 out += std::to_string(w.current_->Tag);
         }},
        {{"laser_off", "Output code to turn off the laser/plasma/waterjet"},
         G::Laser,
         [](TScriveGCode&, std::string& out) { out += "S0"; }},
        {{"dwell1", "Output dwelltime 1 (ex G4 Px)"},
         G::Laser,
         [](TScriveGCode& w, std::string& out) { out += w.PrefixedNumber(w.post_->DwellPref, w.dwellFormat_, w.job_.Dwell1); }},
        {{"dwell2", "Output dwelltime 2 (ex G4 Px)"},
         G::Laser,
         [](TScriveGCode& w, std::string& out) { out += w.PrefixedNumber(w.post_->DwellPref, w.dwellFormat_, w.job_.Dwell2); }},
        {{"gas_value", "Output gas value when gas is on"},
         G::Laser,
         [](TScriveGCode& w, std::string& out) {
             out += w.job_.GasOn ? w.PrefixedNumber(w.post_->GasValuePref, w.dwellFormat_, w.job_.GasValue)
                                 : std::string();
         }},
        {{"gas_delay", "Output gas delay when gas is on"},
         G::Laser,
         [](TScriveGCode& w, std::string& out) {
             out += w.job_.GasOn ? w.PrefixedNumber(w.post_->GasDelayPref, w.dwellFormat_, w.job_.GasDelay)
                                 : std::string();
         }},
        {{"if_gason", "Write the rest of the line only when gas is on"}, G::Laser, nullptr},
        {{"power1", "Output power 1 (laser: power)"},
         G::Laser,
         [](TScriveGCode& w, std::string& out) {
             if (w.ScalesPower()) {
                 out += w.post_->Power1Pref + std::to_string(w.PowerS(w.job_.SpindleSpeed));
                 return;
             }
             out += w.PrefixedNumber(w.post_->Power1Pref, w.dwellFormat_, w.job_.SpindleSpeed);
         }},
        {{"power2", "Output power 2 (laser: minimum power)"},
         G::Laser,
         [](TScriveGCode& w, std::string& out) {
             if (w.ScalesPower()) {
                 out += w.post_->Power2Pref + std::to_string(w.PowerS(w.job_.SpindleDir));
                 return;
             }
             out += w.PrefixedNumber(w.post_->Power2Pref, w.dwellFormat_, w.job_.SpindleDir);
         }},
        {{"laser_on", "Code for laser on: constant (M3) or dynamic (M4) power, as the operation asks"},
         G::Laser,
         [](TScriveGCode& w, std::string& out) {
             // Only 1 and 2 are taken from the operation, and other values use the post default.
             // Mode 1 writes the constant code and any other mode the dynamic one.
             const int mode = w.job_.LaserMode == 1 || w.job_.LaserMode == 2 ? w.job_.LaserMode
                                                                             : w.post_->DefaultLaserMode;
             out += mode == 1 ? w.post_->LaserConstant : w.post_->LaserDynamic;
         }},
        {{"feedplane", "Output Z of the feed plane"},
         G::Rapids,
         [](TScriveGCode& w, std::string& out) { out += w.AxisWord(kZ, w.job_.ZFeed); }},
        {{"op_comment", "Output the comment of the operation"},
         G::Program,
         [](TScriveGCode& w, std::string& out) {
             out += w.job_.Comment.empty() ? std::string()
                                           : w.post_->StartComment + w.job_.Comment + w.post_->EndComment;
         }},
        {{"rapid_zretract", "Output Z rapid move to the retract height"},
         G::Rapids,
         [](TScriveGCode& w, std::string& out) {
             // Without retract the token writes nothing at all.
             if (!w.job_.MillRetractOn) return;
             std::string z = w.AxisWord(kZ, w.job_.MillRetract);
             // If the retract Z is suppressed as modal, no lone rapid code is written either.
             out += z.empty() ? z : w.GWord(0) + w.post_->Separator + z;
         }},
        {{"rapid_xy", "Output first XY rapid move"},
         G::Rapids,
         [](TScriveGCode& w, std::string& out) {
             // The whole current vertex becomes the previous position, so a following arc measures
             // its centre from this rapid point.
             w.last_ = *w.current_;
             std::string xy = w.Join({w.AxisWord(kX, w.current_->Point.X), w.AxisWord(kY, w.current_->Point.Y)});
             out += xy.empty() ? xy : w.GWord(0) + w.post_->Separator + xy;
         }},
        {{"retract_height", "Output retract plane (Z rapid move, cycle)"},
         G::Rapids,
         [](TScriveGCode& w, std::string& out) {
             out += w.job_.MillRetractOn ? w.PrefixedNumber(w.post_->CycleRetractHeightPrefix, w.axisFormat_,
                                                            w.job_.MillRetract)
                                         : std::string();
         }},
        {{"g98g99", "Output G98/G99 in cycle(ex. Fanuc style post)"},
         G::Cycles,
         [](TScriveGCode& w, std::string& out) {
             // With retract on, the return-to-Z-plane code is written. Otherwise the
             // return-to-R-plane code is written.
             out += w.job_.MillRetractOn ? w.post_->CycleReturnZPlane : w.post_->CycleReturnRPlane;
         }},
    };
    return defs;
}

const std::vector<TPostToken>& TScriveGCode::TokenTable() {
    // Built once on first call, from TokenDefs in the same order, so a position in this table is a
    // token index.
    static const std::vector<TPostToken> table = [] {
        std::vector<TPostToken> t;
        for (const TTokenDef& d : TokenDefs()) t.push_back(d.Token);
        return t;
    }();
    return table;
}

const std::vector<std::string>& TScriveGCode::Tokens() {
    // Names in TokenDefs order: CompileTemplate's index into this list is also the index into
    // TokenDefs.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const TTokenDef& d : TokenDefs()) n.emplace_back(d.Token.Name);
        return n;
    }();
    return names;
}

const std::vector<std::string>& TScriveGCode::TokenHelp() {
    // Lines are grouped by TTokenGroup order and keep the TokenDefs order within a group. A blank
    // line goes before each group after the first lines.
    static const std::vector<std::string> help = [] {
        std::vector<std::string> lines;
        for (int g = 0; g < static_cast<int>(TTokenGroup::Count); ++g) {
            if (!lines.empty()) lines.emplace_back();
            for (const TTokenDef& d : TokenDefs())
                if (static_cast<int>(d.Group) == g)
                    lines.push_back("[" + std::string(d.Token.Name) + "] " + std::string(d.Token.Help));
        }
        return lines;
    }();
    return help;
}

// The coordinate format with its zeros trimmed, used for human-readable values such as tool
// diameters.
std::string TScriveGCode::Display(double v) const {
    return TrimZeros(coordFormat_(v), true);
}

std::string TScriveGCode::TokenValue(int token) {
    std::string value;
    AppendTokenValue(token, value);
    return value;
}

void TScriveGCode::AppendTokenValue(int token, std::string& out) {
    const std::span<const TTokenDef> defs = TokenDefs();
    // An index out of range appends nothing, and so does a token with no Value function ([n],
    // [if_gason]).
    if (token < 0 || token >= static_cast<int>(defs.size())) return;
    if (const auto fn = defs[static_cast<std::size_t>(token)].Value) fn(*this, out);
}

// Cuts a line into text, numbering, gas-stop, token and literal parts. "[n] G0 [xrapid]" gives
// Numbered, Text " G0 ", Token xrapid, and a final empty Text. A "]" with no "[" before it makes
// the text ahead of it a token. An unknown name such as "[M30]" becomes a word written without
// brackets, and "[]" gives nothing.
TScriveGCode::TCompiledTemplate TScriveGCode::CompileTemplate(const std::string& line) {
    TCompiledTemplate parts;
    std::string rest = line;
    while (true) {
        const std::size_t a = rest.find('['), b = rest.find(']');
        const bool hasA = a != std::string::npos, hasB = b != std::string::npos;
        // Positions counted from 1, 0 when absent, as the rule compares them:
        // text after an unclosed "[" is kept from the "[" on, the text before
        // it is not written.
        const std::size_t pa = hasA ? a + 1 : 0, pb = hasB ? b + 1 : 0;
        // This also covers a line with no brackets (both positions 0), which is kept whole as
        // text, and a "]" that comes before the first "[".
        if (pb <= pa) {
            parts.push_back({TTemplatePart::kText, -1, hasA ? rest.substr(a) : rest});
            break;
        }
        std::string token;
        if (hasA) {
            token = rest.substr(a + 1, b - a - 1);
            if (a > 0) parts.push_back({TTemplatePart::kText, -1, rest.substr(0, a)});
        } else {
            token = rest.substr(0, b);
        }
        // The token and its closing bracket are consumed. The loop then looks at the remainder,
        // whose first "[" and "]" are found afresh.
        rest.erase(0, b + 1);
        if (token == "n") {
            parts.push_back({TTemplatePart::kNumbered, -1, {}});
        } else if (token == "if_gason") {
            parts.push_back({TTemplatePart::kGasStop, -1, {}});
        } else if (!token.empty()) {
            const auto& names = Tokens();
            auto it = std::find(names.begin(), names.end(), token);
            if (it == names.end()) parts.push_back({TTemplatePart::kWord, -1, token});  // copied without brackets
            else parts.push_back({TTemplatePart::kToken, static_cast<int>(it - names.begin()), {}});
        }
    }
    return parts;
}

// Compiles on each call. Section lines use the parts compiled by PrepareFormats instead.
std::string TScriveGCode::ExpandTemplate(const std::string& line, const TAVertice3d& point) {
    return Expand(CompileTemplate(line), point);
}

std::string TScriveGCode::Expand(const TCompiledTemplate& parts, const TAVertice3d& point) {
    std::string result;
    ExpandInto(result, parts, point);
    return result;
}

// current_ points at `point` for the token functions, so `point` must outlive this call. Text
// parts are copied raw with no separator. Token and word parts get one separator in front unless
// the line is empty or ends in a one-character comment opener.
void TScriveGCode::ExpandInto(std::string& result, const TCompiledTemplate& parts, const TAVertice3d& point) {
    current_ = &point;
    result.clear();
    bool numbered = false;
    for (const auto& part : parts) {
        if (part.Kind == TTemplatePart::kText) {
            result += part.Text;
            continue;
        }
        if (part.Kind == TTemplatePart::kNumbered) {
            numbered = true;
            continue;
        }
        if (part.Kind == TTemplatePart::kGasStop) {
            // With gas off, the rest of the line after [if_gason] is dropped and the text before
            // it is kept.
            if (!job_.GasOn) break;
            continue;
        }
        // The value is written in place after the separator it gets; both go
        // when the value is empty. Right after a line break a value loses its
        // leading blank.
        const bool afterBreak = !post_->OutputSeq && result.size() > 1 && result.back() == '\n';
        // `before` marks the start of the separator, so an empty value takes its separator with
        // it. For "[n][gcode][x]", a suppressed X leaves "G1" rather than "G1 ".
        const std::size_t before = result.size();
        if (!result.empty() && !OpenerEndsLine(result, post_->StartComment)) result += post_->Separator;
        const std::size_t start = result.size();
        if (part.Kind == TTemplatePart::kToken) AppendTokenValue(part.Token, result);
        else result += part.Text;
        const std::size_t length = result.size() - start;
        if (length == 0) result.resize(before);
        else if (afterBreak && length > 1 && result[start] == ' ') result.erase(start, 1);
    }
    // A number is used only when the line has content, so empty lines never consume block numbers.
    // No separator is added when the line already starts with a blank.
    if (numbered && !result.empty()) {
        std::string number = BlockNumber();
        if (!number.empty()) result.insert(0, number + (result[0] == ' ' ? "" : post_->Separator));
    }
}

// Only bracketed tokens are read, and text outside brackets is ignored. Reading stops at an
// unclosed bracket or an empty "[]". Unknown names are copied as they are, and empty values are
// skipped along with their separators.
std::string TScriveGCode::CycleMoveLine(const std::string& templateLine, const TAVertice3d& point) {
    current_ = &point;
    std::string joined;
    bool numbered = false;
    std::size_t pos = 0;
    while (true) {
        std::size_t a = templateLine.find('[', pos);
        if (a == std::string::npos) break;
        std::size_t b = templateLine.find(']', a);
        if (b == std::string::npos) break;
        std::string token = templateLine.substr(a + 1, b - a - 1);
        pos = b + 1;
        if (token.empty()) break;
        if (token == "n") {
            numbered = true;
            continue;
        }
        const auto& names = Tokens();
        auto it = std::find(names.begin(), names.end(), token);
        std::string value = it == names.end() ? token : TokenValue(static_cast<int>(it - names.begin()));
        if (value.empty()) continue;
        if (!joined.empty()) joined += post_->Separator;
        joined += value;
    }
    // With block numbers on but no [n] in the template, the line starts with a bare separator.
    if (!joined.empty() && post_->OutputSeq)
        joined = (numbered ? BlockNumber() : std::string()) + post_->Separator + joined;
    return joined;
}

// Fills `target` instead of the accumulated output. Each non-empty expansion becomes one entry,
// even when it contains line breaks.
void TScriveGCode::WriteSection(std::vector<std::string>& target, TPostSection section, bool modalReset,
                                const TAVertice3d& point) {
    current_ = &point;
    if (modalReset) ResetModal();
    for (const auto& line : compiled_[static_cast<std::size_t>(section)]) {
        std::string expanded = Expand(line, point);
        if (!expanded.empty()) target.push_back(std::move(expanded));
    }
}

// Incremental bases start at 0, so the first incremental word is the distance from the origin.
// last_ is set far away so no earlier position serves as an arc start. A null first vertex resets
// the state but writes nothing and returns false.
bool TScriveGCode::BeginProgram(const TAVertice3d* first) {
    ClearOutput();
    blockCounter_ = post_->SeqStart;
    incremental_.fill(0);
    last_.Point.X = last_.Point.Y = kFarAway;
    rapidFirst_ = true;
    if (!first) return false;
    WriteSection(TPostSection::Start_of_file, true, *first);
    currentTool_ = job_.ToolNumber;
    return true;
}

void TScriveGCode::EndProgram(const TAVertice3d* first) {
    const TAVertice3d origin;
    // Without a vertex, a default-constructed one stands in for the current point while the end
    // section is expanded.
    WriteSection(TPostSection::End_of_file, true, first ? *first : origin);
}

void TScriveGCode::WriteSection(TPostSection section, bool modalReset, const TAVertice3d& point) {
    current_ = &point;
    if (modalReset) ResetModal();
    for (const auto& line : compiled_[static_cast<std::size_t>(section)]) {
        // line_ is reused as the buffer for every line. AppendLine splits out any embedded line
        // breaks and drops empty pieces.
        ExpandInto(line_, line, point);
        AppendLine(line_);
    }
}

// Each non-empty piece between line breaks is stored with its own '\n' and counted. "G0 X1\n\nG1"
// adds two lines, and empty text adds none.
void TScriveGCode::AppendLine(const std::string& text) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string::npos ? text.size() : nl;
        if (end > pos) {
            text_.append(text, pos, end - pos);
            text_ += '\n';
            ++lines_;
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
}

// Each line appended to text_ ends in '\n', so each search finds one. lines_ lets the vector be
// reserved at its final size.
std::vector<std::string> TScriveGCode::Output() const {
    std::vector<std::string> lines;
    lines.reserve(lines_);
    std::size_t pos = 0;
    while (pos < text_.size()) {
        std::size_t nl = text_.find('\n', pos);
        lines.push_back(text_.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

// Writes text_ as built, one '\n'-terminated line per entry of Output.
void TScriveGCode::SaveOutput() const { WriteFileAtomic(outputFile_, text_); }

}  // namespace vornik
