#include "toolpath/laser_engrave.h"

#include <algorithm>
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

// Grey levels straight from the image's pixels (the average of the three
// colour bytes, integer division).
class TImageLevels {
public:
    explicit TImageLevels(const TRaster32& image) : image_(image) {}
    int operator()(int col, int row) const {
        const std::uint32_t pixel = image_.At(col, row);
        return static_cast<int>((pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF)) / 3;
    }

private:
    const TRaster32& image_;
};

class TGridLevels {
public:
    explicit TGridLevels(const TGreyGrid& grid) : grid_(grid) {}
    int operator()(int col, int row) const { return grid_.At(col, row); }

private:
    const TGreyGrid& grid_;
};

}  // namespace

TLaserEng::TLaserEng(TOpManagerField& op, const TRaster32& image, const TRect2D& box, IProgress& progress,
                     double systemTol)
    : op_(op),
      p_(*op.Params),
      image_(image),
      box_(RectNormalize(box)),
      progress_(progress),
      systemTol_(systemTol),
      gridW_(image.Width),
      gridH_(image.Height) {}

TLaserEng::TLaserEng(TOpManagerField& op, const TBitmap2D& bitmap, IProgress& progress, double systemTol)
    : TLaserEng(op, bitmap.Image, bitmap.Box, progress, systemTol) {}

bool TLaserEng::Dithering() const {
    return !p_.LayerPriority && DitherMethodOf(p_.Raster.DitherMethod) != TDitherMethod::Threshold;
}

bool TLaserEng::RowMode() const {
    return !p_.KeepDown && (p_.Raster.RowMode() || Dithering());
}

std::int32_t TLaserEng::KindCode() const {
    if (RowMode()) return kNcGreyScanRun;
    return kNcGreyScanRun + (p_.KeepDown ? 1 : 0) + (p_.LayerPriority ? 0 : 2);
}

bool TLaserEng::SetupGrid() {
    const auto* laser = p_.Laser();
    const double d = laser ? laser->Diameter : 0;
    const double w = box_.SecondEdge.X - box_.FirstEdge.X, h = box_.SecondEdge.Y - box_.FirstEdge.Y;
    SpotRadius = d / 2;
    // A single column (row) has no pitch: it lies on the spot's centre line.
    PitchX = gridW_ > 1 ? (w - d) / (gridW_ - 1) : 0;
    PitchY = gridH_ > 1 ? (h - d) / (gridH_ - 1) : 0;
    X0 = box_.FirstEdge.X + d / 2;
    Y0 = box_.FirstEdge.Y + d / 2;
    // An image smaller than the spot would put its pixels in mirrored order.
    return w >= d && h >= d;
}

TGreyGrid TLaserEng::BurnImage() const {
    TGreyGrid grid;
    if (image_.Empty()) return grid;
    const auto tone = ToneTable(p_.Raster);
    const TImageLevels source(image_);
    grid.Width = image_.Width;
    grid.Height = image_.Height;
    grid.Levels.resize(static_cast<std::size_t>(grid.Width) * grid.Height);
    for (int r = 0; r < grid.Height; ++r)
        for (int c = 0; c < grid.Width; ++c)
            grid.Levels[static_cast<std::size_t>(r) * grid.Width + c] =
                tone[static_cast<std::size_t>(source(c, r))];
    if (p_.LayerPriority) return grid;
    if (!Dithering()) {
        Dither(grid, TDitherMethod::Threshold);
        return grid;
    }
    // Dots finer than the spot would overlap and burn as one: the dithered
    // image lives on a grid no finer than the spot's diameter.
    const auto* laser = p_.Laser();
    const double d = laser ? laser->Diameter : 0;
    auto cells = [&](int pixels, double extent) {
        if (pixels < 2 || !(d > 0) || extent <= d) return pixels;
        const double fit = std::floor((extent - d) / d + 1e-9) + 1;
        return fit < pixels ? std::max(1, static_cast<int>(fit)) : pixels;
    };
    const int w = cells(grid.Width, box_.SecondEdge.X - box_.FirstEdge.X);
    const int h = cells(grid.Height, box_.SecondEdge.Y - box_.FirstEdge.Y);
    if (w != grid.Width || h != grid.Height) grid = Resample(grid, w, h);
    Dither(grid, DitherMethodOf(p_.Raster.DitherMethod));
    return grid;
}

void TLaserEng::PrepareTags() {
    const int lo = p_.Raster.MinPower, hi = p_.Raster.MaxPower == 0 ? 100 : p_.Raster.MaxPower;
    for (int g = 0; g < 256; ++g) {
        if (lo == 0 && hi == 100) {
            tags_[static_cast<std::size_t>(g)] = 255 - g;
            continue;
        }
        // The lightest burnt level gets the minimum, black the maximum.
        const double dark = (255 - g) / 255.0;
        const double percent = g == 255 ? 0 : lo + (hi - lo) * dark;
        tags_[static_cast<std::size_t>(g)] =
            static_cast<std::int32_t>(std::clamp(std::lround(percent * 2.55), 0L, 255L));
    }
}

template <class Sink, class Levels>
bool TLaserEng::Scan(Sink& sink, const Levels& levels, double totalLines, double doneBefore) {
    const int W = gridW_, H = gridH_;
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
            const int g = levels(col, row);
            const bool burnt = grey ? g != 255 : g < 128;
            const std::int32_t tag = grey ? tags_[static_cast<std::size_t>(g)] : 0;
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
                if (differs(prevX, prevY, runX, runY))
                    sink.Vertex(prevX, prevY, grey ? tags_[static_cast<std::size_t>(prevGrey)] : 0);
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

// Rows with their laser-off moves. Every burnt pixel burns its whole cell
// (half a pitch either side of its centre, kept inside the image), so a lone
// dot of a dithered image is a short burn and not a move of no length. A row
// starts the overscan before its first cell and ends the overscan after its
// last, with the laser off (power 0) on those stretches and across the blank
// cells between runs. Blank rows are left out. Back and forth, a row goes on
// from the end of the row before with the laser off, so the head sweeps the
// image without stopping; one way, each row is a path of its own (the way
// back is a rapid). A blank stretch inside a row, or a move to the next row,
// longer than the blank-rapid length ends the path (after its overscan) and
// the next run starts a new one.
template <class Sink, class Levels>
bool TLaserEng::ScanRows(Sink& sink, const Levels& levels, double totalLines, double doneBefore) {
    const int W = gridW_, H = gridH_;
    const bool grey = p_.LayerPriority != 0, vertical = p_.DepthOrder != 0, oneWay = p_.SpiralOrZigZag != 0;
    const int lines = vertical ? W : H, perLine = vertical ? H : W;
    const double overscan = std::max(0.0, static_cast<double>(p_.Raster.Overscan));
    const double blankRapid = std::max(0.0, static_cast<double>(p_.Raster.BlankRapid));
    const double pitch = vertical ? PitchY : PitchX;
    const double lo = vertical ? box_.FirstEdge.Y : box_.FirstEdge.X;
    const double hi = vertical ? box_.SecondEdge.Y : box_.SecondEdge.X;
    const double origin = vertical ? Y0 : X0;
    double lastX = 1e8, lastY = 1e8;  // the last point of the open path
    bool open = false;
    auto put = [&](double x, double y, std::int32_t tag) {
        if (std::fabs(x - lastX) <= systemTol_ && std::fabs(y - lastY) <= systemTol_) return;
        sink.Vertex(x, y, tag);
        lastX = x;
        lastY = y;
        open = true;
    };
    auto end = [&]() {
        sink.EndCurve();
        lastX = lastY = 1e8;
        open = false;
    };
    auto burnt = [&](int g) { return grey ? g != 255 : g < 128; };
    int burning = 0;  // rows that burn so far
    for (int line = 0; line < lines; ++line) {
        // Pixel k of the line: along the scan axis at origin + k x pitch.
        auto level = [&](int k) { return vertical ? levels(line, H - 1 - k) : levels(k, H - 1 - line); };
        int first = -1;
        for (int k = 0; k < perLine && first < 0; ++k)
            if (burnt(level(k))) first = k;
        if (first >= 0) {
            const bool forward = oneWay || burning % 2 == 0;
            ++burning;
            const double dir = forward ? 1 : -1;
            const double across = vertical ? X0 + line * PitchX : Y0 + line * PitchY;
            auto at = [&](double along, std::int32_t tag) {
                put(vertical ? across : along, vertical ? along : across, tag);
            };
            auto cellStart = [&](int k) { return std::clamp(origin + k * pitch - dir * pitch / 2, lo, hi); };
            auto cellEnd = [&](int k) { return std::clamp(origin + k * pitch + dir * pitch / 2, lo, hi); };
            bool rowStarted = false;
            double runEnd = 0;
            for (int i = 0; i < perLine;) {
                const int k0 = forward ? i : perLine - 1 - i;
                if (!burnt(level(k0))) {
                    ++i;
                    continue;
                }
                const double start = cellStart(k0);
                if (rowStarted && blankRapid > 0 && std::fabs(start - runEnd) > blankRapid) {
                    at(runEnd + dir * overscan, 0);
                    end();
                }
                const double lead = start - dir * overscan;
                if (open && !rowStarted && blankRapid > 0) {
                    const double x = vertical ? across : lead, y = vertical ? lead : across;
                    if (std::hypot(x - lastX, y - lastY) > blankRapid) end();
                }
                if (!open || !rowStarted) at(lead, 0);
                rowStarted = true;
                at(start, 0);
                // The run: for grey a point where the power changes, for
                // black and white its end.
                int g = level(k0);
                for (; i < perLine; ++i) {
                    const int k = forward ? i : perLine - 1 - i;
                    const int next = i + 1 < perLine ? level(forward ? i + 1 : perLine - 2 - i) : 255;
                    const bool goesOn = i + 1 < perLine && burnt(next);
                    if (!goesOn || (grey && next != g)) {
                        at(cellEnd(k), grey ? tags_[static_cast<std::size_t>(g)] : 255);
                        runEnd = cellEnd(k);
                    }
                    g = next;
                    if (!goesOn) {
                        ++i;
                        break;
                    }
                }
            }
            at(runEnd + dir * overscan, 0);
            if (oneWay) end();
        }
        if (progress_.Step(totalLines, doneBefore + line + 1)) {
            cancelled_ = true;
            return false;
        }
    }
    if (open) end();
    return true;
}

template <class Levels>
bool TLaserEng::Generate(const Levels& levels) {
    const double lines = p_.DepthOrder ? gridW_ : gridH_;
    const bool rows = RowMode();
    auto scan = [&](auto& sink, double doneBefore) {
        return rows ? ScanRows(sink, levels, 2 * lines, doneBefore)
                    : Scan(sink, levels, 2 * lines, doneBefore);
    };
    TCountSink counter;
    if (!scan(counter, 0)) return false;
    TStoreSink store(op_.Toolpath, counter.Counts, KindCode());
    return scan(store, lines);
}

TToolpathReport TLaserEng::Run() {
    op_.Toolpath.clear();
    gridW_ = image_.Width;
    gridH_ = image_.Height;
    if (p_.LeadAtMid) return {false, "450", "465", {}, kVectorMethodMissing, "406"};
    if (image_.Empty()) return {false, "twLaserEng", "407", {}, {}, {}};
    if (!SetupGrid()) return {false, "450", "465", {}, "The image is smaller than the laser spot", "450"};
    PrepareTags();
    progress_.Begin();
    bool done = false;
    try {
        // The plain engraving reads the image as it is; adjusted tones and
        // dithering read a grid of levels made once.
        if (Dithering() || !p_.Raster.ToneIsIdentity()) {
            const TGreyGrid grid = BurnImage();
            gridW_ = grid.Width;
            gridH_ = grid.Height;
            SetupGrid();
            done = Generate(TGridLevels(grid));
        } else {
            done = Generate(TImageLevels(image_));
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
