#pragma once
// Lead-in and lead-out: a short straight line or quarter arc that moves the
// pierce off the contour, on the side the path was offset to.
#include "machining/curve.h"

namespace vornik {

struct TLeadSettings {
    std::int32_t CompSide = 0;  // 0 off: no leads; -1 outside, +1 inside
    bool ReverseAll = false;    // the chains' reverse switch puts the leads on the other side
    std::int32_t LeadInType = 0, LeadOutType = 0;  // 0 none, 1 straight, 2 quarter arc
    double LeadInLength = 0, LeadOutLength = 0;    // length, or the arc's radius
};

// Adds the lead-in before the path's start and the lead-out after its end.
// Lengths not above `systemTol` add nothing.
void AddLeads(TACurva& path, const TLeadSettings& leads, double systemTol);

// A closed path starts in the middle of its first segment.
void StartAtMid(TACurva& path);

}  // namespace vornik
