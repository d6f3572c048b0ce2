#include "toolpath/laser_engrave.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vornik {

namespace {

// Asks the kernel to back a large, not yet touched buffer with huge pages:
// the vertices of a large grey image are over a gigabyte, and faulting them
// in page by page costs more than the scan itself. Only a hint; failures
// are ignored.
void AdviseHugePages([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHuge = 2u << 20;
    if (bytes < 2 * kHuge) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Counts the vertices of every curve the scan makes, so the storing scan
// can give each curve exactly its room: the toolpath of a large grey image
// is nearly all vertices, and growing vectors would hold up to three times
// their size while they move.
class TCountSink {
public:
    std::vector<std::size_t> Counts;
    void Vertex(double, double, std::int32_t) { ++current_; }
    void EndCurve() {
        if (current_ > 0) Counts.push_back(current_);
        current_ = 0;
    }

private:
    std::size_t current_ = 0;
};

class TStoreSink {
public:
    TStoreSink(TNcList& toolpath, const std::vector<std::size_t>& counts, std::int32_t kind)
        : toolpath_(toolpath), counts_(counts), kind_(kind) {
        toolpath_.reserve(counts.size());
        AdviseHugePages(toolpath_.data(), toolpath_.capacity() * sizeof(TCurvaNci3d));
        Start();
    }
    void Vertex(double x, double y, std::int32_t tag) {
        curve_.Vertices.emplace_back(kStraight, TSpacePoint{x, y, 0}, TSpacePoint{0, 0, 0}, tag);
    }
    void EndCurve() {
        if (curve_.Vertices.empty()) return;
        toolpath_.push_back(std::move(curve_));
        ++next_;
        Start();
    }

private:
    void Start() {
        curve_ = TCurvaNci3d();
        curve_.KindCode = kind_;
        if (next_ < counts_.size()) {
            curve_.Vertices.reserve(counts_[next_]);
            AdviseHugePages(curve_.Vertices.data(), curve_.Vertices.capacity() * sizeof(TAVertice3d));
        }
    }
    TNcList& toolpath_;
    const std::vector<std::size_t>& counts_;
    std::int32_t kind_;
    std::size_t next_ = 0;
    TCurvaNci3d curve_;
};

}  // namespace

TLaserEng::TLaserEng(TOpManagerField& op, const TRaster32& image, const TRect2D& box, IProgress& progress,
                     double systemTol)
    : op_(op),
      p_(*op.Params),
      image_(image),
      box_(RectNormalize(box)),
      progress_(progress),
      systemTol_(systemTol) {}

TLaserEng::TLaserEng(TOpManagerField& op, const TBitmap2D& bitmap, IProgress& progress, double systemTol)
    : TLaserEng(op, bitmap.Image, bitmap.Box, progress, systemTol) {}

std::int32_t TLaserEng::KindCode() const {
    return kNcGreyScanRun + (p_.KeepDown ? 1 : 0) + (p_.LayerPriority ? 0 : 2);
}

bool TLaserEng::SetupGrid() {
    const auto* laser = p_.Laser();
    const double d = laser ? laser->Diameter : 0;
    const double w = box_.SecondEdge.X - box_.FirstEdge.X, h = box_.SecondEdge.Y - box_.FirstEdge.Y;
    SpotRadius = d / 2;
    // A single column (row) has no pitch: it lies on the spot's centre line.
    PitchX = image_.Width > 1 ? (w - d) / (image_.Width - 1) : 0;
    PitchY = image_.Height > 1 ? (h - d) / (image_.Height - 1) : 0;
    X0 = box_.FirstEdge.X + d / 2;
    Y0 = box_.FirstEdge.Y + d / 2;
    // An image smaller than the spot would put its pixels in mirrored order.
    return w >= d && h >= d;
}

template <class Sink>
bool TLaserEng::Scan(Sink& sink, double totalLines, double doneBefore) {
    const int W = image_.Width, H = image_.Height;
    const bool grey = p_.LayerPriority != 0, dotMode = p_.KeepDown != 0, vertical = p_.DepthOrder != 0;
    const bool oneWay = p_.SpiralOrZigZag != 0;
    const int lines = vertical ? W : H, perLine = vertical ? H : W;
    double prevX = 1e8, prevY = 1e8;  // the previous point
    double runX = 0, runY = 0;        // where the current run (or its latest row) started
    int prevGrey = 0;
    bool inRun = false, rowEdge = false;
    auto differs = [&](double ax, double ay, double bx, double by) {
        return std::fabs(ax - bx) > systemTol_ || std::fabs(ay - by) > systemTol_;
    };
    for (int line = 0; line < lines; ++line) {
        const bool forward = oneWay || line % 2 == 0;
        for (int i = 0; i < perLine; ++i) {
            const int k = forward ? i : perLine - 1 - i;
            // Horizontal lines run from the bottom row up, columns left to
            // right; vertical lines run left to right, rows bottom to top.
            const int col = vertical ? line : k;
            const int row = vertical ? H - 1 - k : H - 1 - line;
            if (i == perLine - 1 || (i == 0 && line > 0 && !oneWay)) rowEdge = true;
            const double x = X0 + col * PitchX, y = Y0 + (H - 1 - row) * PitchY;
            const std::uint32_t pixel = image_.At(col, row);
            const int g =
                static_cast<int>((pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF)) / 3;
            const bool burnt = grey ? g != 255 : g < 128;
            const std::int32_t tag = grey ? 255 - g : 0;
            if (dotMode) {
                if (burnt && differs(x, y, prevX, prevY)) sink.Vertex(x, y, tag);
            } else if (burnt) {
                if (grey) {
                    sink.Vertex(x, y, tag);
                    inRun = true;
                    runX = x;
                    runY = y;
                    prevGrey = g;
                    rowEdge = false;
                } else if ((rowEdge && differs(x, y, runX, runY)) || !inRun) {
                    // A black-and-white run is stored by its ends only, and
                    // by the ends of its rows where it snakes on.
                    sink.Vertex(x, y, tag);
                    inRun = true;
                    runX = x;
                    runY = y;
                    rowEdge = false;
                }
            } else if (inRun) {
                if (differs(prevX, prevY, runX, runY)) sink.Vertex(prevX, prevY, grey ? 255 - prevGrey : 0);
                sink.EndCurve();
                inRun = false;
                rowEdge = false;
            }
            prevX = x;
            prevY = y;
        }
        if (oneWay && !dotMode) {
            sink.EndCurve();
            inRun = false;
        }
        if (progress_.Step(totalLines, doneBefore + line + 1)) {
            cancelled_ = true;
            return false;
        }
    }
    sink.EndCurve();
    return true;
}

TToolpathReport TLaserEng::Run() {
    op_.Toolpath.clear();
    if (p_.LeadAtMid) return {false, "450", "465", {}, kVectorMethodMissing, "406"};
    if (image_.Empty()) return {false, "twLaserEng", "407", {}, {}, {}};
    if (!SetupGrid()) return {false, "450", "465", {}, "The image is smaller than the laser spot", "450"};
    progress_.Begin();
    const double lines = p_.DepthOrder ? image_.Width : image_.Height;
    bool done = false;
    try {
        TCountSink counter;
        done = Scan(counter, 2 * lines, 0);
        if (done) {
            TStoreSink store(op_.Toolpath, counter.Counts, KindCode());
            done = Scan(store, 2 * lines, lines);
        }
        if (done) StepAndRepeat(p_, systemTol_, op_.Toolpath);
    } catch (const std::exception&) {
        done = false;  // out of memory for the toolpath, most likely
    }
    progress_.Finish();
    if (!done) {
        op_.Toolpath.clear();
        op_.Toolpath.shrink_to_fit();
        TToolpathReport failed{false, "450", "465", {}, {}, {}};
        failed.Cancelled = cancelled_;
        return failed;
    }
    return {};
}

}  // namespace vornik
