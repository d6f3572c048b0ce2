/*
 * Turns a grid of grey levels into levels of 0 and 255 for marking. ToneTable builds a 256-entry
 * lookup for brightness, contrast, gamma and inversion. Resample shrinks a grid by averaging
 * blocks of pixels. Dither reduces each level by a fixed threshold at 128, by a tiled Bayer
 * threshold matrix, or by serpentine error diffusion with one of several filters. Method names,
 * enum values and stored bytes all convert through one table of names, whose positions are the
 * enum values.
 */
#include "toolpath/dither.h"

#include <algorithm>
#include <cmath>

namespace vornik {

namespace {

// Indexed by enum value: DitherMethodName and DitherMethodByName convert by position, so the
// entries follow the order of TDitherMethod.
constexpr std::string_view kNames[kDitherMethodCount] = {
    "threshold", "floyd-steinberg", "atkinson", "jarvis", "stucki", "sierra", "burkes", "bayer4", "bayer8",
};

// One weight of an error-diffusion filter: dx along the scan, dy rows down.
struct TTap {
    // Diffuse mirrors Dx on right-to-left rows. A Dy of 0 to 2 picks one of its three error rows,
    // and a Dx of at most 2 either way stays within its margin.
    int Dx, Dy;
    float Weight;
};

struct TFilter {
    std::vector<TTap> Taps;
};

// Each tap's weight is its numerator over the divisor. Floyd-Steinberg's {1, 0, 7} over 16, for
// example, gives 0.4375 of the error to the next pixel along the scan.
TFilter MakeFilter(std::initializer_list<std::array<int, 3>> taps, int divisor) {
    TFilter f;
    for (const auto& t : taps)
        f.Taps.push_back({t[0], t[1], static_cast<float>(t[2]) / static_cast<float>(divisor)});
    return f;
}

// Every filter here except Atkinson's has numerators that sum to its divisor, so the whole error
// moves on. Methods without a case get an empty filter, with which Diffuse only thresholds at 128.
TFilter FilterOf(TDitherMethod method) {
    switch (method) {
        case TDitherMethod::FloydSteinberg:
            return MakeFilter({{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}, 16);
        case TDitherMethod::Atkinson:
            // Six eighths of the error travel on; the rest is dropped.
            return MakeFilter({{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}, 8);
        case TDitherMethod::JarvisJudiceNinke:
            return MakeFilter({{1, 0, 7},
                               {2, 0, 5},
                               {-2, 1, 3},
                               {-1, 1, 5},
                               {0, 1, 7},
                               {1, 1, 5},
                               {2, 1, 3},
                               {-2, 2, 1},
                               {-1, 2, 3},
                               {0, 2, 5},
                               {1, 2, 3},
                               {2, 2, 1}},
                              48);
        case TDitherMethod::Stucki:
            return MakeFilter({{1, 0, 8},
                               {2, 0, 4},
                               {-2, 1, 2},
                               {-1, 1, 4},
                               {0, 1, 8},
                               {1, 1, 4},
                               {2, 1, 2},
                               {-2, 2, 1},
                               {-1, 2, 2},
                               {0, 2, 4},
                               {1, 2, 2},
                               {2, 2, 1}},
                              42);
        case TDitherMethod::Sierra:
            return MakeFilter({{1, 0, 5},
                               {2, 0, 3},
                               {-2, 1, 2},
                               {-1, 1, 4},
                               {0, 1, 5},
                               {1, 1, 4},
                               {2, 1, 2},
                               {-1, 2, 2},
                               {0, 2, 3},
                               {1, 2, 2}},
                              32);
        case TDitherMethod::Burkes:
            return MakeFilter({{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}},
                              32);
        default:
            return {};
    }
}

// Serpentine error diffusion. The error of the current row and the two below
// it is kept in three rows of floats with two columns of margin each side,
// so the taps need no bounds checks (what falls in the margins is lost).
void Diffuse(TGreyGrid& grid, const TFilter& filter) {
    const int w = grid.Width, h = grid.Height;
    constexpr int kMargin = 2;
    const std::size_t stride = static_cast<std::size_t>(w) + 2 * kMargin;
    std::vector<float> rows(3 * stride, 0.0f);
    // err[0] is the row being scanned, and err[1] and err[2] are the next two; rotating the
    // pointers at the end of each row reuses the one buffer.
    float* err[3] = {rows.data(), rows.data() + stride, rows.data() + 2 * stride};
    for (int y = 0; y < h; ++y) {
        // Even rows run left to right and odd rows right to left; step flips each tap's Dx so the
        // error always lands ahead of the scan.
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        std::uint8_t* line = grid.Levels.data() + static_cast<std::size_t>(y) * w;
        for (int i = 0; i < w; ++i) {
            const int x = forward ? i : w - 1 - i;
            // A level of 100 carrying 40 of error gives 140, which becomes 255 and leaves an error
            // of -115 to spread.
            const float v = static_cast<float>(line[x]) + err[0][x + kMargin];
            const std::uint8_t out = v < 128.0f ? 0 : 255;
            line[x] = out;
            const float e = v - static_cast<float>(out);
            for (const TTap& t : filter.Taps) err[t.Dy][x + step * t.Dx + kMargin] += e * t.Weight;
        }
        // The finished row is cleared before it rotates to the bottom, so it starts the row two
        // below at zero error.
        std::fill(err[0], err[0] + stride, 0.0f);
        std::rotate(err, err + 1, err + 3);
    }
}

// The n x n Bayer index matrix (n a power of two), row by row.
std::vector<int> BayerMatrix(int n) {
    // Starts from the 1 x 1 matrix and doubles until size reaches n. Each new entry is four times
    // the entry at the same spot in the smaller matrix plus its quadrant's offset, so n = 2 gives
    // 0, 2 over 3, 1.
    std::vector<int> m = {0};
    for (int size = 1; size < n; size *= 2) {
        std::vector<int> next(static_cast<std::size_t>(4 * size * size));
        const int quad[4] = {0, 2, 3, 1};  // top-left, top-right, bottom-left, bottom-right
        for (int q = 0; q < 4; ++q)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const int ny = y + (q / 2) * size, nx = x + (q % 2) * size;
                    next[static_cast<std::size_t>(ny * 2 * size + nx)] =
                        4 * m[static_cast<std::size_t>(y * size + x)] + quad[q];
                }
        m = std::move(next);
    }
    return m;
}

void Ordered(TGreyGrid& grid, int n) {
    const std::vector<int> m = BayerMatrix(n);
    // Burn where the level lies below the cell's threshold (index + 1/2)
    // x 256 / n^2: a level L burns a share of about 1 - L/256 of the cells.
    std::vector<int> limit(m.size());
    // Integer form of the threshold: comparing L x n^2 against (2 index + 1) x 128 avoids
    // fractions. With n = 4, index 0 burns levels below 8 and index 15 burns levels below 248, so
    // 0 burns everywhere and 255 nowhere.
    for (std::size_t i = 0; i < m.size(); ++i) limit[i] = (2 * m[i] + 1) * 128;
    const int cells = n * n;
    for (int y = 0; y < grid.Height; ++y) {
        std::uint8_t* line = grid.Levels.data() + static_cast<std::size_t>(y) * grid.Width;
        // The matrix tiles the grid: row y % n of the limits, column x % n.
        const int* row = limit.data() + static_cast<std::size_t>((y % n) * n);
        for (int x = 0; x < grid.Width; ++x) line[x] = line[x] * cells < row[x % n] ? 0 : 255;
    }
}

}  // namespace

std::string_view DitherMethodName(TDitherMethod method) {
    const auto i = static_cast<std::size_t>(method);
    // Out-of-range values read as the first name, threshold.
    return i < std::size(kNames) ? kNames[i] : kNames[0];
}

std::optional<TDitherMethod> DitherMethodByName(std::string_view name) {
    // The match is exact and case-sensitive; any other name gives nullopt.
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (kNames[i] == name) return static_cast<TDitherMethod>(i);
    return std::nullopt;
}

TDitherMethod DitherMethodOf(std::uint8_t stored) {
    // Stored bytes beyond the known methods fall back to Threshold.
    return stored < kDitherMethodCount ? static_cast<TDitherMethod>(stored) : TDitherMethod::Threshold;
}

std::array<std::uint8_t, 256> ToneTable(const TRasterOptions& o) {
    std::array<std::uint8_t, 256> table{};
    // Non-finite settings read as 0. That gives no brightness shift, a contrast factor of 1 and,
    // for gamma, the default of 1.
    auto finite = [](float f) { return std::isfinite(f) ? static_cast<double>(f) : 0.0; };
    // A setting of 100 either way shifts levels by a full 255.
    const double brightness = std::clamp(finite(o.Brightness), -100.0, 100.0) / 100 * 255;
    const double c = std::clamp(finite(o.Contrast), -100.0, 99.0);
    // Contrast is a factor about the midpoint 127.5: 50 gives 2, 99 gives 100, and -100 gives 0,
    // which flattens every level to 128.
    const double contrast = c >= 0 ? 100 / (100 - c) : (100 + c) / 100;
    // Gamma at or below zero means 1, and larger values are capped at 100. Gamma 2 lifts 127.5 to
    // 255 x sqrt(0.5), about 180.
    const double gamma = finite(o.Gamma) > 0 ? std::min(finite(o.Gamma), 100.0) : 1.0;
    for (int g = 0; g < 256; ++g) {
        double v = g + brightness;
        v = (v - 127.5) * contrast + 127.5;
        v = std::clamp(v, 0.0, 255.0);
        if (gamma != 1) v = 255 * std::pow(v / 255, 1 / gamma);
        // Inversion comes after the other adjustments, so it mirrors their result.
        if (o.Invert) v = 255 - v;
        table[static_cast<std::size_t>(g)] =
            static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
    return table;
}

TGreyGrid Resample(const TGreyGrid& grid, int width, int height) {
    // Sizes are clamped to between 1 and the source size, so this only shrinks a grid or keeps its
    // size.
    width = std::clamp(width, 1, std::max(1, grid.Width));
    height = std::clamp(height, 1, std::max(1, grid.Height));
    TGreyGrid out;
    out.Width = width;
    out.Height = height;
    out.Levels.resize(static_cast<std::size_t>(width) * height);
    // Column spans once; each new pixel averages the block of old pixels
    // between consecutive span ends (at least one each way).
    std::vector<int> x0(static_cast<std::size_t>(width) + 1);
    // Spans end at i x oldWidth / width, in 64-bit arithmetic. With 10 old columns and 4 new ones,
    // the ends 0, 2, 5, 7, 10 give blocks of 2, 3, 2 and 3.
    for (int i = 0; i <= width; ++i)
        x0[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<long long>(i) * grid.Width / width);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width));
    for (int j = 0; j < height; ++j) {
        // Rows are split the same way, one block per new row.
        const int y0 = static_cast<int>(static_cast<long long>(j) * grid.Height / height);
        const int y1 = static_cast<int>(static_cast<long long>(j + 1) * grid.Height / height);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* line = grid.Levels.data() + static_cast<std::size_t>(y) * grid.Width;
            for (int i = 0; i < width; ++i)
                for (int x = x0[static_cast<std::size_t>(i)]; x < x0[static_cast<std::size_t>(i) + 1]; ++x)
                    sums[static_cast<std::size_t>(i)] += line[x];
        }
        for (int i = 0; i < width; ++i) {
            const auto n = static_cast<std::uint32_t>(
                (x0[static_cast<std::size_t>(i) + 1] - x0[static_cast<std::size_t>(i)]) * (y1 - y0));
            // Adding half the pixel count before dividing rounds the mean to the nearest level.
            out.Levels[static_cast<std::size_t>(j) * width + i] =
                static_cast<std::uint8_t>((sums[static_cast<std::size_t>(i)] + n / 2) / n);
        }
    }
    return out;
}

void Dither(TGreyGrid& grid, TDitherMethod method) {
    // Grids with no pixels are left as they are.
    if (grid.Width <= 0 || grid.Height <= 0) return;
    switch (method) {
        case TDitherMethod::Bayer4:
            Ordered(grid, 4);
            return;
        case TDitherMethod::Bayer8:
            Ordered(grid, 8);
            return;
        case TDitherMethod::Threshold:
            // A plain threshold: 127 becomes 0 and 128 becomes 255.
            for (auto& v : grid.Levels) v = v < 128 ? 0 : 255;
            return;
        default:
            // All other methods diffuse the error with their filter.
            Diffuse(grid, FilterOf(method));
    }
}

}  // namespace vornik
