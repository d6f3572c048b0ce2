#include "toolpath/cut_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using namespace vornik;

namespace {

TCutContour Square(double x, double y, double side, bool closed = true) {
    TCutContour c;
    c.Closed = closed;
    c.Points = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    return c;
}

TCutContour Line(std::vector<TPlanePoint> pts, bool fixed = false) {
    TCutContour c;
    c.Closed = false;
    c.FixedStart = fixed;
    c.Points = std::move(pts);
    return c;
}

// Every contour cut once, and each one before the contour directly around it
// (so before every contour around it).
void ExpectValidOrder(const std::vector<TCutContour>& contours, const TCutPlan& plan) {
    const std::vector<int> parent = EnclosingContours(contours);
    std::vector<int> at(contours.size(), -1);
    ASSERT_EQ(plan.Steps.size(), contours.size());
    for (std::size_t k = 0; k < plan.Steps.size(); ++k) {
        ASSERT_LT(plan.Steps[k].Contour, contours.size());
        ASSERT_EQ(at[plan.Steps[k].Contour], -1) << "contour " << plan.Steps[k].Contour << " cut twice";
        at[plan.Steps[k].Contour] = static_cast<int>(k);
    }
    for (std::size_t i = 0; i < contours.size(); ++i)
        if (parent[i] >= 0) {
            EXPECT_LT(at[i], at[static_cast<std::size_t>(parent[i])]) << "contour " << i;
        }
}

std::vector<std::size_t> Order(const TCutPlan& plan) {
    std::vector<std::size_t> o;
    for (const auto& s : plan.Steps) o.push_back(s.Contour);
    return o;
}

struct NestCase {
    std::string Name;
    std::vector<TCutContour> Contours;
    std::vector<int> Parent;
    std::vector<std::size_t> InnerFirst;  // the drawing order kept where nesting allows
};

class NestingTest : public ::testing::TestWithParam<NestCase> {};

TEST_P(NestingTest, InnerContoursComeFirst) {
    const NestCase& c = GetParam();
    EXPECT_EQ(EnclosingContours(c.Contours), c.Parent);
    EXPECT_EQ(Order(PlanCuts(c.Contours, {0, 0}, ECutOrder::InnerFirst)), c.InnerFirst);
    ExpectValidOrder(c.Contours, PlanCuts(c.Contours, {0, 0}, ECutOrder::Shortest));
    ExpectValidOrder(c.Contours, PlanCuts(c.Contours, {500, -300}, ECutOrder::Shortest));
    EXPECT_EQ(Order(PlanCuts(c.Contours, {0, 0}, ECutOrder::AsDrawn)), [&] {
        std::vector<std::size_t> o(c.Contours.size());
        for (std::size_t i = 0; i < o.size(); ++i) o[i] = i;
        return o;
    }());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NestingTest,
    ::testing::Values(
        // Part, hole, island in the hole, hole in the island: innermost first.
        NestCase{"square_hole_island_hole",
                 {Square(0, 0, 100), Square(10, 10, 80), Square(20, 20, 60), Square(30, 30, 40)},
                 {-1, 0, 1, 2},
                 {3, 2, 1, 0}},
        // The same drawn inside out, beside a second part.
        NestCase{"drawn_inside_out",
                 {Square(30, 30, 40), Square(20, 20, 60), Square(200, 0, 50), Square(10, 10, 80),
                  Square(0, 0, 100)},
                 {1, 3, -1, 4, -1},
                 {0, 1, 2, 3, 4}},
        // An outline across two parts lies inside neither; the hole of one part stays with it.
        NestCase{"hole_shared_by_no_part",
                 {Square(0, 0, 50), Square(60, 0, 50), Square(40, 20, 30), Square(80, 20, 10)},
                 {-1, -1, -1, 1},
                 {0, 3, 1, 2}},
        // Open chains inside a closed one are cut before it; one outside is not.
        NestCase{"open_chains_inside",
                 {Square(0, 0, 100), Line({{10, 10}, {90, 10}}), Line({{150, 0}, {160, 0}}),
                  Line({{20, 50}, {50, 80}, {80, 50}}, true)},
                 {-1, 0, -1, 0},
                 {1, 3, 0, 2}},
        // An open chain around nothing, touching the part's outline, is not inside it.
        NestCase{"open_chain_on_outline",
                 {Square(0, 0, 100), Line({{0, 0}, {100, 0}}), Square(100, 0, 20)},
                 {-1, -1, -1},
                 {0, 1, 2}}),
    [](const ::testing::TestParamInfo<NestCase>& p) { return p.param.Name; });

TEST(CutOrder, ChoosesStartPointsAndDirections) {
    // From the origin: the square's nearest point is on its left edge, the
    // open line is taken from its near end.
    std::vector<TCutContour> contours{Square(10, -5, 10), Line({{60, 0}, {30, 0}})};
    const TCutPlan plan = PlanCuts(contours, {0, 0}, ECutOrder::Shortest);
    ASSERT_EQ(Order(plan), (std::vector<std::size_t>{0, 1}));
    EXPECT_NEAR(plan.Steps[0].Start.X, 10, 1e-9);
    EXPECT_NEAR(plan.Steps[0].Start.Y, 0, 1e-9);
    EXPECT_TRUE(plan.Steps[1].Reversed);
    EXPECT_NEAR(plan.Steps[1].Start.X, 30, 1e-9);
    EXPECT_NEAR(plan.Travel, 10 + 20, 1e-9);
    // A fixed start and a fixed direction are kept.
    contours[0].FixedStart = true;
    contours[1].FixedStart = true;
    const TCutPlan fixed = PlanCuts(contours, {0, 0}, ECutOrder::Shortest);
    for (const auto& s : fixed.Steps) {
        EXPECT_FALSE(s.Reversed);
        EXPECT_EQ(s.Start.X, contours[s.Contour].Points.front().X);
        EXPECT_EQ(s.Start.Y, contours[s.Contour].Points.front().Y);
    }
}

TEST(CutOrder, EmptyAndDegenerateInput) {
    EXPECT_TRUE(PlanCuts({}, {0, 0}, ECutOrder::Shortest).Steps.empty());
    std::vector<TCutContour> odd{TCutContour{}, Square(5, 5, 0), Line({{1, 1}})};
    for (auto order : {ECutOrder::AsDrawn, ECutOrder::InnerFirst, ECutOrder::Shortest})
        ExpectValidOrder(odd, PlanCuts(odd, {0, 0}, order));
}

double Dist(const TPlanePoint& a, const TPlanePoint& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// Squares entered at their corners and edge midpoints.
std::vector<std::vector<TPlanePoint>> Samples(const std::vector<TCutContour>& squares) {
    std::vector<std::vector<TPlanePoint>> s;
    for (const auto& c : squares) {
        std::vector<TPlanePoint> pts;
        for (std::size_t k = 0; k < 4; ++k) {
            const auto& a = c.Points[k];
            const auto& b = c.Points[(k + 1) % 4];
            pts.push_back(a);
            pts.push_back({(a.X + b.X) / 2, (a.Y + b.Y) / 2});
        }
        s.push_back(std::move(pts));
    }
    return s;
}

// A slow reference tour through squares, each entered at one of its
// samples: from the given orders, squares are moved one at a time to
// wherever the tour gets shorter and the entries are then chosen exactly for
// the order (dynamic programming over the samples), until neither helps.
// Returns the best travel found.
class TSlowReference {
public:
    TSlowReference(const std::vector<TCutContour>& squares, const TPlanePoint& from)
        : samples_(Samples(squares)), from_(from) {}

    double Search(std::vector<std::size_t> order) {
        std::vector<std::size_t> pick(order.size(), 0);
        double now = BestStarts(order, pick);
        for (;;) {
            while (Relocate(order, pick)) {
            }
            const double t = BestStarts(order, pick);
            if (t >= now - 1e-9) return std::min(now, t);
            now = t;
        }
    }

private:
    TPlanePoint At(const std::vector<std::size_t>& order, const std::vector<std::size_t>& pick,
                   std::ptrdiff_t k) const {
        if (k < 0) return from_;
        const auto u = static_cast<std::size_t>(k);
        return samples_[order[u]][pick[u]];
    }

    // Exact entries for the order; returns the travel.
    double BestStarts(const std::vector<std::size_t>& order, std::vector<std::size_t>& pick) const {
        const std::size_t n = order.size();
        std::vector<std::vector<double>> cost(n);
        std::vector<std::vector<std::size_t>> back(n);
        for (std::size_t k = 0; k < n; ++k) {
            const auto& cur = samples_[order[k]];
            cost[k].assign(cur.size(), 1e300);
            back[k].assign(cur.size(), 0);
            for (std::size_t b = 0; b < cur.size(); ++b) {
                if (k == 0) {
                    cost[k][b] = Dist(from_, cur[b]);
                    continue;
                }
                const auto& prev = samples_[order[k - 1]];
                for (std::size_t a = 0; a < prev.size(); ++a) {
                    const double c = cost[k - 1][a] + Dist(prev[a], cur[b]);
                    if (c < cost[k][b]) {
                        cost[k][b] = c;
                        back[k][b] = a;
                    }
                }
            }
        }
        std::size_t b = static_cast<std::size_t>(std::min_element(cost[n - 1].begin(), cost[n - 1].end()) -
                                                 cost[n - 1].begin());
        const double total = cost[n - 1][b];
        for (std::size_t k = n; k-- > 0;) {
            pick[k] = b;
            b = back[k][b];
        }
        return total;
    }

    // Moves one square to its best place (with its best entry there); false
    // when no move shortens the tour.
    bool Relocate(std::vector<std::size_t>& order, std::vector<std::size_t>& pick) const {
        const auto n = static_cast<std::ptrdiff_t>(order.size());
        bool moved = false;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const TPlanePoint p = At(order, pick, i - 1), x = At(order, pick, i);
            const double gain =
                Dist(p, x) +
                (i + 1 < n ? Dist(x, At(order, pick, i + 1)) - Dist(p, At(order, pick, i + 1)) : 0);
            double best = 1e-9;
            std::ptrdiff_t bestJ = -2;
            std::size_t bestS = 0;
            for (std::ptrdiff_t j = -1; j < n; ++j) {
                if (j == i || j == i - 1) continue;
                const TPlanePoint a = At(order, pick, j);
                const bool last = j + 1 >= n;
                const TPlanePoint b = last ? a : At(order, pick, j + 1);
                const auto& cand = samples_[order[static_cast<std::size_t>(i)]];
                for (std::size_t s = 0; s < cand.size(); ++s) {
                    const double cost = Dist(a, cand[s]) + (last ? 0 : Dist(cand[s], b) - Dist(a, b));
                    if (gain - cost > best) {
                        best = gain - cost;
                        bestJ = j;
                        bestS = s;
                    }
                }
            }
            if (bestJ < -1) continue;
            const std::size_t sq = order[static_cast<std::size_t>(i)];
            order.erase(order.begin() + i);
            pick.erase(pick.begin() + i);
            const std::ptrdiff_t to = bestJ + 1 - (i <= bestJ ? 1 : 0);
            order.insert(order.begin() + to, sq);
            pick.insert(pick.begin() + to, bestS);
            moved = true;
        }
        return moved;
    }

    std::vector<std::vector<TPlanePoint>> samples_;
    TPlanePoint from_;
};

// The reference's best from a few random orders and the grid's row and
// column serpentines (squares listed row by row from `grid`).
double SlowReference(const std::vector<TCutContour>& squares, const TPlanePoint& from, int restarts) {
    TSlowReference ref(squares, from);
    std::mt19937 rng(7);
    double best = 1e300;
    std::vector<std::size_t> order(squares.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int r = 0; r < restarts; ++r) {
        std::shuffle(order.begin(), order.end(), rng);
        best = std::min(best, ref.Search(order));
    }
    // Serpentines along rows and along columns, by the squares' corners.
    for (int axis = 0; axis < 2; ++axis) {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const auto& pa = squares[a].Points[0];
            const auto& pb = squares[b].Points[0];
            const double ra = axis ? pa.X : pa.Y, rb = axis ? pb.X : pb.Y;
            const double ca = axis ? pa.Y : pa.X, cb = axis ? pb.Y : pb.X;
            if (ra != rb) return ra < rb;
            // Odd rows run backwards.
            const bool odd = static_cast<long long>(std::llround(ra / 10)) % 2 != 0;
            return odd ? ca > cb : ca < cb;
        });
        best = std::min(best, ref.Search(order));
    }
    return best;
}

// Squares of side 4 at a pitch of 10, in random drawing order.
std::vector<TCutContour> ShuffledGrid(int side, unsigned seed) {
    std::vector<TCutContour> squares;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) squares.push_back(Square(10.0 * i, 10.0 * j, 4));
    std::mt19937 rng(seed);
    std::shuffle(squares.begin(), squares.end(), rng);
    return squares;
}

TEST(CutOrder, ShortTourOnSmallGridMatchesSlowSearch) {
    const auto squares = ShuffledGrid(4, 3);
    const TCutPlan plan = PlanCuts(squares, {-5, -5}, ECutOrder::Shortest);
    ExpectValidOrder(squares, plan);
    const double reference = SlowReference(squares, {-5, -5}, 30);
    EXPECT_LE(plan.Travel, 1.10 * reference) << "reference " << reference;
}

TEST(CutOrder, ShortTourOnFourHundredSquares) {
    // 400 squares inside a sheet, a hole in every fifth one.
    auto contours = ShuffledGrid(20, 11);
    const std::size_t squares = contours.size();
    for (std::size_t i = 0; i < squares; i += 5)
        contours.push_back(Square(contours[i].Points[0].X + 1, contours[i].Points[0].Y + 1, 2));
    contours.push_back(Square(-10, -10, 215));
    const TPlanePoint from{-10, -10};
    const TCutPlan drawn = PlanCuts(contours, from, ECutOrder::AsDrawn);
    const TCutPlan plan = PlanCuts(contours, from, ECutOrder::Shortest);
    ExpectValidOrder(contours, plan);
    EXPECT_LE(plan.Travel, 0.6 * drawn.Travel);
    EXPECT_NEAR(plan.Travel, PlanTravel(plan.Steps, from), 1e-6);
    EXPECT_LE(plan.Travel, PlanNearestNeighbour(contours, from).Travel + 1e-9);

    // The squares alone against the slow search, which needs no nesting.
    const std::vector<TCutContour> only(contours.begin(),
                                        contours.begin() + static_cast<std::ptrdiff_t>(squares));
    const TCutPlan alone = PlanCuts(only, from, ECutOrder::Shortest);
    const double reference = SlowReference(only, from, 0);
    EXPECT_LE(alone.Travel, 1.10 * reference) << "reference " << reference;
}

}  // namespace
