#pragma once
// The main window's side of the CAD program: the program bound to the drawing
// view (mouse messages of the viewer go to it first), the drawing commands of
// the create tool bar with their split buttons, move node and distance, zoom
// window and pan, Done, Cancel and Coordinate, Escape and Enter, the
// recent-command bar, the snap menus, ortho, the grid dialog, the prompt in
// the status bar and the coordinates.
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "drafting/prog.h"
#include "drafting/tasks.h"

class QAction;
class QMenu;
class QPushButton;
class QTableWidget;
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
class TObject2D;
class TGraphicObject;
class TInfoEdit;
class TfrmCoord;
class TfrmGrid;
class TSetGrid;

class TCadCommands : public QObject {
    Q_OBJECT
public:
    // `infoGrid` and `infoApply`: the window's entity info grid and its Apply button.
    TCadCommands(QMainWindow& window, TPZScene& scene, TPZ_01Cmp2D& drawing, TUndoRedo& undo,
                 const TLanguage& language, TAppConfig& config, QTableWidget& infoGrid,
                 QPushButton& infoApply);
    ~TCadCommands() override;

    TPZ_00Prog& Prog() { return prog_; }

    // The recent-command bar: an item with the same tag moves to the front,
    // at most 10 items, newest first. `icon` names the command's image.
    void RecentCommandAdd(int tag, const QString& icon, const QString& hint, std::function<void()> handler);
    // The tags of the bar, newest first.
    std::vector<int> RecentTags() const;
    // Runs the newest command of the bar, if any.
    void RipetiUltimaOp();
    // Escape: cancel and halt. Enter: Done while busy, else repeat the last command.
    void EscapePressed();
    void EnterPressed();

    // The drawing commands of the create tool bar.
    void CmdPoint();
    void CmdPointGrid();
    void CmdBoltCircle();
    void CmdLine();
    void CmdLinePolar();
    void CmdRectangle();
    void CmdCircle();
    void CmdCircleCtDia();
    void CmdCircle3Pt();
    void CmdArc();
    void CmdArcPolar();
    void CmdArc3Pt();
    void CmdEllipse();
    void CmdEllipseOpen();
    void CmdPolyline();
    void CmdSpline();
    // The construction commands: perpendicular line, tangent of two circles,
    // tangent at an angle, circle touching an object.
    void CmdLinePerpendicular();
    void CmdLineTangentTwo();
    void CmdLineTangentAngle();
    void CmdCircleTouching();
    // The tangent of an arc or circle from a clicked point.
    void CmdLineTangentPoint();
    // The circle of the fillet radius touching two picked objects.
    void CmdCircleTouchingTwo();
    // The modify commands: trim, break, divide, join, extend and fillet pick
    // one or two objects; explode, delete, simplify and the transforms take
    // a selection by picks (ended by Enter) or by a window, as the
    // window-select toggle says; delete small works on the whole drawing.
    void CmdTrim();
    void CmdBreak();
    void CmdDivide();
    void CmdJoin();
    void CmdExtend();
    void CmdFillet();
    void CmdExplode();
    void CmdDelete();
    void CmdSimplify();
    void CmdTranslate();
    void CmdRotate();
    void CmdScale();
    void CmdMirror();
    // Deletes every object smaller than the value page's size (one undo step)
    // and says how many went.
    void CmdDeleteSmall();
    // Move or copy to a layer: the objects picked (or taken by a window, as
    // the window-select toggle says) go to, or are copied onto,
    // Prog().Modify.TargetLayer.
    void CmdMoveToLayer();
    void CmdCopyToLayer();
    // Marks where every visible object starts and ends, and says how many.
    void CmdShowEndPoints();
    // Marks drawn straight on the view (end points, the points a break cut
    // at); they go when the next command starts.
    void ShowMarks(const std::vector<TPoint2D>& points);
    void ClearMarks();
    bool MarksShown() const { return marksShown_; }
    // Adds a command to the drop-down of the create tool bar's split button
    // `button` (named `name`, with the image `icon`); chosen, it becomes what
    // the button runs. The first command added is the button's default.
    // Null when the window has no such button.
    QAction* AddSplitCommand(const char* button, const char* name, const QString& caption, const char* icon,
                             std::function<void()> run);
    // A command of the drawing program ended (its sheet goes).
    std::function<void()> OnOperationEnded;
    // Status-bar texts of the commands' reports (explode, simplify, delete small).
    std::function<void(const QString&)> OnReport;
    // Export selection: the objects picked (or taken by a window, as the
    // window-select toggle says) go to OnExportSelection when the selection ends.
    void CmdExportSelection();
    std::function<void(const std::vector<std::int32_t>&)> OnExportSelection;
    // Move node and distance of the edit tool bar.
    void CmdMoveNode();
    void CmdDistance();
    // Select entity: the picked object's data in the info grid.
    void CmdSelectEntity();

    // The numbers the commands take from the info grid's value pages.
    struct TCommandValues {
        // Point grid.
        double GridSpacingAlong = 10, GridSpacingAcross = 10, GridPointsAlong = 5, GridRowsAcross = 5,
               GridAngle = 0;
        // Bolt circle.
        double BoltRadius = 50, BoltStartAngle = 0, BoltAngleStep = 45, BoltHoles = 8, BoltHoleDiameter = 0;
        // Polar line, circle by diameter, polar arc.
        double LineLength = 50, LineAngle = 45;
        double CircleDiameter = 50;
        double ArcDiameter = 50, ArcStartAngle = 45, ArcEndAngle = 270;
        // Tangent at an angle.
        double TangentLength = 50, TangentAngle = 45;
        // Extend, fillet (and the circle touching two objects), delete small entities, simplify polylines.
        double ExtendLength = 25, FilletRadius = 5, SmallEntitySize = 0.025, SimplifyTolerance = 0.01;
    };
    TCommandValues Values;
    // The value pages of the info grid.
    enum class TValuePageId {
        None,
        PointGrid,
        BoltCircle,
        PolarLine,
        CircleByDiameter,
        PolarArc,
        TangentLine,
        Fillet,
        CircleTwo,
        Extend,
        Simplify,
        SmallEntities
    };
    // The value page shown in the info grid.
    TValuePageId Page() const { return page_; }
    // The grid's object and live pages.
    TInfoEdit& Info() { return *info_; }
    // The status bar's snap drop-down.
    QMenu* SnapMenu() const { return snapMenu_; }
    // An object picked by select entity or move node, for the geometry tree.
    std::function<void(TGraphicObject&)> OnObjectPicked;

    // "Coordinate": opens the coordinate dialog with the cursor point; OK
    // makes the typed point a left click of the running task.
    void CoordinateEntry();
    TfrmCoord* CoordDialog() const { return coordDlg_; }
    // "Grid Settings": opens the grid dialog.
    void ShowGridDialog();
    TfrmGrid* GridDialog() const { return gridDlg_; }
    TSetGrid& SetGrid() { return *setGrid_; }
    // The snap button's image: the mode's offset, + 6 with grid snap on.
    int SnapImage() const;
    // Whether the window or the pick selection serves the selection commands.
    bool WinSelect() const { return winSelect_; }
    // Sets the window-select state and both of its toggles (a selection
    // started by another command says which kind it is).
    void SetWinSelect(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TSnapSwitch { Off, On, Keep };
    // One command as the window runs it; see the table in cad_commands.cpp.
    struct TCommand {
        int Tag = 0;                 // its number on the recent-command bar
        const char* Icon = nullptr;  // the image of the recent-command button
        const char* Hint = nullptr;  // language key of its hint or prompt
        TSnapSwitch Snap = TSnapSwitch::On;
        TValuePageId Values = TValuePageId::None;  // the numbers it takes from the info grid
        bool Live = false;                         // the drawn primitive's rows in the grid while it runs
        void (TCadCommands::*Run)() = nullptr;     // how the recent-command bar repeats it
    };
    // The command row of `run` (every command has one).
    static const TCommand& CommandOf(void (TCadCommands::*run)());
    struct TSubCommand {
        const char* name;
        const char* caption;
        const char* icon;
        void (TCadCommands::*run)();
    };
    // Shows the command's page, switches UsaSnap, registers the command and
    // launches its first state.
    void Start(const TCommand& command, TCADStateClass state, std::unique_ptr<TPZ_00CADPrgParam> param);
    // Positions a finished object (or a container to explode).
    void StartPositioned(const TCommand& command, std::unique_ptr<TObject2D> object, bool explode);
    // Selects objects by picks or by a window (the toggle's choice) and hands
    // their IDs to `done` when the selection ends (Enter or Done after picks).
    void StartSelection(const TCommand& command, std::function<void(const std::vector<std::int32_t>&)> done);
    // The same with `after` doing the work on the selection.
    void StartSelectionFor(const TCommand& command, TCADStateClass after,
                           std::function<void(TPZ_50SelectObjectsParam&)> onDone = nullptr);
    // The values the modify commands read, from the value pages.
    void SyncModifyValues();
    // Picks one object (or two) for `after`, the state that does the command's work.
    void StartPick(const TCommand& command, bool twoObjects, TCADStateClass after,
                   std::unique_ptr<TPZ_50SelectObjectsParam> param = nullptr);
    void Connect(const char* action, std::function<void()> handler);
    // A split tool button: its drop-down runs a sub-command and makes it the default.
    void MakeSplit(const char* button, std::initializer_list<TSubCommand> subs);
    QAction* AddCommandAction(QToolBar* bar, const char* name, const char* caption, const char* icon,
                              QAction* before);
    void BuildSnapControls();
    void SnapModeClicked(int mode, bool checked);
    void UpdateSnapImage();
    void ShowValuePage(TValuePageId page);
    void HideValuePage();
    // The live rows of the primitive being drawn, while a drawing command runs.
    void ShowLivePage();
    void UpdateBusyControls();

    QMainWindow& window_;
    TPZScene& scene_;
    bool marksShown_ = false;   // the marker container holds ShowMarks' marks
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
    // The split tool buttons: their drop-down and the command the button runs.
    struct TSplit {
        QMenu* Menu = nullptr;
        std::function<void()> Default;
    };
    std::map<QAction*, TSplit> splits_;
    std::unique_ptr<TSetGrid> setGrid_;
    TInfoEdit* info_ = nullptr;  // a child of this object
    QMenu* snapMenu_ = nullptr;
    bool livePage_ = false;  // the running command shows the drawn primitive's rows
    bool keepInfo_ = false;  // the ended command's page stays (select entity, distance)
    TfrmCoord* coordDlg_ = nullptr;
    TfrmGrid* gridDlg_ = nullptr;
    int snapOffset_ = 0;
    TValuePageId page_ = TValuePageId::None;
    bool fillingPage_ = false;
    bool restartingPage_ = false;
    bool winSelect_ = false;
    QAction* winSelButton_ = nullptr;  // the status bar's toggle
    QAction* winSelMenu_ = nullptr;    // its twin in the view's menu
    bool registeredCommand_ = false;
    bool afterCommandPrompt_ = false;
    bool restoreOrto_ = false;
};

}  // namespace vornik
