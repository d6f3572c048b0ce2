#pragma once
// The main window's side of the CAD program: the program bound to the drawing
// view (mouse messages of the viewer go to it first), the drawing commands of
// the create tool bar, zoom window and pan, Done and Cancel, Escape and Enter,
// the recent-command bar, the prompt in the status bar and the coordinates.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "drafting/prog.h"

class QAction;
class QMainWindow;
class QToolBar;
class QWidget;

namespace vornik {

class TPZScene;
class TPZ_01Cmp2D;
class TUndoRedo;
class TLanguage;
class TAppConfig;
class TSceneViewPort;

class TCadCommands : public QObject {
    Q_OBJECT
public:
    TCadCommands(QMainWindow& window, TPZScene& scene, TPZ_01Cmp2D& drawing, TUndoRedo& undo,
                 const TLanguage& language, TAppConfig& config);
    ~TCadCommands() override;

    TPZ_00Prog& Prog() { return prog_; }

    // The recent-command bar: an item with the same tag moves to the front,
    // at most 10 items, newest first.
    void RecentCommandAdd(int tag, const QString& hint, std::function<void()> handler);
    // The tags of the bar, newest first.
    std::vector<int> RecentTags() const;
    // Runs the newest command of the bar, if any.
    void RipetiUltimaOp();
    // Escape: cancel and halt. Enter: Done while busy, else repeat the last command.
    void EscapePressed();
    void EnterPressed();

    // The drawing commands of the create tool bar.
    void CmdPoint();
    void CmdLine();
    void CmdRectangle();
    void CmdCircle();
    void CmdArc();
    void CmdPolyline();
    void CmdSpline();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets UsaSnap, registers the command and launches its first state.
    void Start(int tag, const char* hintKey, TCADStateClass state, std::unique_ptr<TPZ_00CADPrgParam> param,
               void (TCadCommands::*self)());
    void Connect(const char* action, std::function<void()> handler);
    void UpdateBusyControls();

    QMainWindow& window_;
    TPZScene& scene_;
    QPointer<QWidget> viewer_;  // the view's window, gone before this object
    const TLanguage& language_;
    TAppConfig& config_;
    std::unique_ptr<TSceneViewPort> port_;
    TPZ_00Prog prog_;
    struct Recent {
        int tag;
        QAction* action;
        std::function<void()> handler;
    };
    std::vector<Recent> recent_;
    bool registeredCommand_ = false;
    bool afterCommandPrompt_ = false;
    bool restoreOrto_ = false;
};

}  // namespace vornik
