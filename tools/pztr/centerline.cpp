#include "centerline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <utility>

namespace pztr {

namespace {

// The image with a one-pixel white border, so that every pixel of the image
// has all eight neighbours without bounds checks.
class Grid {
public:
    explicit Grid(const Bitmap& image) : w_(image.Width + 2), h_(image.Height + 2), cells_(Size(), 0) {
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x)
                if (image.At(x, y)) cells_[Index(x, y)] = 1;
        // Clockwise from north (Y down): N, NE, E, SE, S, SW, W, NW.
        offsets_ = {-w_, -w_ + 1, 1, w_ + 1, w_, w_ - 1, -1, -w_ - 1};
    }

    std::size_t Size() const { return static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_); }
    int Index(int x, int y) const { return (y + 1) * w_ + x + 1; }
    int X(int index) const { return index % w_ - 1; }
    int Y(int index) const { return index / w_ - 1; }
    bool InImage(int index) const {
        const int x = index % w_, y = index / w_;
        return x > 0 && y > 0 && x < w_ - 1 && y < h_ - 1;
    }
    std::uint8_t& operator[](int index) { return cells_[static_cast<std::size_t>(index)]; }
    std::uint8_t operator[](int index) const { return cells_[static_cast<std::size_t>(index)]; }
    const std::array<int, 8>& Offsets() const { return offsets_; }
    int Width() const { return w_; }

    int NeighbourCount(int index) const {
        int n = 0;
        for (int o : offsets_) n += cells_[static_cast<std::size_t>(index + o)] ? 1 : 0;
        return n;
    }

private:
    int w_, h_;
    std::vector<std::uint8_t> cells_;
    std::array<int, 8> offsets_{};
};

// Zhang and Suen's thinning: peels the black areas layer by layer from two
// alternating sides until a line one pixel wide is left, keeping its ends
// and its connections.
void Thin(Grid& g) {
    std::vector<int> black;
    for (int i = 0; i < static_cast<int>(g.Size()); ++i)
        if (g[i] && g.InImage(i)) black.push_back(i);
    const auto& o = g.Offsets();
    std::vector<int> remove;
    for (bool changed = true; changed;) {
        changed = false;
        for (int step = 0; step < 2; ++step) {
            remove.clear();
            for (int i : black) {
                if (!g[i]) continue;
                std::array<int, 8> p{};
                int count = 0;
                for (int k = 0; k < 8; ++k) count += p[k] = g[i + o[k]] ? 1 : 0;
                if (count < 2 || count > 6) continue;
                int transitions = 0;
                for (int k = 0; k < 8; ++k) transitions += (!p[k] && p[(k + 1) % 8]) ? 1 : 0;
                if (transitions != 1) continue;
                // p[0] N, p[2] E, p[4] S, p[6] W.
                if (step == 0 ? (p[0] && p[2] && p[4]) || (p[2] && p[4] && p[6])
                              : (p[0] && p[2] && p[6]) || (p[0] && p[4] && p[6]))
                    continue;
                remove.push_back(i);
            }
            for (int i : remove) g[i] = 0;
            if (!remove.empty()) changed = true;
        }
        std::erase_if(black, [&](int i) { return !g[i]; });
    }
}

// Thinning leaves steps where a line turns: a pixel whose two or three
// neighbours already touch each other. Removing such pixels one at a time
// keeps every connection and leaves a line on which each inner pixel has
// exactly two neighbours, so the line can be followed.
void RemoveSteps(Grid& g) {
    // The neighbours' positions, in the order of Grid::Offsets.
    static constexpr std::array<int, 8> kDx{0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr std::array<int, 8> kDy{-1, -1, 0, 1, 1, 1, 0, -1};
    const auto& o = g.Offsets();
    const auto touch = [](std::size_t a, std::size_t b) {
        return std::abs(kDx[a] - kDx[b]) <= 1 && std::abs(kDy[a] - kDy[b]) <= 1;
    };
    for (int i = 0; i < static_cast<int>(g.Size()); ++i) {
        if (!g[i] || !g.InImage(i)) continue;
        std::array<std::size_t, 3> nb{};
        int n = 0;
        for (std::size_t k = 0; k < 8 && n <= 3; ++k)
            if (g[i + o[k]]) {
                if (n < 3) nb[static_cast<std::size_t>(n)] = k;
                ++n;
            }
        if (n < 2 || n > 3) continue;
        // The neighbours form one group when each joins the group of the first.
        bool connected = touch(nb[0], nb[1]);
        if (n == 3)
            connected = connected ? touch(nb[0], nb[2]) || touch(nb[1], nb[2])
                                  : touch(nb[0], nb[2]) && touch(nb[1], nb[2]);
        if (connected) g[i] = 0;
    }
}

// Chamfer (3-4) distance of every black pixel to the nearest white one, in
// pixels: how far a skeleton pixel lies from the stroke's edge.
std::vector<double> EdgeDistance(const Bitmap& image, const Grid& g) {
    Grid black(image);
    const std::size_t size = g.Size();
    std::vector<int> d(size, 0);
    constexpr int kFar = 1 << 28;
    for (std::size_t i = 0; i < size; ++i) d[i] = black[static_cast<int>(i)] ? kFar : 0;
    const int w = g.Width();
    const int n = static_cast<int>(size);
    for (int i = w + 1; i < n - w - 1; ++i)
        if (d[static_cast<std::size_t>(i)])
            d[static_cast<std::size_t>(i)] =
                std::min({d[static_cast<std::size_t>(i)], d[static_cast<std::size_t>(i - 1)] + 3,
                          d[static_cast<std::size_t>(i - w)] + 3, d[static_cast<std::size_t>(i - w - 1)] + 4,
                          d[static_cast<std::size_t>(i - w + 1)] + 4});
    for (int i = n - w - 2; i > w; --i)
        if (d[static_cast<std::size_t>(i)])
            d[static_cast<std::size_t>(i)] =
                std::min({d[static_cast<std::size_t>(i)], d[static_cast<std::size_t>(i + 1)] + 3,
                          d[static_cast<std::size_t>(i + w)] + 3, d[static_cast<std::size_t>(i + w + 1)] + 4,
                          d[static_cast<std::size_t>(i + w - 1)] + 4});
    std::vector<double> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = d[i] / 3.0;
    return out;
}

struct Edge {
    std::vector<int> Pixels;  // from one node to the other, both included
    bool Closed = false;
    bool Alive = true;
};

double ChainLength(const Grid& g, const std::vector<int>& pixels) {
    double length = 0;
    for (std::size_t k = 1; k < pixels.size(); ++k)
        length += std::hypot(g.X(pixels[k]) - g.X(pixels[k - 1]), g.Y(pixels[k]) - g.Y(pixels[k - 1]));
    return length;
}

// The skeleton as chains between its nodes (ends and branchings), and its
// closed loops without any node.
std::vector<Edge> FollowChains(const Grid& g) {
    const auto& o = g.Offsets();
    const int n = static_cast<int>(g.Size());
    std::vector<std::uint8_t> degree(g.Size(), 0);
    for (int i = 0; i < n; ++i)
        if (g[i] && g.InImage(i))
            degree[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(g.NeighbourCount(i));
    std::vector<std::uint8_t> visited(g.Size(), 0);
    std::set<std::pair<int, int>> nodeSteps;  // node-to-node steps already taken
    std::vector<Edge> edges;
    const auto isNode = [&](int i) { return degree[static_cast<std::size_t>(i)] != 2; };
    // Follows the chain that leaves `from` through `next` to the node or the
    // pixel it closes on.
    const auto follow = [&](int from, int next) {
        Edge e;
        e.Pixels = {from};
        int prev = from, cur = next;
        while (true) {
            e.Pixels.push_back(cur);
            if (isNode(cur)) break;
            if (visited[static_cast<std::size_t>(cur)]) break;
            visited[static_cast<std::size_t>(cur)] = 1;
            int step = -1;
            for (int off : o)
                if (g[cur + off] && cur + off != prev) {
                    step = cur + off;
                    break;
                }
            if (step < 0) break;
            prev = cur;
            cur = step;
        }
        return e;
    };
    for (int i = 0; i < n; ++i) {
        if (!g[i] || !g.InImage(i) || !isNode(i)) continue;
        for (int off : o) {
            const int j = i + off;
            if (!g[j]) continue;
            if (isNode(j)) {
                if (!nodeSteps.insert({std::min(i, j), std::max(i, j)}).second) continue;
                edges.push_back(Edge{{i, j}});
            } else if (!visited[static_cast<std::size_t>(j)]) {
                edges.push_back(follow(i, j));
            }
        }
    }
    // What is left unvisited are loops of two-neighbour pixels.
    for (int i = 0; i < n; ++i) {
        if (!g[i] || !g.InImage(i) || isNode(i) || visited[static_cast<std::size_t>(i)]) continue;
        visited[static_cast<std::size_t>(i)] = 1;
        int next = -1;
        for (int off : o)
            if (g[i + off]) {
                next = i + off;
                break;
            }
        Edge e = follow(i, next);
        if (e.Pixels.size() > 1 && e.Pixels.back() == i) e.Pixels.pop_back();
        e.Closed = true;
        edges.push_back(std::move(e));
    }
    return edges;
}

// Where strokes cross, the skeleton has a few branching pixels side by side;
// they are one node. The node of a pixel: the lowest index of its group of
// touching branching pixels, or the pixel itself.
std::vector<int> Nodes(const Grid& g) {
    const int n = static_cast<int>(g.Size());
    std::vector<int> node(g.Size(), -1);
    const auto branching = [&g](int i) { return g[i] && g.InImage(i) && g.NeighbourCount(i) >= 3; };
    std::vector<int> stack;
    for (int i = 0; i < n; ++i) {
        if (node[static_cast<std::size_t>(i)] >= 0 || !g[i] || !g.InImage(i)) continue;
        node[static_cast<std::size_t>(i)] = i;
        if (!branching(i)) continue;
        stack.assign(1, i);
        while (!stack.empty()) {
            const int j = stack.back();
            stack.pop_back();
            for (int off : g.Offsets()) {
                const int k = j + off;
                if (node[static_cast<std::size_t>(k)] >= 0 || !branching(k)) continue;
                node[static_cast<std::size_t>(k)] = i;
                stack.push_back(k);
            }
        }
    }
    return node;
}

// Drops the links inside a node, and side branches shorter than twice the
// stroke's half width at the branching: they come from the corners of a
// thick stroke, not from the drawing. Then joins the chains that meet two by
// two at a node.
void Prune(const Grid& g, const std::vector<double>& edgeDistance, std::vector<Edge>& edges) {
    const std::vector<int> nodeOf = Nodes(g);
    const auto node = [&nodeOf](int pixel) { return nodeOf[static_cast<std::size_t>(pixel)]; };
    std::map<int, std::vector<std::size_t>> incident;
    const auto rebuild = [&] {
        incident.clear();
        for (std::size_t k = 0; k < edges.size(); ++k) {
            if (!edges[k].Alive || edges[k].Closed) continue;
            incident[node(edges[k].Pixels.front())].push_back(k);
            incident[node(edges[k].Pixels.back())].push_back(k);
        }
    };
    for (Edge& e : edges)
        if (!e.Closed && node(e.Pixels.front()) == node(e.Pixels.back()) &&
            e.Pixels.front() != e.Pixels.back() && ChainLength(g, e.Pixels) <= 3)
            e.Alive = false;
    rebuild();
    for (std::size_t k = 0; k < edges.size(); ++k) {
        Edge& e = edges[k];
        if (!e.Alive || e.Closed) continue;
        const int a = e.Pixels.front(), b = e.Pixels.back();
        const bool endA = incident[node(a)].size() == 1 && g.NeighbourCount(a) == 1;
        const bool endB = incident[node(b)].size() == 1 && g.NeighbourCount(b) == 1;
        if (endA == endB) continue;  // a whole stroke, or a link between branchings
        const int junction = endA ? b : a;
        auto& list = incident[node(junction)];
        if (list.size() < 3) continue;
        if (ChainLength(g, e.Pixels) <= 2 * edgeDistance[static_cast<std::size_t>(junction)]) {
            e.Alive = false;
            std::erase(list, k);
        }
    }
    // Joins e2 to e1 at the node `at` both touch; e2 goes.
    const auto join = [&](std::size_t k1, std::size_t k2, int at) {
        Edge& e1 = edges[k1];
        Edge& e2 = edges[k2];
        if (node(e1.Pixels.back()) != at) std::reverse(e1.Pixels.begin(), e1.Pixels.end());
        if (node(e2.Pixels.front()) != at) std::reverse(e2.Pixels.begin(), e2.Pixels.end());
        const bool same = e1.Pixels.back() == e2.Pixels.front();
        e1.Pixels.insert(e1.Pixels.end(), e2.Pixels.begin() + (same ? 1 : 0), e2.Pixels.end());
        e2.Alive = false;
        auto& here = incident[at];
        std::erase(here, k1);
        std::erase(here, k2);
        // e2's other end now belongs to e1.
        const int other = node(e1.Pixels.back());
        auto& otherList = incident[other];
        if (other == node(e1.Pixels.front())) {
            e1.Closed = true;
            if (e1.Pixels.front() == e1.Pixels.back()) e1.Pixels.pop_back();
            std::erase(otherList, k2);
            std::erase(otherList, k1);
            return;
        }
        for (std::size_t& k : otherList)
            if (k == k2) k = k1;
    };
    // The direction in which an edge leaves the node `at`, over a few pixels.
    const auto leaving = [&](const Edge& e, int at) {
        const bool fromFront = node(e.Pixels.front()) == at;
        const std::size_t n = e.Pixels.size(), step = std::min<std::size_t>(n - 1, 6);
        const int p0 = fromFront ? e.Pixels.front() : e.Pixels.back();
        const int p1 = fromFront ? e.Pixels[step] : e.Pixels[n - 1 - step];
        const double dx = g.X(p1) - g.X(p0), dy = g.Y(p1) - g.Y(p0);
        const double l = std::hypot(dx, dy);
        return l > 0 ? Point{dx / l, dy / l} : Point{};
    };
    rebuild();
    for (int pass = 0; pass < 2; ++pass)
        for (auto& [at, list] : incident) {
            std::erase_if(list, [&](std::size_t k) { return !edges[k].Alive; });
            if (list.size() == 2) {
                if (list[0] == list[1]) {  // a loop through this node alone
                    Edge& e = edges[list[0]];
                    e.Closed = true;
                    if (e.Pixels.front() == e.Pixels.back()) e.Pixels.pop_back();
                    list.clear();
                    continue;
                }
                join(list[0], list[1], at);
                continue;
            }
            // Second pass, at a branching: the two branches that run on
            // most straight through it become one line (the bar of a T, the
            // strokes of an X).
            if (pass == 0 || list.size() < 3) continue;
            while (list.size() >= 3) {
                double best = -0.85;  // straighter than about 150 degrees
                std::size_t bi = 0, bj = 0;
                for (std::size_t i = 0; i < list.size(); ++i)
                    for (std::size_t j = i + 1; j < list.size(); ++j) {
                        if (list[i] == list[j]) continue;
                        const Point u = leaving(edges[list[i]], at), v = leaving(edges[list[j]], at);
                        const double turn = u.X * v.X + u.Y * v.Y;
                        if (turn < best) {
                            best = turn;
                            bi = i;
                            bj = j;
                        }
                    }
                if (bi == bj) break;
                join(list[bi], list[bj], at);
            }
        }
}

double SegmentDistance(const Point& p, const Point& a, const Point& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy);
}

// Douglas and Peucker's simplification of an open run of points.
void Simplify(const std::vector<Point>& in, double tolerance, std::vector<Point>& out) {
    if (in.size() < 3) {
        out = in;
        return;
    }
    std::vector<std::uint8_t> keep(in.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, in.size() - 1}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        double worst = -1;
        std::size_t at = a;
        for (std::size_t k = a + 1; k < b; ++k) {
            const double d = SegmentDistance(in[k], in[a], in[b]);
            if (d > worst) {
                worst = d;
                at = k;
            }
        }
        if (worst > tolerance) {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    out.clear();
    for (std::size_t k = 0; k < in.size(); ++k)
        if (keep[k]) out.push_back(in[k]);
}

}  // namespace

std::vector<Path> TraceCenterlines(const Bitmap& image, double tolerance) {
    std::vector<Path> paths;
    if (image.Width <= 0 || image.Height <= 0) return paths;
    Grid g(image);
    const std::vector<double> edgeDistance = EdgeDistance(image, g);
    Thin(g);
    RemoveSteps(g);
    std::vector<Edge> edges = FollowChains(g);
    Prune(g, edgeDistance, edges);
    for (const Edge& e : edges) {
        if (!e.Alive || e.Pixels.size() < 2) continue;
        std::vector<Point> points;
        points.reserve(e.Pixels.size() + 1);
        for (int i : e.Pixels) points.push_back({g.X(i) + 0.5, image.Height - g.Y(i) - 0.5});
        // One pass of a [1 2 1] smoothing takes the pixel steps out of slanted
        // lines; the ends of an open chain stay where they are.
        std::vector<Point> smooth = points;
        const std::size_t n = points.size();
        for (std::size_t k = 0; k < n; ++k) {
            if (!e.Closed && (k == 0 || k + 1 == n)) continue;
            const Point& a = points[(k + n - 1) % n];
            const Point& b = points[(k + 1) % n];
            smooth[k] = {(a.X + 2 * points[k].X + b.X) / 4, (a.Y + 2 * points[k].Y + b.Y) / 4};
        }
        if (e.Closed) {
            if (n < 3) continue;
            smooth.push_back(smooth.front());
        }
        Path path;
        Simplify(smooth, tolerance, path.Points);
        if (e.Closed) {
            path.Points.pop_back();
            path.Closed = path.Points.size() >= 3;
            if (!path.Closed) continue;
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace pztr
