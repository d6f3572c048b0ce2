#pragma once
// TSession: the program's global objects, one of each, living as long as the
// main window. The window creates them in the start-up order (the
// configuration and the language file come from main; then the drawing
// component with its operation manager and undo recorder, the display, the display's binding and
// the geometry tree, the G-code writer and reader, the work container and
// the progress bar), and the session frees them in the reverse order.
#include <memory>
#include <string>

#include "config/app_config.h"
#include "config/language.h"
#include "model/drawing.h"
#include "toolpath/operations.h"

namespace vornik {

class TPZScene;
class TUndoRedo;
class TGeoTree;
class TScriveGCode;
class TLeggeGCode;
class TContainer2D;
class TUserBreak_ProgBar;
struct TRaster32;

// The scene as the drawing component's display: objects are drawn into it,
// and a repaint rebuilds it.
class TSceneDisplay final : public IDrawingDisplay {
public:
    explicit TSceneDisplay(TPZScene& scene) : scene_(scene) {}
    void DrawObject(TGraphicObject& object) override;
    void Repaint() override;

private:
    TPZScene& scene_;
};

class TSimulatore2D;

struct TSession {
    TSession(TAppConfig& config, TLanguage& language);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    TAppConfig& Config;
    TLanguage& Language;
    // In the order of creation; freed from the last to the first.
    std::unique_ptr<TPZ_01Cmp2D> Drawing;
    // The drawing's machining operations, bound to the drawing so that its
    // file keeps them (a drawing without a manager drops them on saving).
    std::unique_ptr<TOpManager> Operations;
    std::unique_ptr<TUndoRedo> Undo;
    TPZScene* Scene = nullptr;  // owned by its panel in the main window
    std::unique_ptr<TSceneDisplay> Display;
    std::unique_ptr<TGeoTree> GeoTree;
    std::unique_ptr<TScriveGCode> Writer;
    std::unique_ptr<TLeggeGCode> Reader;
    std::unique_ptr<TContainer2D> WorkContainer;
    std::unique_ptr<TUserBreak_ProgBar> Progress;
    // Loads the configuration's current post (key Pst) once and hands it to
    // the writer and the reader together, so the two always read the same
    // file. Runs begun before keep the post they hold.
    void LoadPost();
    // Gives the simulator the machine profile chosen for the current post
    // (or none: the plain estimate). A chosen profile that cannot be read
    // leaves the plain estimate and returns the reason, for the status line.
    std::string ApplyPostMachine(TSimulatore2D& sim) const;

    // The picture of the bitmap opened last (for the engraving and tracing commands).
    std::unique_ptr<TRaster32> KeptImage;
};

}  // namespace vornik
