#pragma once
// What the machining commands show in the drawing view: the chains of the
// operation being defined (in the chain container, with an arrow of fixed
// screen size at the start, or at the end when the direction is reversed,
// and a side mark for the compensation), the tab markers (a point, a circle
// of the tab width and the word "tab", in the marker container) and the
// toolpaths of the operations whose path is shown (in the toolpath
// container: rapid moves, feed moves and arcs in the simulation's colours).
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "machining/chains.h"
#include "machining/op_params.h"
#include "toolpath/operations.h"
#include "view/display_objects.h"

namespace vornik {

struct TSession;

// How toolpaths are drawn: the styles of rapid moves, feed moves and arcs,
// and the chord tolerance of arcs (drawing units).
struct TToolpathLook {
    TShapeStyle Rapid, Feed, Arc;
    double ChordTol = 0.01;
    static TToolpathLook From(const TAppConfig& config);
};

// The toolpath of an operation as the view shows it: a rapid move from each
// path's end to the next path's start, straight feed moves, arcs in straight
// pieces, engraving runs as lines and engraving dots as points. Plain data
// work: a worker thread may build it.
void EmitToolpath(const TNcList& toolpath, const TToolpathLook& look, TDisplayContainer& out);

class TMachiningDisplay final : public QObject {
public:
    explicit TMachiningDisplay(TSession& session);
    ~TMachiningDisplay() override;

    // Shows `chains` (not owned; kept until ClearChains) with chain
    // `highlight` in the highlight colour; `compSide` adds the side marks.
    void ShowChains(const TListaCatene& chains, std::int32_t compSide, int highlight = -1);
    void ClearChains();
    // The tab markers of `tabs` (not owned; kept until ClearTabs) and the
    // pending tab's that follows the cursor while placing.
    void ShowTabs(const TListaTab& tabs, const TDatiTab* pending = nullptr);
    void ClearTabs();

    // Draws the toolpaths of the operations whose PathShown is set into the
    // view's toolpath container. Each operation's drawing is kept until its
    // toolpath changes.
    void ShowToolpaths();
    // The drawing of `op`'s toolpath, made elsewhere (by the worker that
    // calculated it); ShowToolpaths uses it while the toolpath is unchanged.
    void SetToolpathDisplay(const TOpManagerField& op, std::shared_ptr<const TDisplayContainer> display);

    // Counts of what was drawn last, for tests.
    int ChainArrows() const { return arrows_; }
    int TabMarkers() const { return markers_; }

private:
    void DrawChains();
    void DrawTabs();

    TSession& session_;
    const TListaCatene* chains_ = nullptr;
    std::int32_t compSide_ = 0;
    int highlight_ = -1;
    const TListaTab* tabs_ = nullptr;
    bool hasPending_ = false;
    TDatiTab pending_;
    int arrows_ = 0, markers_ = 0;
    // The drawn toolpaths, by operation and the toolpath they were drawn from.
    struct TDrawnToolpath {
        const TOpManagerField* Op = nullptr;
        const void* Data = nullptr;
        std::size_t Curves = 0;
        std::shared_ptr<const TDisplayContainer> Display;
    };
    std::vector<TDrawnToolpath> drawn_;
};

}  // namespace vornik
