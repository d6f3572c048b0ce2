/*
 * Rebuilds a labels operation's chains from the polylines of its label's container.
 */
#include "toolpath/label_chains.h"

#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "model/label.h"
#include "model/primitives.h"

namespace vornik {

void SetLabelChains(TOpManagerField& op) {
    op.Chains.DeleteAll();
    // The tabs are dropped even when no chains follow.
    op.Params->Tabs.Tabs.clear();
    const TEtichetta* label = op.Params->Labels.get();
    if (!label || !label->Container) return;
    // The ids start afresh on each call.
    TGestioneID ids;
    label->Container->Objects.ForEach([&](const TGraphicObject& object) {
        const auto* polyline = dynamic_cast<const TPolyline2D*>(&object);
        // Anything that is not a polyline, or has fewer than two points, gives no chain.
        if (!polyline || polyline->ControlPoints.Count() < 2) return;
        TCatena chain;
        for (const TPoint2D& p : polyline->ControlPoints.Points())
            chain.AddVertex(TAVertice(PlanePoint(p), TPlanePoint{}));
        // A two-point chain stays open even when its ends coincide.
        chain.Closed = chain.Count() > 2 && IsSamePlanePoint(chain.Vertices.front().Point,
                                                             chain.Vertices.back().Point, ChainTol());
        chain.Id = ids.NextId();
        op.Chains.Chains.push_back(std::move(chain));
    });
}

}  // namespace vornik
