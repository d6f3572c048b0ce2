/*
 * Turns a black-and-white picture into drawing shapes. The picture is written as a PBM file into a
 * private temporary folder, and the external tracer runs on it under a time limit and a stop
 * check. Its DXF answer is read back, and the polylines are scaled from pixels onto the picture's
 * rectangle in the drawing. Pieces that are too small are dropped, and the rest become either
 * polylines or refitted lines and arcs. The folder object's destructor deletes the files on every
 * return path of Vectorize, and AddTraced finally moves the shapes into the drawing.
 */
#include "exchange/vectorize.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "config/file_util.h"
#include "config/number_format.h"
#include "config/reporting.h"
#include "exchange/dxf_import.h"
#include "machining/curve.h"
#include "model/bitmap_object.h"
#include "model/drawing.h"
#include "model/primitives.h"

// The process environment, handed to posix_spawn so the tracer inherits it.
extern char** environ;

namespace vornik {

namespace fs = std::filesystem;

// ---- the black-and-white image ----

TRaster32 ThresholdImage(const TRaster32& source, const TThresholds& t, bool marking) {
    const std::uint32_t dark = marking ? kMarkDark : kTraceDark;
    const std::uint32_t light = marking ? kMarkLight : kTraceLight;
    TRaster32 out = source;
    for (std::uint32_t& p : out.Pixels) {
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        // Only the low 24 bits are read, so alpha is ignored, and the test is strictly greater.
        // With the default thresholds 128/127/126, a pixel (129,128,127) becomes light, while
        // (128,255,255) becomes dark because red is not above 128.
        p = r > t.Red && g > t.Green && b > t.Blue ? light : dark;
    }
    return out;
}

void NormaliseMarks(TRaster32& image) {
    // Both dark colours become black and everything else becomes white, including kMarkLight.
    // WritePbm tests only kTraceDark, so marked images must pass through here first.
    for (std::uint32_t& p : image.Pixels) p = p == kMarkDark || p == kTraceDark ? kTraceDark : kTraceLight;
}

namespace {

// One pass of the spot window; `spot` is the colour removed, `ring` the
// colour around it that it becomes.
void RemoveSpots(TRaster32& image, int size, std::uint32_t spot, std::uint32_t ring) {
    // Sizes outside 1..8 are clamped: 0 becomes 1 and 20 becomes 8.
    const int n = std::clamp(size, 1, 8);
    const int w = image.Width, h = image.Height;
    // Only windows wholly inside the image are tried, so an image smaller than n in either
    // direction is left unchanged.
    for (int top = 0; top + n <= h; ++top)
        for (int left = 0; left + n <= w; ++left) {
            bool any = false;
            for (int y = top; y < top + n && !any; ++y)
                for (int x = left; x < left + n; ++x)
                    if (image.At(x, y) == spot) {
                        any = true;
                        break;
                    }
            if (!any) continue;
            bool ringed = true;
            // The ring is clipped to the image, and cells outside it are skipped rather than
            // failing the test, so a spot touching the image edge can still be removed.
            for (int y = top - 1; y <= top + n && ringed; ++y) {
                if (y < 0 || y >= h) continue;
                for (int x = left - 1; x <= left + n; ++x) {
                    if (x < 0 || x >= w) continue;
                    // Cells of the window itself are not part of the ring.
                    if (y >= top && y < top + n && x >= left && x < left + n) continue;
                    if (image.At(x, y) != ring) {
                        ringed = false;
                        break;
                    }
                }
            }
            if (!ringed) continue;
            // The change is written in place, so later windows (to the right and below) already
            // see the filled window.
            for (int y = top; y < top + n; ++y)
                for (int x = left; x < left + n; ++x) image.At(x, y) = ring;
        }
}

}  // namespace

void RemoveBlackSpots(TRaster32& image, int size) {
    RemoveSpots(image, size, kTraceDark, kTraceLight);
}

void RemoveWhiteSpots(TRaster32& image, int size) {
    RemoveSpots(image, size, kTraceLight, kTraceDark);
}

std::string WritePbm(const TRaster32& image) {
    // The binary PBM header: magic, width and height, then packed rows follow directly.
    std::string out = "P4\n" + std::to_string(image.Width) + " " + std::to_string(image.Height) + "\n";
    // Each row is padded to whole bytes: a width of 10 gives 2 bytes, with the last 6 bits left at
    // 0, which is white.
    const std::size_t rowBytes = (static_cast<std::size_t>(image.Width) + 7) / 8;
    const std::size_t header = out.size();
    out.resize(header + rowBytes * static_cast<std::size_t>(image.Height), '\0');
    for (int y = 0; y < image.Height; ++y) {
        // Bits run from the most significant one: x = 9 lands in byte 1 under mask 0x80 >> 1 =
        // 0x40.
        char* row = out.data() + header + rowBytes * static_cast<std::size_t>(y);
        for (int x = 0; x < image.Width; ++x)
            if (image.At(x, y) == kTraceDark) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    return out;
}

// ---- the tracer ----

std::vector<std::string> TracerArguments(const TTracerOptions& o, const fs::path& output,
                                         const fs::path& input) {
    // Numbers are written with four decimals and trailing zeros trimmed.
    const auto shown = [](double v) { return TrimZeros(FormatFixed(v, 4)); };
    std::vector<std::string> args = {"-et", shown(o.ErrorThreshold > 0 ? o.ErrorThreshold : 0.001),
                                     "-fi", shown(o.FilterIterations),
                                     "-ct", shown(o.CornerThreshold)};
    // The speck-size option is passed only when set, so the tracer's own default applies
    // otherwise.
    if (o.TurdSize) {
        args.push_back("-ts");
        args.push_back(std::to_string(*o.TurdSize));
    }
    args.push_back("-outfile");
    args.push_back(output.string());
    if (o.Centerline) args.push_back("-cline");
    // The input file is always the last argument, after the optional centre-line switch.
    args.push_back(input.string());
    return args;
}

fs::path DefaultTracerPath() {
    std::error_code ec;
    // On Linux, /proc/self/exe names the running binary. If it cannot be read, the bare name
    // "pztr" is returned, which RunTracer then checks relative to the current directory.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("pztr") : self.parent_path() / "pztr";
}

namespace {

// A folder only this user can enter, removed with everything in it at the end.
class TPrivateFolder {
public:
    TPrivateFolder() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "vornik-trace-XXXXXX").string();
        // mkdtemp replaces the Xs and creates the folder with mode 0700. On failure path_ stays
        // empty, and Vectorize reports that no folder could be made.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TPrivateFolder() {
        std::error_code ec;
        // Errors while removing are ignored, since a destructor must not throw.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

struct TRunOutcome {
    TVectorizeFailure Failure = TVectorizeFailure::None;
    std::string Message;
};

// The first line the tracer wrote on its error output, if any.
std::string FirstLine(const fs::path& file) {
    // A missing or empty file yields an empty string.
    std::ifstream f(file);
    std::string line;
    std::getline(f, line);
    return line;
}

// Starts the program with the arguments (no shell) in a process group of its
// own, its output to files of the folder, and waits for it: until it ends,
// the time limit passes or the progress asks to stop, when the whole group is
// killed.
TRunOutcome RunTracer(const TTracerRun& run, const std::vector<std::string>& args, const fs::path& folder) {
    TRunOutcome outcome;
    const std::string program = run.Program.string();
    std::error_code ec;
    // Checked first so that a missing or non-executable program is reported as NotStarted with its
    // path.
    if (!fs::is_regular_file(run.Program, ec) || access(program.c_str(), X_OK) != 0) {
        outcome.Failure = TVectorizeFailure::NotStarted;
        outcome.Message = "the tracer " + program + " is missing or cannot be run";
        return outcome;
    }
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, which is not changed afterwards, so the pointers stay
    // valid through the spawn.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errFile = (folder / "tracer.err").string();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Standard input and output go to /dev/null. Standard error goes to a file readable only by
    // this user, which FirstLine reads after a failure.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Process group 0 makes the child the leader of a new group, so kill(-pid) also reaches any
    // processes the tracer starts.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t signals;
    sigemptyset(&signals);
    // The child's signal mask is set while the set is still empty. The same set then lists the
    // signals restored to their default action, so ignored dispositions of this process do not
    // carry over.
    posix_spawnattr_setsigmask(&attr, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &signals);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns an error number rather than setting errno, hence strerror(started).
    if (started != 0) {
        outcome.Failure = TVectorizeFailure::NotStarted;
        outcome.Message = "the tracer " + program + " cannot be started: " + std::strerror(started);
        return outcome;
    }

    // A steady clock, so changes to the wall clock do not stretch or cut the limit.
    const auto begin = std::chrono::steady_clock::now();
    int status = 0;
    while (true) {
        // With WNOHANG, 0 means the tracer is still running.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // An interrupted wait is simply retried on the next round.
        if (done < 0 && errno != EINTR) {
            outcome.Failure = TVectorizeFailure::Failed;
            outcome.Message = std::string("the tracer cannot be waited for: ") + std::strerror(errno);
            kill(-pid, SIGKILL);
            return outcome;
        }
        const bool late = std::chrono::steady_clock::now() - begin > run.TimeLimit;
        // The progress is asked on every poll, about every 10 ms; a true answer is treated as a
        // stop request.
        const bool stop = run.Progress && run.Progress->StepNoTotal();
        if (late || stop) {
            kill(-pid, SIGKILL);
            // The killed child is reaped so it does not linger as a zombie; interrupted waits are
            // repeated.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            outcome.Failure = late ? TVectorizeFailure::TimedOut : TVectorizeFailure::Cancelled;
            outcome.Message =
                late ? "the tracer did not finish in time and was stopped" : "tracing was cancelled";
            return outcome;
        }
        // The tracer's end is polled: the waiting thread must also watch the
        // clock and the stop request.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A non-zero exit or a signal counts as failure. The first stderr line is preferred;
    // otherwise, for example, a kill by signal 11 with empty stderr gives "the tracer failed:
    // ended by signal 11".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome.Failure = TVectorizeFailure::Failed;
        std::string why = FirstLine(errFile);
        if (why.empty())
            why = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                      : "exit status " + std::to_string(WEXITSTATUS(status));
        outcome.Message = "the tracer failed: " + why;
    }
    return outcome;
}

// Every polyline of the traced container (inside sub-containers too), in
// the tracer's pixel units.
void CollectPaths(const TContainer2D& container, std::vector<TTracedPath>& out) {
    container.Objects.ForEach([&out](const TGraphicObject& o) {
        // Nested containers are walked recursively.
        if (auto* inner = dynamic_cast<const TContainer2D*>(&o)) {
            CollectPaths(*inner, out);
            return;
        }
        auto* line = dynamic_cast<const TPolyline2D*>(&o);
        // Objects other than polylines, and polylines of fewer than 2 points, are skipped.
        if (!line || line->ControlPoints.Count() < 2) return;
        TTracedPath path;
        for (int i = 0; i < line->ControlPoints.Count(); ++i)
            path.Points.push_back(line->WorldControlPoint(i));
        // A path is closed when it has more than 2 points and its last point equals its first.
        path.Closed = path.Points.size() > 2 && IsSamePoint2D(path.Points.front(), path.Points.back());
        out.push_back(std::move(path));
    });
}

double Diagonal(const std::vector<TPoint2D>& points) {
    // Requires at least one point; CollectPaths only keeps paths of two or more. For (0,0) and
    // (3,4) the result is 5.
    double x0 = points[0].X, x1 = x0, y0 = points[0].Y, y1 = y0;
    for (const TPoint2D& p : points) {
        x0 = std::min(x0, p.X);
        x1 = std::max(x1, p.X);
        y0 = std::min(y0, p.Y);
        y1 = std::max(y1, p.Y);
    }
    return std::hypot(x1 - x0, y1 - y0);
}

// Returns the number of arcs added.
int AddArc(std::vector<std::unique_ptr<TObject2D>>& shapes, const TPlanePoint& from, const TAVertice& v) {
    const TPlanePoint c = v.Center;
    // The radius is taken from the start point, and the end point is assumed to lie on the same
    // circle.
    const double r = std::hypot(from.X - c.X, from.Y - c.Y);
    double a0 = std::atan2(from.Y - c.Y, from.X - c.X), a1 = std::atan2(v.Point.Y - c.Y, v.Point.X - c.X);
    // A clockwise arc from 90° to 0° is stored counterclockwise from 0° to 90°.
    if (v.Kind != kArcCCW) std::swap(a0, a1);
    // `on` lies at radius r right of the centre and gives the arc its radius.
    const TPoint2D centre = Point2D(c.X, c.Y), on = Point2D(c.X + r, c.Y);
    // Start and end within 1e-9 (summed absolute difference) mean a whole circle.
    if (std::abs(from.X - v.Point.X) + std::abs(from.Y - v.Point.Y) < 1e-9) {
        // A whole circle: two halves, since an arc's ends must differ.
        shapes.push_back(std::make_unique<TArco2D>(-1, centre, on, a0, a0 + M_PI));
        shapes.push_back(std::make_unique<TArco2D>(-1, centre, on, a0 + M_PI, a0 + 2 * M_PI));
        return 2;
    }
    shapes.push_back(std::make_unique<TArco2D>(-1, centre, on, a0, a1));
    return 1;
}

}  // namespace

std::optional<TArcRefit> ArcRefitFromTexts(std::string_view tolerance, std::string_view minimum,
                                           std::string_view maximum) {
    const auto tol = ParseDouble(tolerance), lo = ParseDouble(minimum), hi = ParseDouble(maximum);
    // A `!(x > 0)` test also rejects NaN, and the finiteness checks reject infinities.
    if (!tol || !lo || !hi || !(*tol > 0) || !(*hi > 0) || !std::isfinite(*tol) || !std::isfinite(*hi))
        return std::nullopt;
    return TArcRefit{*tol, *lo, *hi};
}

TPicturePlace PicturePlaceOf(const TBitmap2D& bitmap) {
    TPicturePlace place;
    const TPoint2D a = bitmap.Box.FirstEdge, b = bitmap.Box.SecondEdge;
    // The box corners may come in any order; min and max normalise them. For example, (110,70) and
    // (10,20) with a 200×100 image give left 10, bottom 20 and pixels of 0.5 × 0.5.
    const double left = std::min(a.X, b.X), right = std::max(a.X, b.X);
    const double bottom = std::min(a.Y, b.Y), top = std::max(a.Y, b.Y);
    // An image of width or height 0 keeps the default pixel size of 1.
    if (bitmap.Image.Width > 0) place.PixelWidth = (right - left) / bitmap.Image.Width;
    if (bitmap.Image.Height > 0) place.PixelHeight = (top - bottom) / bitmap.Image.Height;
    place.Left = left;
    place.Bottom = bottom;
    return place;
}

TVectorizeResult Vectorize(const TRaster32& image, const TVectorizeRequest& request, const TTracerRun& run) {
    TVectorizeResult result;
    // Every failure clears the paths and shapes, so a failed result holds nothing.
    const auto fail = [&result](TVectorizeFailure kind, std::string message) {
        result.Failure = kind;
        result.Message = std::move(message);
        result.Paths.clear();
        result.Shapes.clear();
        return std::move(result);
    };
    if (image.Empty()) return fail(TVectorizeFailure::NothingTraced, "nothing traced: the picture is empty");

    // The folder's destructor removes it, with the PBM, the DXF and the error file, on every
    // return below.
    TPrivateFolder folder;
    if (folder.Path().empty())
        return fail(TVectorizeFailure::Failed, "no temporary folder can be made for the tracer");
    const fs::path input = folder.Path() / "picture.pbm", output = folder.Path() / "traced.dxf";
    // Write errors are caught so that Vectorize reports them instead of throwing.
    try {
        WriteFileAtomic(input, WritePbm(image));
    } catch (const std::exception& e) {
        return fail(TVectorizeFailure::Failed, e.what());
    }
    const TRunOutcome outcome = RunTracer(run, TracerArguments(request.Tracer, output, input), folder.Path());
    if (outcome.Failure != TVectorizeFailure::None) return fail(outcome.Failure, outcome.Message);
    std::error_code ec;
    // A missing or empty answer is a failure even when the tracer exited with 0.
    if (!fs::is_regular_file(output, ec) || fs::file_size(output, ec) == 0)
        return fail(TVectorizeFailure::Failed, "the tracer wrote nothing");

    // The tracer's layers mean nothing here, and its coordinates are pixels.
    TDXF2DImport reader(output);
    if (reader.Failed()) {
        // The reader names the file, which is of no use to anyone here.
        std::string why = reader.ErrorText();
        // The "path: " prefix is cut out of the reader's message.
        if (const auto at = why.find(output.string() + ": "); at != std::string::npos)
            why.erase(at, output.string().size() + 2);
        return fail(TVectorizeFailure::Failed, "the tracer's answer cannot be read: " + why);
    }
    // Set before importing, so the objects do not take their colours from the tracer's layers.
    reader.ApplyLayerColours = false;
    std::unique_ptr<TContainer2D> traced = reader.ImportToContainer();
    if (!traced) return fail(TVectorizeFailure::Failed, "the tracer's answer cannot be read");
    std::vector<TTracedPath> paths;
    CollectPaths(*traced, paths);
    // The imported container is released once its points have been copied.
    traced.reset();
    if (paths.empty()) return fail(TVectorizeFailure::NothingTraced, "nothing traced");

    // Traced and Points count every piece, including those dropped below.
    result.Traced = static_cast<int>(paths.size());
    for (const TTracedPath& p : paths) result.Points += static_cast<int>(p.Points.size());
    const TPicturePlace& place = request.Place;
    for (TTracedPath& p : paths) {
        // The size test runs on pixel coordinates, before placement, so MinSize is in pixels.
        if (Diagonal(p.Points) < request.MinSize) {
            ++result.Removed;
            continue;
        }
        for (TPoint2D& q : p.Points)
            q = Point2D(place.Left + q.X * place.PixelWidth, place.Bottom + q.Y * place.PixelHeight);
        result.Paths.push_back(std::move(p));
    }
    if (result.Paths.empty())
        return fail(TVectorizeFailure::NothingTraced, "nothing traced: every piece is smaller than " +
                                                          TrimZeros(FormatFixed(request.MinSize, 4)));

    // Without a refit, each path becomes the polylines JoinedPolylines makes of its points.
    if (!request.Refit) {
        for (const TTracedPath& p : result.Paths)
            for (auto& line : JoinedPolylines(p.Points)) result.Shapes.push_back(std::move(line));
        return result;
    }
    for (const TTracedPath& p : result.Paths) {
        TACurva curve;
        for (const TPoint2D& q : p.Points) curve.AddVertex(TAVertice(PlanePoint(q), 0));
        curve.Closed = p.Closed;
        // Each curve is turned counterclockwise before the refit.
        if (curve.IsClockwise()) curve.Reverse();
        // Only the tolerance and the largest radius are passed; MinRadius is not used.
        curve.ArcRefit(request.Refit->Tolerance, request.Refit->MaxRadius);
        for (int i = 1; i < curve.Count(); ++i) {
            const TAVertice& from = curve.Vertices[static_cast<std::size_t>(i - 1)];
            const TAVertice& v = curve.Vertices[static_cast<std::size_t>(i)];
            if (v.Kind == kStraight) {
                // Zero-length straight segments are skipped.
                if (std::abs(from.Point.X - v.Point.X) + std::abs(from.Point.Y - v.Point.Y) < 1e-12) continue;
                result.Shapes.push_back(
                    std::make_unique<TLine2D>(-1, ToPoint2D(from.Point), ToPoint2D(v.Point)));
                ++result.Lines;
            } else {
                // AddArc adds one arc, or two halves for a whole circle, and returns how many.
                result.Arcs += AddArc(result.Shapes, from.Point, v);
            }
        }
    }
    return result;
}

int AddTraced(TPZ_01Cmp2D& drawing, std::vector<std::unique_ptr<TObject2D>>& shapes, std::uint8_t layer) {
    int added = 0;
    for (auto& s : shapes) {
        // Null entries are skipped and not counted.
        if (!s) continue;
        // The ID -1 is passed for each shape, with the target layer.
        drawing.AddObjectOnLayer(-1, layer, std::move(s));
        ++added;
    }
    // The list is left empty, including any null entries it had.
    shapes.clear();
    return added;
}

}  // namespace vornik
