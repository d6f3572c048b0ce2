/*
 * Holds the single process-wide KernelTolerances that Tolerances reads and SetTolerances replaces.
 */
#include "geometry/tolerance.h"

namespace vornik {

namespace {
KernelTolerances g_tolerances;
}

const KernelTolerances& Tolerances() { return g_tolerances; }
void SetTolerances(const KernelTolerances& t) { g_tolerances = t; }

}  // namespace vornik
