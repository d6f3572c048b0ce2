#pragma once
// The kernel's shared tolerance references. The configuration publishes them
// once it is loaded; until then they hold the millimetre defaults so that a
// test or a tool that never loads a configuration still computes sensibly.
// This is the one deliberate global of the core.
#include <cstdint>

namespace vornik {

struct KernelTolerances {
    double SystemTol = 0.0001;   // equality of coordinates, drawing units, inclusive
    double ChainTol = 0.0025;    // chaining, closure, collinearity, chord tolerance
    std::uint16_t MaxCurveSeg = 200;  // default segment count of curves
    double SimulTol = 0.025;     // largest chord error of arcs split into points, drawing units
};

const KernelTolerances& Tolerances();
void SetTolerances(const KernelTolerances& t);

inline double SystemTol() { return Tolerances().SystemTol; }
inline double ChainTol() { return Tolerances().ChainTol; }
inline std::uint16_t MaxCurveSeg() { return Tolerances().MaxCurveSeg; }
inline double SimulTol() { return Tolerances().SimulTol; }

// Sets the tolerances for the lifetime of the object and restores the
// previous ones afterwards; for tests.
class ScopedTolerances {
public:
    explicit ScopedTolerances(const KernelTolerances& t) : saved_(Tolerances()) { SetTolerances(t); }
    ~ScopedTolerances() { SetTolerances(saved_); }
    ScopedTolerances(const ScopedTolerances&) = delete;
    ScopedTolerances& operator=(const ScopedTolerances&) = delete;

private:
    KernelTolerances saved_;
};

}  // namespace vornik
