/*
 * Stores a growable array of homogeneous 2D or 3D points whose count and capacity are 16-bit and
 * capped at kMaxPoints. Bad indexes raise ECADOutOfBound with the class and operation names in the
 * message. Put is the shared writer: SetPoint, AddPoints, Delete, Insert and CopyFrom all write
 * through it and then call Notify once, so the OnChange handler runs once per operation, not once
 * per point. GrowTo only enlarges the array and fills new slots with default points.
 * GrowingEnabled decides whether Put may grow past capacity. Extension builds bounding boxes from
 * the cartesian forms of the stored points.
 */
#include "geometry/points_set.h"

#include <algorithm>
#include <string>

#include "geometry/box.h"
#include "geometry/exceptions.h"

namespace vornik {

void TPointsSetBase::Notify() {
    if (DisableEvents || !OnChange) return;
    // Changes that the handler itself makes call Notify again. The flag makes those calls return
    // at once instead of recursing.
    DisableEvents = true;
    try {
        OnChange(*this);
    } catch (...) {
        // Clears the flag before rethrowing, so later changes still notify after a handler has
        // thrown.
        DisableEvents = false;
        throw;
    }
    DisableEvents = false;
}

template <typename P>
TPointsSetOf<P>::TPointsSetOf(int capacity, const char* className) : className_(className) {
    GrowTo(capacity);
}

template <typename P>
void TPointsSetOf<P>::Fail(const char* operation, const char* what) const {
    throw ECADOutOfBound(std::string(className_) + "." + operation + ": " + what);
}

template <typename P>
void TPointsSetOf<P>::GrowTo(int n) {
    // Never shrinks. New slots are default points, with W = 1.
    n = std::min(n, kMaxPoints);
    if (capacity_ >= n) return;
    points_.resize(static_cast<std::size_t>(n), P());
    capacity_ = static_cast<std::uint16_t>(n);
}

template <typename P>
P TPointsSetOf<P>::Get(int index) const {
    if (index < 0 || index >= count_) Fail("Get", "Index out of bound");
    return points_[static_cast<std::size_t>(index)];
}

template <typename P>
void TPointsSetOf<P>::Put(int index, const P& p) {
    // The count is 16-bit, so the highest storable index is kMaxPoints - 1.
    if (index < 0 || index >= kMaxPoints) Fail("Put", "Vector out of bound");
    if (index >= capacity_) {
        if (!GrowingEnabled) Fail("Put", "Vector out of bound");
        // Roughly doubles to keep repeated appends cheap. Example: capacity 4 and index 4 give
        // GrowTo(max(5, 9)) = 9.
        GrowTo(std::max(index + 1, 2 * capacity_ + 1));
    }
    points_[static_cast<std::size_t>(index)] = p;
    // Writing past the count extends it to index + 1. Slots skipped over keep whatever they held.
    if (index >= count_) count_ = static_cast<std::uint16_t>(index + 1);
}

template <typename P>
void TPointsSetOf<P>::SetPoint(int index, const P& p) {
    Put(index, p);
    Notify();
}

template <typename P>
void TPointsSetOf<P>::AddPoints(std::span<const P> points) {
    const int high = static_cast<int>(points.size()) - 1;
    if (!GrowingEnabled && capacity_ < high) Fail("AddPoints", "Vector out of bound");
    if (points.size() > static_cast<std::size_t>(kMaxPoints - count_))
        Fail("AddPoints", "Vector out of bound");
    // Grows once for the whole batch, so the Puts below do not each trigger doubling. GrowTo still
    // clamps to kMaxPoints.
    GrowTo(high + capacity_ + 1);
    // Each Put raises count_, so writing at count_ appends in order.
    for (const P& p : points) Put(count_, p);
    Notify();
}

template <typename P>
void TPointsSetOf<P>::Delete(int index) {
    if (index < 0 || index >= count_) Fail("Delete", "Vector out of bound");
    // Shifts the tail left by one. The old last slot stays in storage beyond the new count.
    for (int i = index; i + 1 < count_; ++i) Put(i, points_[static_cast<std::size_t>(i + 1)]);
    --count_;
    Notify();
}

template <typename P>
void TPointsSetOf<P>::Insert(int index, const P& p) {
    if (index < 0 || index >= count_) Fail("Insert", "Vector out of bound");
    // Appending first grows the count by one and makes room for the shift. Example: [a,b,c] with x
    // inserted at 1 becomes [a,b,c,x], then [a,b,b,c], then [a,x,b,c].
    Put(count_, p);
    for (int i = count_ - 1; i > index; --i) Put(i, points_[static_cast<std::size_t>(i - 1)]);
    Put(index, p);
    Notify();
}

template <typename P>
void TPointsSetOf<P>::CopyFrom(const TPointsSetOf& source, int first, int last) {
    GrowTo(last + 1);
    for (int i = first; i <= last; ++i) {
        try {
            Put(i, source.Get(i));
        } catch (const ECADOutOfBound&) {
            break;
        }
    }
    Notify();
}

// Explicit instantiation puts the template member bodies in this file, so callers of both point
// types can link against them.
template class TPointsSetOf<TPoint2D>;
template class TPointsSetOf<TPoint3D>;

TRect2D TPointsSet2D::Extension() const {
    if (count_ == 0) return kEmptyRect2D;
    // Seeding with the first point gives min and max real starting values. The loop visits that
    // point again without effect.
    TPoint2D first = CartesianPoint2D(points_[0]);
    TRect2D r{first, first};
    for (const TPoint2D& raw : Points()) {
        TPoint2D p = CartesianPoint2D(raw);
        r.FirstEdge.X = std::min(r.FirstEdge.X, p.X);
        r.FirstEdge.Y = std::min(r.FirstEdge.Y, p.Y);
        r.SecondEdge.X = std::max(r.SecondEdge.X, p.X);
        r.SecondEdge.Y = std::max(r.SecondEdge.Y, p.Y);
    }
    return r;
}

TRect3D TPointsSet3D::Extension() const {
    // An empty 3D set gives the all-zero box.
    if (count_ == 0) return TRect3D{};
    TPoint3D first = CartesianPoint3D(points_[0]);
    TRect3D r{first, first};
    for (const TPoint3D& raw : Points()) {
        TPoint3D p = CartesianPoint3D(raw);
        r.FirstEdge.X = std::min(r.FirstEdge.X, p.X);
        r.FirstEdge.Y = std::min(r.FirstEdge.Y, p.Y);
        r.FirstEdge.Z = std::min(r.FirstEdge.Z, p.Z);
        r.SecondEdge.X = std::max(r.SecondEdge.X, p.X);
        r.SecondEdge.Y = std::max(r.SecondEdge.Y, p.Y);
        r.SecondEdge.Z = std::max(r.SecondEdge.Z, p.Z);
    }
    return r;
}

}  // namespace vornik
