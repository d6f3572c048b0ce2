// pztr: traces the black areas of a black-and-white image and writes their
// outlines (or, with -cline, the centre lines of thin strokes) as
// light-weight polylines of a DXF file, in pixel units with the origin at the
// image's lower-left corner.
//
//   pztr [-et E] [-fi N] [-ct DEG] [-ts N] [-cline] -outfile OUT.dxf IN.pbm
//
// Exit status: 0 traced (an image without black writes a DXF file without
// entities), 1 the image cannot be read or the output cannot be written, 2 a
// malformed command line. Every failure prints one line on standard error.
#include <potracelib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "centerline.h"

namespace {

struct Failure : std::runtime_error {
    Failure(int status, const std::string& text) : std::runtime_error(text), Status(status) {}
    int Status;
};

[[noreturn]] void Usage(const std::string& text) {
    throw Failure(2,
                  text + " (usage: pztr [-et E] [-fi N] [-ct DEG] [-ts N] [-cline] -outfile OUT.dxf IN.pbm)");
}

struct Options {
    double ErrorThreshold = 0.2;  // curve optimisation tolerance, pixels
    int FilterIterations = 0;     // passes of the lone-pixel filter
    double CornerThreshold = 60;  // degrees
    int TurdSize = 2;             // black or white areas of at most this many pixels are left out
    bool Centerline = false;
    std::string Output, Input;
};

double NumberArg(const std::string& option, const char* text, double lo, double hi) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi) {
        std::ostringstream s;
        s << "option " << option << ": \"" << text << "\" is not a number from " << lo << " to " << hi;
        Usage(s.str());
    }
    return v;
}

Options ParseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage("option " + a + " needs a value");
            return argv[++i];
        };
        if (a == "-et")
            o.ErrorThreshold = NumberArg(a, value(), 0.001, 100);
        else if (a == "-fi")
            o.FilterIterations = static_cast<int>(NumberArg(a, value(), 0, 100));
        else if (a == "-ct")
            o.CornerThreshold = NumberArg(a, value(), 0, 180);
        else if (a == "-ts")
            o.TurdSize = static_cast<int>(NumberArg(a, value(), 0, 1e6));
        else if (a == "-cline")
            o.Centerline = true;
        else if (a == "-outfile")
            o.Output = value();
        else if (!a.empty() && a[0] == '-')
            Usage("unknown option " + a);
        else if (o.Input.empty())
            o.Input = a;
        else
            Usage("more than one input image");
    }
    if (o.Input.empty()) Usage("missing input image");
    if (o.Output.empty()) Usage("missing -outfile");
    return o;
}

// A black-and-white image as PBM (P4) holds it: rows from the top, each
// row whole bytes with the leftmost pixel in the highest bit, 1 for black.
struct Packed {
    int Width = 0, Height = 0;
    std::size_t RowBytes = 0;
    std::vector<unsigned char> Bits;

    void Resize(int w, int h) {
        Width = w;
        Height = h;
        RowBytes = (static_cast<std::size_t>(w) + 7) / 8;
        Bits.assign(RowBytes * static_cast<std::size_t>(h), 0);
    }
    void Set(int x, int y) {
        Bits[static_cast<std::size_t>(y) * RowBytes + static_cast<std::size_t>(x / 8)] |=
            static_cast<unsigned char>(0x80 >> (x % 8));
    }
};

pztr::Bitmap Unpack(const Packed& p) {
    pztr::Bitmap image;
    image.Width = p.Width;
    image.Height = p.Height;
    image.Black.resize(static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height));
    for (int y = 0; y < p.Height; ++y) {
        const unsigned char* row = p.Bits.data() + static_cast<std::size_t>(y) * p.RowBytes;
        std::uint8_t* out =
            image.Black.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.Width);
        for (int x = 0; x < p.Width; ++x) out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    return image;
}

Packed Pack(const pztr::Bitmap& image) {
    Packed p;
    p.Resize(image.Width, image.Height);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            if (image.At(x, y)) p.Set(x, y);
    return p;
}

// Reads a PBM (P1 or P4) or PGM (P5, 8 bits; below half grey is black) image.
Packed ReadImage(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw Failure(1, path + ": cannot open the image");
    std::string bytes;
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    f.seekg(0, std::ios::beg);
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        f.read(bytes.data(), size);
        bytes.resize(static_cast<std::size_t>(f.gcount()));
    }
    std::size_t pos = 0;
    const auto bad = [&](const std::string& why) { return Failure(1, path + ": " + why); };
    const auto skipSpace = [&] {
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
    };
    const auto number = [&]() -> long {
        skipSpace();
        long v = 0;
        const std::size_t start = pos;
        while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])) && v < 1000000000L)
            v = v * 10 + (bytes[pos++] - '0');
        if (pos == start) throw bad("not a PBM or PGM image (broken header)");
        return v;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '1' && bytes[1] != '4' && bytes[1] != '5'))
        throw bad("not a PBM or PGM image");
    const char kind = bytes[1];
    pos = 2;
    const long w = number(), h = number();
    long maxval = 1;
    if (kind == '5') maxval = number();
    if (w <= 0 || h <= 0) throw bad("the image has no pixels");
    if (w * h > 256L * 1024 * 1024) throw bad("the image is too large");
    if (kind == '5' && (maxval <= 0 || maxval > 255)) throw bad("only 8-bit grey images are read");
    Packed image;
    image.Resize(static_cast<int>(w), static_cast<int>(h));
    if (kind == '1') {
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x) {
                skipSpace();
                if (pos >= bytes.size() || (bytes[pos] != '0' && bytes[pos] != '1'))
                    throw bad("the image ends early");
                if (bytes[pos++] == '1') image.Set(static_cast<int>(x), static_cast<int>(y));
            }
        return image;
    }
    ++pos;  // the single blank after the header
    const std::size_t rowBytes = kind == '4' ? image.RowBytes : static_cast<std::size_t>(w);
    if (pos > bytes.size() || bytes.size() - pos < rowBytes * static_cast<std::size_t>(h))
        throw bad("the image ends early");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
    if (kind == '4') {
        std::copy(data, data + image.Bits.size(), image.Bits.begin());
        // The padding bits after a row's last pixel are nobody's business.
        if (w % 8)
            for (long y = 0; y < h; ++y)
                image.Bits[static_cast<std::size_t>(y + 1) * image.RowBytes - 1] &=
                    static_cast<unsigned char>(0xFF << (8 - w % 8));
        return image;
    }
    for (long y = 0; y < h; ++y) {
        const unsigned char* row = data + static_cast<std::size_t>(y) * rowBytes;
        for (long x = 0; x < w; ++x)
            if (row[x] * 2 < maxval) image.Set(static_cast<int>(x), static_cast<int>(y));
    }
    return image;
}

// Turns pixels that differ from at least seven of their eight neighbours:
// lone specks and one-pixel pits go, edges and corners stay.
void Filter(pztr::Bitmap& image, int passes) {
    const int w = image.Width, h = image.Height;
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<std::uint8_t> next = image.Black;
        bool changed = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool me = image.At(x, y);
                int differ = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!dx && !dy) continue;
                        const int nx = x + dx, ny = y + dy;
                        const bool other = nx >= 0 && ny >= 0 && nx < w && ny < h && image.At(nx, ny);
                        differ += other != me ? 1 : 0;
                    }
                if (differ >= 7) {
                    next[static_cast<std::size_t>(y) * w + x] = !me;
                    changed = true;
                }
            }
        image.Black.swap(next);
        if (!changed) break;
    }
}

// Areas of at most `size` pixels go: black specks turn white and white holes
// (not touching the border) black, as potrace does before tracing outlines.
void RemoveSpecks(pztr::Bitmap& image, int size) {
    if (size <= 0) return;
    const int w = image.Width, h = image.Height;
    std::vector<std::uint8_t> seen(image.Black.size(), 0);
    std::vector<int> area, stack;
    for (int start = 0; start < w * h; ++start) {
        if (seen[static_cast<std::size_t>(start)]) continue;
        const std::uint8_t colour = image.Black[static_cast<std::size_t>(start)];
        area.clear();
        stack.assign(1, start);
        seen[static_cast<std::size_t>(start)] = 1;
        bool border = false;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            area.push_back(i);
            const int x = i % w, y = i / w;
            border = border || x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // Black joins across corners, white does not, as in the outlines.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((!dx && !dy) || (!colour && dx && dy)) continue;
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
                    if (seen[j] || image.Black[j] != colour) continue;
                    seen[j] = 1;
                    stack.push_back(static_cast<int>(j));
                }
        }
        if (static_cast<int>(area.size()) > size || (!colour && border)) continue;
        for (int i : area) image.Black[static_cast<std::size_t>(i)] = colour ? 0 : 1;
    }
}

using Paths = std::vector<pztr::Path>;

// The outlines through potrace, its curves flattened to within a twentieth of
// a pixel.
Paths TraceOutlines(const Packed& image, const Options& o) {
    constexpr int kBits = 8 * static_cast<int>(sizeof(potrace_word));
    constexpr std::size_t kBytes = sizeof(potrace_word);
    const int dy = (image.Width + kBits - 1) / kBits;
    std::vector<potrace_word> words(static_cast<std::size_t>(dy) * static_cast<std::size_t>(image.Height), 0);
    for (int y = 0; y < image.Height; ++y) {
        // potrace's row 0 is the bottom one, as in the output; its words hold
        // the leftmost pixel in the highest bit, as PBM's bytes do.
        potrace_word* row = words.data() + static_cast<std::size_t>(image.Height - 1 - y) * dy;
        const unsigned char* in = image.Bits.data() + static_cast<std::size_t>(y) * image.RowBytes;
        for (std::size_t k = 0; k < image.RowBytes; ++k)
            row[k / kBytes] |= static_cast<potrace_word>(in[k]) << (8 * (kBytes - 1 - k % kBytes));
    }
    potrace_bitmap_t bitmap{image.Width, image.Height, dy, words.data()};
    std::unique_ptr<potrace_param_t, decltype(&potrace_param_free)> param(potrace_param_default(),
                                                                          &potrace_param_free);
    if (!param) throw Failure(1, "out of memory");
    param->turdsize = o.TurdSize;
    // The corner threshold is the widest angle still kept as a corner: 180
    // keeps every corner, 90 (the default) smooths as potrace itself does,
    // and from 60 down nothing stays a corner.
    param->alphamax = std::clamp((180 - o.CornerThreshold) / 90, 0.0, 1.3334);
    param->opticurve = 1;
    param->opttolerance = o.ErrorThreshold;
    std::unique_ptr<potrace_state_t, decltype(&potrace_state_free)> state(potrace_trace(param.get(), &bitmap),
                                                                          &potrace_state_free);
    if (!state || state->status != POTRACE_STATUS_OK)
        throw Failure(1, std::string("tracing failed: ") + std::strerror(errno));
    Paths paths;
    constexpr double kFlatness = 0.05;
    for (const potrace_path_t* p = state->plist; p; p = p->next) {
        const potrace_curve_t& c = p->curve;
        if (c.n <= 0) continue;
        pztr::Path path;
        path.Closed = true;
        potrace_dpoint_t from = c.c[c.n - 1][2];
        for (int i = 0; i < c.n; ++i) {
            const potrace_dpoint_t* s = c.c[i];
            if (c.tag[i] == POTRACE_CORNER) {
                path.Points.push_back({s[1].x, s[1].y});
                path.Points.push_back({s[2].x, s[2].y});
            } else {
                const double ax = from.x - 2 * s[0].x + s[1].x, ay = from.y - 2 * s[0].y + s[1].y;
                const double bx = s[0].x - 2 * s[1].x + s[2].x, by = s[0].y - 2 * s[1].y + s[2].y;
                const double d = std::max(std::hypot(ax, ay), std::hypot(bx, by));
                const int n =
                    std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * d / kFlatness))), 1, 1000);
                for (int k = 1; k <= n; ++k) {
                    const double t = static_cast<double>(k) / n, u = 1 - t;
                    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                    path.Points.push_back({b0 * from.x + b1 * s[0].x + b2 * s[1].x + b3 * s[2].x,
                                           b0 * from.y + b1 * s[0].y + b2 * s[1].y + b3 * s[2].y});
                }
            }
            from = s[2];
        }
        // The last point is the start again; the closed flag says so.
        if (path.Points.size() > 1) path.Points.pop_back();
        if (path.Points.size() >= 3) paths.push_back(std::move(path));
    }
    return paths;
}

void WriteDxf(const std::string& file, const Paths& paths) {
    std::string out = "0\nSECTION\n2\nENTITIES\n";
    char number[64];
    const auto add = [&](const char* code, double v) {
        out += code;
        const auto r = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 5);
        out.append(number, r.ptr);
        out += '\n';
    };
    for (const pztr::Path& p : paths) {
        out += "0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(p.Points.size()) + "\n70\n" +
               (p.Closed ? "1" : "0") + "\n";
        for (const pztr::Point& q : p.Points) {
            add("10\n", q.X);
            add("20\n", q.Y);
        }
    }
    out += "0\nENDSEC\n0\nEOF\n";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) throw Failure(1, file + ": cannot write: " + std::strerror(errno));
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(file.c_str());
        throw Failure(1, file + ": cannot write: " + std::strerror(errno));
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = ParseArgs(argc, argv);
        Packed packed = ReadImage(o.Input);
        Paths paths;
        if (o.Centerline || o.FilterIterations > 0) {
            pztr::Bitmap image = Unpack(packed);
            Filter(image, o.FilterIterations);
            if (o.Centerline) {
                RemoveSpecks(image, o.TurdSize);
                paths = pztr::TraceCenterlines(image, o.ErrorThreshold);
            } else {
                packed = Pack(image);
            }
        }
        if (!o.Centerline) paths = TraceOutlines(packed, o);
        WriteDxf(o.Output, paths);
        return 0;
    } catch (const Failure& f) {
        std::fprintf(stderr, "pztr: %s\n", f.what());
        return f.Status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pztr: %s\n", e.what());
        return 1;
    }
}
