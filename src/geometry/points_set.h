#pragma once
// Growable point arrays with a 16-bit count and a change notification. Every
// primitive keeps its points in one and sets OnChange to its own update, so
// its box follows every change of its points.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "geometry/point.h"

namespace vornik {

class TPointsSetBase {
public:
    virtual ~TPointsSetBase() = default;
    TPointsSetBase(const TPointsSetBase&) = delete;
    TPointsSetBase& operator=(const TPointsSetBase&) = delete;
    TPointsSetBase(TPointsSetBase&&) = default;
    TPointsSetBase& operator=(TPointsSetBase&&) = default;

    // Points in use and allocated slots; both at most kMaxPoints.
    std::uint16_t Count() const { return count_; }
    std::uint16_t Capacity() const { return capacity_; }

    // The largest number of points a set can hold (the count is 16-bit).
    static constexpr int kMaxPoints = 65535;

    bool GrowingEnabled = true;  // false: the set may not grow past its capacity
    bool DisableEvents = false;  // re-entrancy guard of the notification
    std::int32_t Tag = 0;
    std::function<void(TPointsSetBase&)> OnChange;

    // Calls OnChange unless DisableEvents is set or no handler is assigned.
    // DisableEvents is held for the call, so changes made by the handler
    // notify nobody, and is cleared again even when the handler throws.
    void Notify();

protected:
    TPointsSetBase() = default;
    std::uint16_t count_ = 0;
    std::uint16_t capacity_ = 0;
};

// The operations shared by the 2D and the 3D set. Index errors throw
// ECADOutOfBound with "<class>.<operation>: ..." and leave the set unchanged.
template <typename P>
class TPointsSetOf : public TPointsSetBase {
public:
    // Copy of the point at index; index outside 0..Count-1 throws "<class>.Get: Index out of bound".
    P Get(int index) const;
    // Stores without notifying, growing when allowed (to the larger of
    // index + 1 and 2 x Capacity + 1). Beyond the capacity with growing
    // disabled, or beyond the 16-bit limit, throws "<class>.Put: Vector out of bound".
    virtual void Put(int index, const P& p);
    // Put, then notify.
    void SetPoint(int index, const P& p);
    void Add(const P& p) { SetPoint(count_, p); }
    // Appends all points and notifies once. Throws "<class>.AddPoints: Vector
    // out of bound" when growing is disabled and the capacity is below the
    // highest index of `points`, or when the result would exceed kMaxPoints.
    void AddPoints(std::span<const P> points);
    // Removes the point, moving the later ones down; throws "<class>.Delete: Vector out of bound".
    void Delete(int index);
    // Inserts before index (appending is Add); throws "<class>.Insert: Vector out of bound".
    void Insert(int index, const P& p);
    // Count := 0; storage kept; no notification.
    void Clear() { count_ = 0; }
    // Copies source points first..last to the same indices, stopping silently
    // at the first index that cannot be read or stored; notifies once.
    void CopyFrom(const TPointsSetOf& source, int first, int last);
    // Reallocates to n slots (at most kMaxPoints) when the capacity is
    // smaller, keeping the points; new slots hold the origin with W = 1.
    void GrowTo(int n);

    // The points in use.
    std::span<const P> Points() const { return {points_.data(), count_}; }

protected:
    TPointsSetOf(int capacity, const char* className);
    [[noreturn]] void Fail(const char* operation, const char* what) const;

    std::vector<P> points_;  // size() == capacity_
    const char* className_;
};

class TPointsSet2D : public TPointsSetOf<TPoint2D> {
public:
    explicit TPointsSet2D(int capacity = 0) : TPointsSetOf(capacity, "TPointsSet2D") {}
    // Normalised box of all points made cartesian; the empty box for no points.
    TRect2D Extension() const;
};

class TPointsSet3D : public TPointsSetOf<TPoint3D> {
public:
    explicit TPointsSet3D(int capacity = 0) : TPointsSetOf(capacity, "TPointsSet3D") {}
    // Normalised box of all points made cartesian; all zero for no points.
    TRect3D Extension() const;
};

extern template class TPointsSetOf<TPoint2D>;
extern template class TPointsSetOf<TPoint3D>;

}  // namespace vornik
