#pragma once
// What the machining commands show in the drawing view: the chains of the
// operation being defined (in the chain container, with an arrow of fixed
// screen size at the start, or at the end when the direction is reversed,
// and a side mark for the compensation), the tab markers (a point, a circle
// of the tab width and the word "tab", in the marker container) and the
// toolpaths of the operations whose path is shown (drawn after the drawing
// on every rebuild of the view, as the simulation draws them).
#include <QObject>
#include <string>

#include "machining/chains.h"
#include "machining/op_params.h"
#include "toolpath/operations.h"

namespace vornik {

struct TSession;
class TDisplayContainer;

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

    // The toolpaths of the operations whose PathShown is set, drawn into the
    // view's drawing container (the view's rebuild hook calls this).
    void DrawShownToolpaths();
    // The estimated machining time of an operation: "754" and the time.
    std::string TimeText(const TOpManagerField& op) const;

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
};

}  // namespace vornik
