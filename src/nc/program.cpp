#include "nc/program.h"

#include <cmath>

namespace vornik {

namespace {

TProgramResult Message(MessageKind kind, const char* caption, const char* text) {
    TProgramResult r;
    r.Kind = kind;
    r.CaptionKey = caption;
    r.TextKey = text;
    return r;
}

TProgramResult Stopped() {
    TProgramResult r;
    r.Cancelled = true;
    return r;
}

const TAVertice3d* FirstPoint(const TProgramOperation& op) {
    for (const auto& p : op.Paths)
        if (!p.Points.empty()) return &p.Points.front();
    return nullptr;
}

const TAVertice3d* LastPoint(const TProgramOperation& op) {
    for (auto it = op.Paths.rbegin(); it != op.Paths.rend(); ++it)
        if (!it->Points.empty()) return &it->Points.back();
    return nullptr;
}

bool DiffersFromLast(const TScriveGCode& w, const TAVertice3d& p, double tol) {
    const TAVertice3d& last = w.LastPosition();
    return std::fabs(p.Point.X - last.Point.X) > tol || std::fabs(p.Point.Y - last.Point.Y) > tol;
}

void Emit(TScriveGCode& w, const std::string& block) { w.AppendLine(block); }

void ToolChange(TScriveGCode& w, const TProgramOperation& op) {
    const TAVertice3d* first = FirstPoint(op);
    if (op.Job.ToolNumber != w.CurrentTool() && first) w.WriteSection(TPostSection::Tool_change, true, *first);
}

// The feed moves of points 2..n with the first-move and last-move sections.
void FeedMoves(TScriveGCode& w, std::span<const TAVertice3d> pts, bool xyOnly) {
    const std::size_t n = pts.size();
    for (std::size_t k = 2; k <= n; ++k) {
        const TAVertice3d& p = pts[k - 1];
        if (w.Post().BeforeFirstFeedPresent && k == 2)
            w.WriteSection(TPostSection::BeforeFirstFeedMove, true, p);
        if (w.Post().BeforeLastFeedPresent && k == n)
            w.WriteSection(TPostSection::BeforeLastFeedMove, true, p);
        Emit(w, xyOnly ? w.XYMove(p, false) : w.XYZMove(p, false));
        if (w.Post().AfterFirstFeedPresent && k == 2)
            w.WriteSection(TPostSection::AfterFirstFeedMove, true, p);
        if (w.Post().AfterLastFeedPresent && k == n) w.WriteSection(TPostSection::AfterLastFeedMove, true, p);
    }
}

void RetractMoves(TScriveGCode& w, const TProgramOperation& op, const TAVertice3d& p) {
    if (!w.Post().OmitZ) {
        if (op.Job.MillRetractOn) {
            Emit(w, w.ZMove(0, op.Job.MillRetract));
            Emit(w, w.XYMove(p, true));
        }
        Emit(w, w.ZMove(0, op.Job.ZSafe));
    }
    Emit(w, w.XYMove(p, true));
}

void FinalRetract(TScriveGCode& w, const TProgramOperation& op) {
    if (!w.Post().OmitZ) Emit(w, w.ZMove(0, op.Job.MillRetractOn ? op.Job.MillRetract : op.Job.ZSafe));
}

void LaserCut(TScriveGCode& w, const TProgramOperation& op, int index, double tol) {
    ToolChange(w, op);
    for (const auto& path : op.Paths) {
        if (path.Points.empty()) break;
        w.SetCompensation(path.CompCode);
        const TAVertice3d& p = path.Points.front();
        if (index == 0) w.WriteSection(TPostSection::BeforeLaserRapidMove, false, p);
        if (DiffersFromLast(w, p, tol)) {
            if (!w.Post().OmitZ) Emit(w, w.ZMove(0, op.Job.ZSafe));
            Emit(w, w.XYMove(p, true));
        }
        FeedMoves(w, path.Points, w.Post().OmitZ);
    }
    if (!w.Post().OmitZ) Emit(w, w.ZMove(0, op.Job.ZSafe));
}

void Contour(TScriveGCode& w, const TProgramOperation& op, double tol) {
    ToolChange(w, op);
    for (const auto& path : op.Paths) {
        if (path.Points.empty()) break;
        w.SetCompensation(path.CompCode);
        const TAVertice3d& p = path.Points.front();
        if (DiffersFromLast(w, p, tol)) RetractMoves(w, op, p);
        if (!w.Post().OmitZ) Emit(w, w.ZMove(1, p.Point.Z));
        FeedMoves(w, path.Points, false);
    }
    FinalRetract(w, op);
}

// A raster engraving is millions of lines. Once its first path is written,
// the program text takes its room for the other points at that path's bytes
// per point and a quarter more, rather than copying itself at every doubling.
void ReserveForPoints(TScriveGCode& w, std::size_t bytesPerPoint, std::size_t points) {
    w.ReserveOutput(w.OutputText().size() + points * (bytesPerPoint + bytesPerPoint / 4));
}

// False when the progress object asked to stop.
bool Engraving(TScriveGCode& w, const TProgramOperation& op, IProgress& progress) {
    progress.Begin();
    bool firstLine = true;
    const double total = static_cast<double>(op.Paths.size());
    double done = 0;
    std::size_t pointsLeft = 0;
    for (const auto& path : op.Paths) pointsLeft += path.Points.size();
    bool reserved = false;
    for (const auto& path : op.Paths) {
        const std::size_t bytesBefore = w.OutputText().size();
        const auto& pts = path.Points;
        w.SetOnOffPath(path.KindCode == kPathOnOffLine || path.KindCode == kPathDots);
        switch (path.KindCode) {
            case kPathGreyLine:
            case kPathOnOffLine: {
                if (pts.empty()) break;
                if (firstLine) {
                    w.WriteSection(TPostSection::BeforeLaserRapidMove, true, pts.front());
                    firstLine = false;
                }
                w.SetRapidFirst();
                w.WriteSection(TPostSection::LaserEngRapidMove, true, pts.front());
                if (w.Post().BeforeFirstFeedPresent)
                    w.WriteSection(TPostSection::BeforeFirstFeedMove, true, pts.front());
                const TPostSection feed = path.KindCode == kPathOnOffLine ? TPostSection::LaserEngFeedMove
                                                                           : TPostSection::LaserEngGreyFeedMove;
                for (const auto& p : pts) w.WriteSection(feed, true, p);
                if (w.Post().AfterLastFeedPresent)
                    w.WriteSection(TPostSection::AfterLastFeedMove, true, pts.back());
                break;
            }
            case kPathGreyDots:
            case kPathDots: {
                const bool grey = path.KindCode == kPathGreyDots;
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    if (i == 0)
                        w.WriteSection(grey ? TPostSection::FirstLaserEngDotGreyMove : TPostSection::FirstLaserEngDotMove,
                                       true, pts[i]);
                    else
                        w.WriteSection(grey ? TPostSection::LaserEngDotGreyMove : TPostSection::LaserEngDotMove, false,
                                       pts[i]);
                }
                break;
            }
            default:
                break;
        }
        pointsLeft -= path.Points.size();
        if (!reserved && !path.Points.empty()) {
            ReserveForPoints(w, (w.OutputText().size() - bytesBefore) / path.Points.size() + 1, pointsLeft);
            reserved = true;
        }
        if (progress.Step(total, ++done)) {
            w.SetOnOffPath(false);
            progress.Finish();
            return false;
        }
    }
    w.SetOnOffPath(false);
    progress.Finish();
    return true;
}

void ExplodedHoles(TScriveGCode& w, const TProgramOperation& op, const TProgramPath& path, int cycle) {
    if (path.Points.empty()) return;
    double b = std::fabs(op.Job.ZStep);
    const double depth = op.Job.ZTop - path.Points.front().Point.Z;
    if (b == 0) b = depth;
    const long long count = b != 0 ? static_cast<long long>(depth / b) : 0;
    const double rest = b != 0 ? depth - b * std::floor(depth / b) : 0;
    for (const auto& h : path.Points) {
        Emit(w, w.XYMove(h, true));
        if (cycle != 2 || b <= 0) {
            Emit(w, w.ZMove(1, h.Point.Z));
            Emit(w, w.ZMove(0, op.Job.ZSafe));
            continue;
        }
        double f = op.Job.ZTop, e = 0;
        const long long pecks = count + (rest > 0 ? 1 : 0);
        for (long long k = 0; k < pecks; ++k) {
            if (k > 0) Emit(w, w.ZMove(0, e));
            f = std::max(f - b, h.Point.Z);
            Emit(w, w.ZMove(1, f));
            Emit(w, w.ZMove(0, op.Job.ZSafe));
            e = f + b / 10;
        }
    }
}

void Drilling(TScriveGCode& w, const TProgramOperation& op, double tol) {
    ToolChange(w, op);
    const TAVertice3d* p = FirstPoint(op);
    if (!p || op.Paths.empty()) return;
    if (DiffersFromLast(w, *p, tol)) RetractMoves(w, op, *p);
    const int c = op.Paths.front().KindCode - 80;
    if (c < 1 || c > 3) return;
    const TPostCycle& cycle = w.Post().Cycles[static_cast<std::size_t>(c - 1)];
    // The cycle's definition and cancel lines are written like a section.
    auto writeLines = [&w](const std::vector<std::string>& lines, const TAVertice3d& at) {
        w.ResetModal();
        for (const auto& line : lines) w.AppendLine(w.ExpandTemplate(line, at));
    };
    if (!cycle.Exploded) writeLines(cycle.Def, *p);
    for (const auto& path : op.Paths) {
        if (cycle.Exploded) {
            ExplodedHoles(w, op, path, c);
        } else if (!cycle.Move.empty()) {
            for (const auto& h : path.Points) Emit(w, w.CycleMoveLine(cycle.Move.front(), h));
        }
    }
    if (!cycle.Exploded) writeLines(cycle.Cancel, *LastPoint(op));
    FinalRetract(w, op);
}

void Lathe(TScriveGCode& w, const TProgramOperation& op) {
    ToolChange(w, op);
    for (const auto& path : op.Paths)
        for (const auto& p : path.Points) Emit(w, w.LatheMove(p));
}

void Polar(TScriveGCode& w, const TProgramOperation& op) {
    for (const auto& path : op.Paths)
        for (const auto& q : path.Points) {
            const double a = std::atan2(q.Point.Y, q.Point.X);
            TAVertice3d rotated = q;
            rotated.Point.X = std::hypot(q.Point.X, q.Point.Y);
            rotated.Point.Y = 0;
            Emit(w, w.RotaryWord(a * 180 / 3.14159265358979323846) + w.Post().Separator +
                        w.AxisWord(0, rotated.Point.X));
        }
}

}  // namespace

TOpFamily OperationFamily(int kind) {
    switch (kind) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 6:
            return TOpFamily::Milling;
        case 7:
        case 11:
            return TOpFamily::Lathe;
        case 8:
        case 9:
            return TOpFamily::Laser;
        default:
            return TOpFamily::None;
    }
}

bool WriteOperation(TScriveGCode& w, const TProgramOperation& op, int index, IProgress& progress) {
    w.SetJob(op.Job);
    const double tol = w.SystemTolerance();
    switch (op.Kind) {
        case 9:
        case 12:
            LaserCut(w, op, index, tol);
            break;
        case 8:
            return Engraving(w, op, progress);
        case 3:
            Drilling(w, op, tol);
            break;
        case 7:
        case 11:
            Lathe(w, op);
            break;
        case 4:
            Polar(w, op);
            break;
        default:
            Contour(w, op, tol);
    }
    return true;
}

TProgramResult WriteAllOperations(TScriveGCode& w, const std::vector<TProgramOperation>& ops, IProgress& progress) {
    if (ops.empty()) return {};
    w.ClearOutput();
    TOpFamily seen = TOpFamily::None;
    for (const auto& op : ops) {
        if (op.Disabled) continue;
        TOpFamily f = OperationFamily(op.Kind);
        if (f == TOpFamily::None) continue;
        if (seen != TOpFamily::None && f != seen) return Message(MessageKind::Warning, "450", "445-1");
        seen = f;
    }
    int lastEnabled = -1;
    for (int i = 0; i < static_cast<int>(ops.size()); ++i)
        if (!ops[static_cast<std::size_t>(i)].Disabled) lastEnabled = i;
    bool begun = false;
    for (int i = 0; i < static_cast<int>(ops.size()); ++i) {
        const TProgramOperation& op = ops[static_cast<std::size_t>(i)];
        if (op.Kind == 8 && w.Post().Dialect != TPostDialect::LASER)
            return Message(MessageKind::Warning, "450", "445-2");
        if (op.Disabled) continue;
        if (!begun) {
            w.SetJob(op.Job);
            if (!w.BeginProgram(FirstPoint(op))) return Message(MessageKind::Information, "450", "468");
            begun = true;
        }
        if (!WriteOperation(w, op, i, progress)) return Stopped();
        if (i == lastEnabled) w.EndProgram(FirstPoint(op));
    }
    if (w.LineCount() == 0) return Message(MessageKind::Information, "450", "468");
    w.SaveOutput();
    TProgramResult saved;
    saved.Saved = true;
    return saved;
}

TProgramResult WriteOneOperation(TScriveGCode& w, const TProgramOperation& op, IProgress& progress) {
    if (op.Kind == 8 && w.Post().Dialect != TPostDialect::LASER)
        return Message(MessageKind::Warning, "450", "445-2");
    w.SetJob(op.Job);
    if (!w.BeginProgram(FirstPoint(op))) return Message(MessageKind::Information, "450", "468");
    if (!WriteOperation(w, op, 0, progress)) return Stopped();
    w.EndProgram(FirstPoint(op));
    w.SaveOutput();
    TProgramResult saved;
    saved.Saved = true;
    return saved;
}

}  // namespace vornik
