#include "app/cad_commands.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <stdexcept>
#include <tuple>

#include "app/apply_language.h"
#include "app/coord_dialog.h"
#include "app/grid_dialog.h"
#include "app/info_edit.h"
#include "config/app_config.h"
#include "config/language.h"
#include "config/number_format.h"
#include "drafting/construct_tasks.h"
#include "drafting/modify_tasks.h"
#include "drafting/tasks.h"
#include "drafting/transform_tasks.h"
#include "drafting/view_port.h"
#include "geometry/plane.h"
#include "machining/chains.h"
#include "model/drawing.h"
#include "model/edit/edit.h"
#include "model/splines.h"
#include "model/undo.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

std::uint8_t ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return kButtonLeft;
        case Qt::RightButton:
            return kButtonRight;
        case Qt::MiddleButton:
            return kButtonMiddle;
        default:
            return kButtonNone;
    }
}

}  // namespace

// The drawing view as the CAD program sees it.
class TSceneViewPort final : public ICADViewPort {
public:
    explicit TSceneViewPort(TPZScene& scene) : scene_(scene) {}
    TPoint2D ScreenToWorld(int x, int y) const override {
        const TPoint3D p = scene_.ScreenToWorld(x, y);
        return Point2D(p.X, p.Y);
    }
    TScreenPoint WorldToScreen(const TPoint2D& p) const override {
        const TViewCamera::Pixel px = scene_.WorldToScreen(p);
        return {px.X, px.Y};
    }
    double PixelSize() const override { return scene_.PixelSize(); }
    void SetRubberBand(TGraphicObject* object) override {
        if (object) {
            scene_.SetRubberBand(object);
        } else if (scene_.RubberBand) {
            scene_.RubberBand = nullptr;
            scene_.OverlayFlags = static_cast<std::uint8_t>(scene_.OverlayFlags & ~TPZScene::kOverlayRubber);
            scene_.Repaint();
        }
    }
    void SetRubberPolyline(const std::array<TScreenPoint, 5>& points) override {
        for (std::size_t i = 0; i < points.size(); ++i)
            scene_.ApertureSquare[i] = QPoint(points[i].X, points[i].Y);
        scene_.ApertureShown = true;
        scene_.Repaint();
    }
    void HideRubberPolyline() override {
        scene_.HideAperture();
        scene_.Repaint();
    }
    void SetSelectionRect(TScreenPoint a, TScreenPoint b) override {
        scene_.SetBandCorner1(QPoint(a.X, a.Y));
        scene_.SetBandCorner2(QPoint(b.X, b.Y));
        scene_.OverlayFlags = static_cast<std::uint8_t>((scene_.OverlayFlags & ~TPZScene::kOverlayNone) |
                                                        TPZScene::kOverlayBand);
        scene_.Repaint();
    }
    void StopSelectionRect() override {
        scene_.OverlayFlags = static_cast<std::uint8_t>(scene_.OverlayFlags & ~TPZScene::kOverlayBand);
        scene_.Repaint();
    }
    void SetSelection(const std::vector<TGraphicObject*>& objects, bool withControlPoints) override {
        scene_.SelectionList = objects;
        scene_.ShowSelection(withControlPoints);
    }
    void ClearFeedback() override {
        scene_.RubberBand = nullptr;
        scene_.HideAperture();
        scene_.ClearOverlay();
    }
    void Repaint() override { scene_.Repaint(); }
    void ZoomToScreenRect(int x1, int y1, int x2, int y2) override {
        scene_.ZoomToScreenRect(x1, y1, x2, y2);
    }
    TPoint2D ViewCentre() const override { return Point2D(scene_.Camera.Target.X, scene_.Camera.Target.Y); }
    void SetViewCentre(const TPoint2D& p) override {
        scene_.Camera.Target.X = p.X;
        scene_.Camera.Target.Y = p.Y;
        scene_.Repaint();
    }
    void SetCursor(int cursor) override {
        if (QWidget* v = scene_.Viewer())
            v->setCursor(cursor == crPan ? Qt::ClosedHandCursor : Qt::CrossCursor);
    }

private:
    TPZScene& scene_;
};

namespace {

QIcon CommandIcon(const QString& name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

// The object-snap modes of the two menus: status bar, context menu, caption.
struct TSnapItem {
    int mode;
    const char* statusName;
    const char* menuName;
    const char* caption;
};
constexpr TSnapItem kSnapItems[] = {
    {kSnapEndPoint, "mnuSBEndpoint", "mnuEndPoint", "EndPoint"},
    {kSnapMidPoint, "mnuSBMidpoint", "mnuMidPoint", "MidPoint"},
    {kSnapCenter, "mnuSBCenter", "mnuCenter", "Center"},
    {kSnapPoint, "mnuSBPoint", "mnuPoint", "Point"},
    {kSnapAuto, "mnuSBAuto", "mnuAuto", "Auto"},
};

// The images of the snap button by offset: the mode's, then (+ 6) the same
// with grid snap on.
QIcon SnapIcon(int offset) {
    static const char* const names[] = {"snapnone",   "snapend",   "snapmid",
                                        "snapcenter", "snappoint", "snapauto"};
    const QIcon base = CommandIcon(QLatin1String(names[offset % 6]));
    if (offset < 6) return base;
    QPixmap pm = base.pixmap(16, 16);
    QPainter painter(&pm);
    painter.setPen(QPen(QColor(0x2a, 0x7a, 0xb8), 1.5));
    for (int x : {11, 14})
        for (int y : {11, 14}) painter.drawPoint(x, y);
    painter.end();
    return QIcon(pm);
}

// The value pages of the info grid: caption key, the rows' title keys with
// the values they edit, and the command an edit reruns.
using TValues = TCadCommands::TCommandValues;
struct TValueRow {
    const char* Title;
    double TValues::*Value;
};
struct TValuePage {
    TCadCommands::TValuePageId Id;
    const char* Caption;
    std::vector<TValueRow> Rows;
    void (TCadCommands::*Rerun)();
};
const std::vector<TValuePage>& ValuePages() {
    using P = TCadCommands::TValuePageId;
    static const std::vector<TValuePage> pages = {
        {P::PointGrid,
         "1110",
         {{"1111", &TValues::GridSpacingAlong},
          {"1112", &TValues::GridSpacingAcross},
          {"1113", &TValues::GridPointsAlong},
          {"1114", &TValues::GridRowsAcross},
          {"1115", &TValues::GridAngle}},
         &TCadCommands::CmdPointGrid},
        {P::BoltCircle,
         "1120",
         {{"1121", &TValues::BoltRadius},
          {"1122", &TValues::BoltStartAngle},
          {"1123", &TValues::BoltAngleStep},
          {"1124", &TValues::BoltHoles},
          {"1127", &TValues::BoltHoleDiameter}},
         &TCadCommands::CmdBoltCircle},
        {P::PolarLine,
         "1210",
         {{"1211", &TValues::LineLength}, {"1212", &TValues::LineAngle}},
         &TCadCommands::CmdLinePolar},
        {P::CircleByDiameter, "1420", {{"1421", &TValues::CircleDiameter}}, &TCadCommands::CmdCircleCtDia},
        {P::TangentLine,
         "1220",
         {{"1221", &TValues::TangentLength}, {"1222", &TValues::TangentAngle}},
         &TCadCommands::CmdLineTangentAngle},
        {P::Fillet, "1640", {{"1641", &TValues::FilletRadius}}, &TCadCommands::CmdFillet},
        // The fillet's radius: the circle lies where the fillet would.
        {P::CircleTwo,
         "strCircleTan2",
         {{"1641", &TValues::FilletRadius}},
         &TCadCommands::CmdCircleTouchingTwo},
        {P::Extend, "1650", {{"1651", &TValues::ExtendLength}}, &TCadCommands::CmdExtend},
        {P::Simplify, "1660", {{"1661", &TValues::SimplifyTolerance}}, &TCadCommands::CmdSimplify},
        {P::SmallEntities, "1670", {{"1671", &TValues::SmallEntitySize}}, &TCadCommands::CmdDeleteSmall},
        {P::PolarArc,
         "1520",
         {{"1521", &TValues::ArcDiameter},
          {"1522", &TValues::ArcStartAngle},
          {"1523", &TValues::ArcEndAngle}},
         &TCadCommands::CmdArcPolar},
    };
    return pages;
}

const TValuePage* FindValuePage(TCadCommands::TValuePageId page) {
    for (const TValuePage& p : ValuePages())
        if (p.Id == page) return &p;
    return nullptr;
}

template <typename T, typename... A>
std::unique_ptr<TPZ_00CADPrgParam> Sized(A&&... a) {
    return std::make_unique<TPZ_40DrawSizedPrimitiveParam>(std::make_unique<T>(-1, std::forward<A>(a)...));
}

constexpr TPoint2D kOrigin{0, 0};

}  // namespace

TCadCommands::TCadCommands(QMainWindow& window, TPZScene& scene, TPZ_01Cmp2D& drawing, TUndoRedo& undo,
                           const TLanguage& language, TAppConfig& config, QTableWidget& infoGrid,
                           QPushButton& infoApply)
    : QObject(&window),
      window_(window),
      scene_(scene),
      language_(language),
      config_(config),
      port_(std::make_unique<TSceneViewPort>(scene)),
      setGrid_(std::make_unique<TSetGrid>()) {
    prog_.Language = &language;
    prog_.Drawing = &drawing;
    prog_.UndoRedo = &undo;
    // The grid and its Apply button are the main window's; the pages are ours.
    info_ = new TInfoEdit(infoGrid, infoApply, language, config, drawing, undo, this);
    undo.OnBeforeUndo = [this] { HideValuePage(); };
    prog_.CurvePrecision = static_cast<std::uint16_t>(config.MaxCurveSeg);
    if (config.SnapX > 0) prog_.XSnap = config.SnapX;
    if (config.SnapY > 0) prog_.YSnap = config.SnapY;
    prog_.SetViewPort(port_.get());
    viewer_ = scene.Viewer();
    scene.Viewer()->installEventFilter(this);
    scene.Viewer()->setMouseTracking(true);
    scene.Viewer()->setCursor(Qt::CrossCursor);

    // Lengths scale with the unit: an inch drawing starts with a twentieth.
    if (!config.Unit)
        for (double TCommandValues::*length :
             {&TCommandValues::GridSpacingAlong, &TCommandValues::GridSpacingAcross,
              &TCommandValues::BoltRadius, &TCommandValues::LineLength, &TCommandValues::CircleDiameter,
              &TCommandValues::ArcDiameter, &TCommandValues::ExtendLength, &TCommandValues::FilletRadius,
              &TCommandValues::SmallEntitySize, &TCommandValues::SimplifyTolerance})
            Values.*length *= 0.05;

    // The snapped cursor point in the status bar.
    scene.OnMouseMove = nullptr;
    prog_.OnCursorMoved = [this](const TPoint2D& p) {
        if (auto* l = window_.findChild<QLabel*>("lblCoordinate"))
            l->setText(QStringLiteral("X: ") + Q(config_.FormatNumber(p.X)) + QStringLiteral(" Y: ") +
                       Q(config_.FormatNumber(p.Y)));
    };
    prog_.OnDescriptionChanged = [this](TPZ_00CADProg& p) {
        auto* l = window_.findChild<QLabel*>("StatusBarMess");
        if (!l) return;
        if (afterCommandPrompt_) {
            afterCommandPrompt_ = false;
            l->setText(Q(language_.StringText("486")));
        } else {
            l->setText(Q(p.Description));
        }
    };
    prog_.OnStartOperation = [this](TPZ_00CADProg&, TCADStateClass, TPZ_00CADPrgParam*) { ClearMarks(); };
    prog_.Modify.OnBreakMarks = [this](const std::vector<TPoint2D>& marks) { ShowMarks(marks); };
    prog_.OnEndOperation = [this](TPZ_00CADProg& p, TCADStateClass, TPZ_00CADPrgParam*) {
        if (restoreOrto_) {
            p.UseOrto = true;
            restoreOrto_ = false;
        }
        // Select entity and distance leave their result in the grid.
        if (!keepInfo_) HideValuePage();
        keepInfo_ = false;
        livePage_ = false;
        p.UsaSnap = false;
        if (registeredCommand_) {
            afterCommandPrompt_ = true;
            registeredCommand_ = false;
        }
        if (OnOperationEnded) OnOperationEnded();
    };
    prog_.OnIdle = [this](TPZ_00CADProg&) { UpdateBusyControls(); };
    prog_.OnEnterState = [this](TPZ_00CADProg&, TPZ_00State&) { UpdateBusyControls(); };
    connect(&scene, &TPZScene::ViewChanged, this, [this] { prog_.ViewInvalidated(); });

    MakeSplit("sbtPoint", {{"mnuSubPoint", "Point", "point", &TCadCommands::CmdPoint},
                           {"mnuPointGrid", "Point grid", "pointgrid", &TCadCommands::CmdPointGrid},
                           {"mnuBoltCircle", "Bolt circle", "boltcircle", &TCadCommands::CmdBoltCircle}});
    MakeSplit("sbtLine", {{"mnuSubLine", "Line", "line", &TCadCommands::CmdLine},
                          {"mnuLinePolar", "Polar line", "linepolar", &TCadCommands::CmdLinePolar}});
    Connect("sbtRect", [this] { CmdRectangle(); });
    MakeSplit("sbtCircle",
              {{"mnuCircleCtPt", "Circle", "circle", &TCadCommands::CmdCircle},
               {"mnuCircleCtDia", "Circle by diameter", "circledia", &TCadCommands::CmdCircleCtDia},
               {"mnuCircle3Pt", "Circle by three points", "circle3pt", &TCadCommands::CmdCircle3Pt}});
    MakeSplit("sbtArc", {{"mnuArcCtPtSaEa", "Arc", "arc", &TCadCommands::CmdArc},
                         {"mnuArcPolar", "Polar arc", "arcpolar", &TCadCommands::CmdArcPolar},
                         {"mnuArc3Pt", "Arc by three points", "arc3pt", &TCadCommands::CmdArc3Pt}});
    MakeSplit("sbtEllipse",
              {{"mnuEllipseClose", "Ellipse", "ellipse", &TCadCommands::CmdEllipse},
               {"mnuEllipseOpen", "Elliptic arc", "ellipseopen", &TCadCommands::CmdEllipseOpen}});
    MakeSplit(
        "sbtConstruct",
        {{"mnuLinePerp", "Perpendicular line", "lineperp", &TCadCommands::CmdLinePerpendicular},
         {"mnuLineTan2", "Line tangent to two circles", "linetan2", &TCadCommands::CmdLineTangentTwo},
         {"mnuLineTanAngle", "Tangent at an angle", "linetanangle", &TCadCommands::CmdLineTangentAngle},
         {"mnuLineTanPt", "Tangent from a point", "linetanpt", &TCadCommands::CmdLineTangentPoint},
         {"mnuCircleTan1", "Circle touching an object", "circletan1", &TCadCommands::CmdCircleTouching},
         {"mnuCircleTan2", "Circle touching two objects", "circletan2",
          &TCadCommands::CmdCircleTouchingTwo}});
    Connect("sbtPolyline", [this] { CmdPolyline(); });
    Connect("sbtSpline", [this] { CmdSpline(); });
    if (auto* edit = window_.findChild<QToolBar*>("tbrEdit")) {
        AddCommandAction(edit, "sbtMoveNode", "Move node", "movenode", nullptr);
        AddCommandAction(edit, "sbtDistance", "Distance", "distance", nullptr);
        AddCommandAction(edit, "sbtSelEntity", "Object data", "objinfo", nullptr);
    }
    Connect("sbtMoveNode", [this] { CmdMoveNode(); });
    Connect("sbtDistance", [this] { CmdDistance(); });
    Connect("sbtSelEntity", [this] { CmdSelectEntity(); });

    Connect("sbtZoomWin", [this] { prog_.InterruptOperation(TPZ_20PrgZoomArea::StaticClass()); });
    Connect("mnuZoomWin", [this] { prog_.InterruptOperation(TPZ_20PrgZoomArea::StaticClass()); });
    Connect("sbtPan", [this] { prog_.InterruptOperation(TPZ_21RealTimePan::StaticClass()); });
    Connect("mnuPan", [this] { prog_.InterruptOperation(TPZ_21RealTimePan::StaticClass()); });
    Connect("sbtDone", [this] { prog_.PostUserEvent(ucDone); });
    Connect("mnuDone", [this] { prog_.PostUserEvent(ucDone); });
    Connect("sbtCancel", [this] { prog_.PostUserEvent(ucCancel); });
    Connect("mnuCancel", [this] { prog_.PostUserEvent(ucCancel); });
    BuildSnapControls();
    Connect("sbtCoord", [this] { CoordinateEntry(); });
    Connect("mnuCoord", [this] { CoordinateEntry(); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), &window_);
    connect(esc, &QShortcut::activated, this, [this] { EscapePressed(); });
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), &window_);
        connect(enter, &QShortcut::activated, this, [this] { EnterPressed(); });
    }
    if (auto* grid = window_.findChild<QTableWidget*>("SGInfoEdit"))
        connect(grid, &QTableWidget::cellChanged, this, [this, grid](int row, int column) {
            const TValuePage* page = FindValuePage(page_);
            if (fillingPage_ || column != 1 || !page || row >= static_cast<int>(page->Rows.size())) return;
            // A comma is taken as the decimal point; text that is no number changes nothing.
            const std::optional<double> v =
                ParseDouble(grid->item(row, 1)->text().replace(',', '.').trimmed().toStdString());
            if (!v) return;
            Values.*(page->Rows[static_cast<std::size_t>(row)].Value) = *v;
            // The command starts again with the new value, on the same page.
            restartingPage_ = true;
            (this->*page->Rerun)();
            restartingPage_ = false;
        });
    UpdateBusyControls();
}

// ---- the command table ----

// Every command of the drawing tool bars, one row each.
const TCadCommands::TCommand& TCadCommands::CommandOf(void (TCadCommands::*run)()) {
    using S = TSnapSwitch;
    using P = TValuePageId;
    // clang-format off
    static const TCommand commands[] = {
        {.Tag = 101, .Icon = "point", .Hint = "242", .Live = true, .Run = &TCadCommands::CmdPoint},
        {.Tag = 102, .Icon = "pointgrid", .Hint = "248", .Values = P::PointGrid, .Run = &TCadCommands::CmdPointGrid},
        {.Tag = 103, .Icon = "boltcircle", .Hint = "249", .Values = P::BoltCircle, .Run = &TCadCommands::CmdBoltCircle},
        {.Tag = 201, .Icon = "line", .Hint = "241", .Live = true, .Run = &TCadCommands::CmdLine},
        {.Tag = 202, .Icon = "linepolar", .Hint = "243", .Values = P::PolarLine, .Run = &TCadCommands::CmdLinePolar},
        {.Tag = 301, .Icon = "rect", .Hint = "sbtRectangle", .Live = true, .Run = &TCadCommands::CmdRectangle},
        {.Tag = 401, .Icon = "circle", .Hint = "200", .Live = true, .Run = &TCadCommands::CmdCircle},
        {.Tag = 402, .Icon = "circledia", .Hint = "201", .Values = P::CircleByDiameter, .Run = &TCadCommands::CmdCircleCtDia},
        {.Tag = 403, .Icon = "circle3pt", .Hint = "260", .Live = true, .Run = &TCadCommands::CmdCircle3Pt},
        {.Tag = 404, .Icon = "arc", .Hint = "202", .Live = true, .Run = &TCadCommands::CmdArc},
        {.Tag = 405, .Icon = "arcpolar", .Hint = "203", .Values = P::PolarArc, .Run = &TCadCommands::CmdArcPolar},
        {.Tag = 406, .Icon = "arc3pt", .Hint = "261", .Live = true, .Run = &TCadCommands::CmdArc3Pt},
        {.Tag = 409, .Icon = "ellipse", .Hint = "204", .Live = true, .Run = &TCadCommands::CmdEllipse},
        {.Tag = 410, .Icon = "ellipseopen", .Hint = "205", .Live = true, .Run = &TCadCommands::CmdEllipseOpen},
        {.Tag = 501, .Icon = "polyline", .Hint = "sbtPoly", .Live = true, .Run = &TCadCommands::CmdPolyline},
        {.Tag = 601, .Icon = "spline", .Hint = "sbtSpline", .Live = true, .Run = &TCadCommands::CmdSpline},
        {.Tag = 203, .Icon = "lineperp", .Hint = "mnuLinePerp", .Run = &TCadCommands::CmdLinePerpendicular},
        {.Tag = 204, .Icon = "linetan2", .Hint = "mnuLineTan2", .Snap = S::Off, .Run = &TCadCommands::CmdLineTangentTwo},
        {.Tag = 205, .Icon = "linetanangle", .Hint = "mnuLineTanAngle", .Snap = S::Off, .Values = P::TangentLine, .Run = &TCadCommands::CmdLineTangentAngle},
        {.Tag = 206, .Icon = "linetanpt", .Hint = "mnuLineTanPt", .Snap = S::Off, .Run = &TCadCommands::CmdLineTangentPoint},
        {.Tag = 407, .Icon = "circletan1", .Hint = "mnuCircleTan1", .Run = &TCadCommands::CmdCircleTouching},
        {.Tag = 408, .Icon = "circletan2", .Hint = "mnuCircleTan2", .Snap = S::Off, .Values = P::CircleTwo, .Run = &TCadCommands::CmdCircleTouchingTwo},
        {.Tag = 1101, .Icon = "delete", .Hint = "sbtDelete", .Snap = S::Off, .Run = &TCadCommands::CmdDelete},
        {.Tag = 1103, .Icon = "delsmall", .Hint = "mnuDelSmall", .Snap = S::Off, .Values = P::SmallEntities, .Run = &TCadCommands::CmdDeleteSmall},
        {.Tag = 1201, .Icon = "fillet", .Hint = "sbtFillet", .Snap = S::Off, .Values = P::Fillet, .Run = &TCadCommands::CmdFillet},
        {.Tag = 1202, .Icon = "trim", .Hint = "sbtTrim", .Snap = S::Off, .Run = &TCadCommands::CmdTrim},
        {.Tag = 1203, .Icon = "break", .Hint = "sbtBreak", .Snap = S::Off, .Run = &TCadCommands::CmdBreak},
        {.Tag = 1204, .Icon = "divide", .Hint = "sbtDivide", .Snap = S::Off, .Run = &TCadCommands::CmdDivide},
        {.Tag = 1205, .Icon = "join", .Hint = "sbtJoin", .Snap = S::Off, .Run = &TCadCommands::CmdJoin},
        {.Tag = 1206, .Icon = "extend", .Hint = "sbtExtend", .Snap = S::Off, .Values = P::Extend, .Run = &TCadCommands::CmdExtend},
        {.Tag = 1207, .Icon = "explode", .Hint = "sbtExplode", .Snap = S::Off, .Run = &TCadCommands::CmdExplode},
        {.Tag = 1210, .Icon = "simplify", .Hint = "sbtSimplify", .Snap = S::Off, .Values = P::Simplify, .Run = &TCadCommands::CmdSimplify},
        {.Tag = 1301, .Icon = "translate", .Hint = "sbtTranslate", .Snap = S::Off, .Run = &TCadCommands::CmdTranslate},
        {.Tag = 1302, .Icon = "rotate", .Hint = "sbtRotate", .Snap = S::Off, .Run = &TCadCommands::CmdRotate},
        {.Tag = 1303, .Icon = "mirror", .Hint = "sbtMirror", .Snap = S::Off, .Run = &TCadCommands::CmdMirror},
        {.Tag = 1304, .Icon = "scale", .Hint = "sbtScale", .Snap = S::Off, .Run = &TCadCommands::CmdScale},
        {.Tag = 1010, .Icon = "save", .Hint = "mnuExportSel", .Snap = S::Off, .Run = &TCadCommands::CmdExportSelection},
        {.Tag = 1209, .Icon = "layermove", .Hint = "210", .Snap = S::Off, .Run = &TCadCommands::CmdMoveToLayer},
        {.Tag = 1209, .Icon = "layermove", .Hint = "210", .Snap = S::Off, .Run = &TCadCommands::CmdCopyToLayer},
        {.Tag = 1208, .Icon = "movenode", .Hint = "212", .Snap = S::Off, .Run = &TCadCommands::CmdMoveNode},
        {.Tag = 1402, .Icon = "distance", .Hint = "250", .Live = true, .Run = &TCadCommands::CmdDistance},
        {.Tag = 1404, .Icon = "objinfo", .Hint = "232", .Snap = S::Off, .Run = &TCadCommands::CmdSelectEntity},
    };
    // clang-format on
    for (const TCommand& c : commands)
        if (c.Run == run) return c;
    throw std::logic_error("a command without a row in the command table");
}

// ---- the commands ----

void TCadCommands::CmdPoint() {
    Start(CommandOf(&TCadCommands::CmdPoint), TPZ_40DrawSizedPrimitive::StaticClass(),
          Sized<TPunto2D>(kOrigin));
}

void TCadCommands::CmdPointGrid() {
    StartPositioned(CommandOf(&TCadCommands::CmdPointGrid),
                    MakePointGrid(Values.GridSpacingAlong, Values.GridSpacingAcross, Values.GridPointsAlong,
                                  Values.GridRowsAcross, Values.GridAngle),
                    true);
}

void TCadCommands::CmdBoltCircle() {
    StartPositioned(CommandOf(&TCadCommands::CmdBoltCircle),
                    MakeBoltCircle(Values.BoltRadius, Values.BoltStartAngle, Values.BoltAngleStep,
                                   Values.BoltHoles, Values.BoltHoleDiameter),
                    true);
}

void TCadCommands::CmdLine() {
    Start(CommandOf(&TCadCommands::CmdLine), TPZ_40DrawSizedPrimitive::StaticClass(),
          Sized<TLine2D>(kOrigin, kOrigin));
}

void TCadCommands::CmdLinePolar() {
    const TPoint2D end = PolarPoint(kOrigin, Values.LineLength, DegToRad(Values.LineAngle));
    StartPositioned(CommandOf(&TCadCommands::CmdLinePolar), std::make_unique<TLine2D>(-1, kOrigin, end),
                    false);
}

void TCadCommands::CmdRectangle() {
    // A rectangle goes corner to corner: ortho would flatten it.
    const bool orto = prog_.UseOrto;
    Start(CommandOf(&TCadCommands::CmdRectangle), TPZ_40DrawSizedPrimitive::StaticClass(),
          Sized<TFrame2D>(kOrigin, kOrigin));
    if (orto && prog_.Busy()) {
        prog_.UseOrto = false;
        restoreOrto_ = true;
    }
}

void TCadCommands::CmdCircle() {
    Start(CommandOf(&TCadCommands::CmdCircle), TPZ_40DrawSizedPrimitive::StaticClass(),
          Sized<TCerchio2D>(kOrigin, kOrigin));
}

void TCadCommands::CmdCircleCtDia() {
    StartPositioned(CommandOf(&TCadCommands::CmdCircleCtDia),
                    std::make_unique<TCerchio2D>(-1, kOrigin, Point2D(Values.CircleDiameter / 2, 0)), false);
}

void TCadCommands::CmdCircle3Pt() {
    Start(CommandOf(&TCadCommands::CmdCircle3Pt), TPZ_40DrawArco3Pt::StaticClass(),
          std::make_unique<TPZ_40DrawArcoPrimitiveParam>(std::make_unique<TArco2D>(-1), false));
}

void TCadCommands::CmdArc() {
    Start(CommandOf(&TCadCommands::CmdArc), TPZ_40DrawArcoPrimitive::StaticClass(),
          std::make_unique<TPZ_40DrawArcoPrimitiveParam>(
              std::make_unique<TArco2D>(-1, kOrigin, kOrigin, 0, 0)));
}

void TCadCommands::CmdArcPolar() {
    const double r = Values.ArcDiameter / 2;
    StartPositioned(CommandOf(&TCadCommands::CmdArcPolar),
                    std::make_unique<TArco2D>(-1, kOrigin, Point2D(r, 0), DegToRad(Values.ArcStartAngle),
                                              DegToRad(Values.ArcEndAngle)),
                    false);
}

void TCadCommands::CmdArc3Pt() {
    Start(CommandOf(&TCadCommands::CmdArc3Pt), TPZ_40DrawArco3Pt::StaticClass(),
          std::make_unique<TPZ_40DrawArcoPrimitiveParam>(std::make_unique<TArco2D>(-1), true));
}

void TCadCommands::CmdEllipse() {
    Start(CommandOf(&TCadCommands::CmdEllipse), TPZ_40DrawSizedPrimitive::StaticClass(),
          Sized<TEllipse2D>(kOrigin, kOrigin));
}

void TCadCommands::CmdEllipseOpen() {
    Start(CommandOf(&TCadCommands::CmdEllipseOpen), TPZ_40DrawEOPrimitive::StaticClass(),
          std::make_unique<TPZ_40DrawEOPrimitiveParam>(
              std::make_unique<TEllipseOpen2D>(-1, kOrigin, kOrigin, 0, 0)));
}

void TCadCommands::CmdPolyline() {
    Start(CommandOf(&TCadCommands::CmdPolyline), TPZ_40DrawUnSizedPrimitive::StaticClass(),
          std::make_unique<TPZ_40DrawUnSizedPrimitiveParam>(std::make_unique<TPolyline2D>(-1)));
}

void TCadCommands::CmdSpline() {
    Start(CommandOf(&TCadCommands::CmdSpline), TPZ_40DrawUnSizedPrimitive::StaticClass(),
          std::make_unique<TPZ_40DrawUnSizedPrimitiveParam>(std::make_unique<TBSpline2D>(-1)));
}

void TCadCommands::CmdLinePerpendicular() {
    StartPick(CommandOf(&TCadCommands::CmdLinePerpendicular), false, TLineaPerpend::StaticClass());
}

void TCadCommands::CmdLineTangentTwo() {
    StartPick(CommandOf(&TCadCommands::CmdLineTangentTwo), true, TMyLineaTan2A::StaticClass());
}

void TCadCommands::CmdLineTangentAngle() {
    auto p = std::make_unique<TPZ_50TangentAngleParam>();
    p->Length = Values.TangentLength;
    p->Angle = Values.TangentAngle;
    StartPick(CommandOf(&TCadCommands::CmdLineTangentAngle), false, TMyLineaTanAngle::StaticClass(),
              std::move(p));
}

void TCadCommands::CmdLineTangentPoint() {
    StartPick(CommandOf(&TCadCommands::CmdLineTangentPoint), false, TLineaTanPunto::StaticClass());
}

void TCadCommands::CmdCircleTouching() {
    StartPick(CommandOf(&TCadCommands::CmdCircleTouching), false, TMyArcoTan1::StaticClass());
}

void TCadCommands::CmdCircleTouchingTwo() {
    SyncModifyValues();
    StartPick(CommandOf(&TCadCommands::CmdCircleTouchingTwo), true, TMyArcoTan2::StaticClass());
}

void TCadCommands::CmdExportSelection() {
    StartSelection(CommandOf(&TCadCommands::CmdExportSelection),
                   [this](const std::vector<std::int32_t>& ids) {
                       if (OnExportSelection) OnExportSelection(ids);
                   });
}

void TCadCommands::StartSelection(const TCommand& command,
                                  std::function<void(const std::vector<std::int32_t>&)> done) {
    StartSelectionFor(command, TPZ_50SelectionDone::StaticClass(),
                      [done = std::move(done)](TPZ_50SelectObjectsParam& sel) {
                          std::vector<std::int32_t> ids;
                          for (TGraphicObject* o : sel.Selected()) ids.push_back(o->ID);
                          done(ids);
                      });
}

void TCadCommands::SyncModifyValues() {
    TModifySettings& m = prog_.Modify;
    m.FilletRadius = Values.FilletRadius;
    m.ExtendLength = Values.ExtendLength;
    m.SimplifyTolerance = Values.SimplifyTolerance;
}

void TCadCommands::CmdTrim() {
    StartPick(CommandOf(&TCadCommands::CmdTrim), true, TPZ2D_Trim::StaticClass());
}
void TCadCommands::CmdBreak() {
    StartPick(CommandOf(&TCadCommands::CmdBreak), true, TPZ2D_Break::StaticClass());
}
void TCadCommands::CmdDivide() {
    StartPick(CommandOf(&TCadCommands::CmdDivide), false, TPZ2D_Divide::StaticClass());
}
void TCadCommands::CmdJoin() {
    StartPick(CommandOf(&TCadCommands::CmdJoin), true, TPZ2D_Join::StaticClass());
}
void TCadCommands::CmdExtend() {
    SyncModifyValues();
    StartPick(CommandOf(&TCadCommands::CmdExtend), false, TPZ2D_Extend::StaticClass());
}
void TCadCommands::CmdFillet() {
    SyncModifyValues();
    StartPick(CommandOf(&TCadCommands::CmdFillet), true, TPZ2D_Fillet::StaticClass());
}
void TCadCommands::CmdExplode() {
    StartSelectionFor(CommandOf(&TCadCommands::CmdExplode), TPZ2D_Esplode::StaticClass());
}
void TCadCommands::CmdDelete() {
    StartSelectionFor(CommandOf(&TCadCommands::CmdDelete), TMyCancella::StaticClass());
}
void TCadCommands::CmdSimplify() {
    SyncModifyValues();
    StartSelectionFor(CommandOf(&TCadCommands::CmdSimplify), TMyRiducePoly::StaticClass());
}
void TCadCommands::CmdMoveToLayer() {
    StartSelectionFor(CommandOf(&TCadCommands::CmdMoveToLayer), TPZ2d_MuoveInLayer::StaticClass());
}
void TCadCommands::CmdCopyToLayer() {
    StartSelectionFor(CommandOf(&TCadCommands::CmdCopyToLayer), TPZ2d_CopiaInLayer::StaticClass());
}

void TCadCommands::CmdShowEndPoints() {
    const TPZ_01Cmp2D& drawing = *prog_.Drawing;
    std::vector<TPoint2D> ends;
    int objects = 0;
    drawing.Objects.ForEach([&](const TGraphicObject& o) {
        const auto* object = dynamic_cast<const TObject2D*>(&o);
        if (!object || !object->Visible || !object->Enabled || !drawing.Layers[object->Layer].Visible) return;
        const auto link = MakeChainLink(*object);
        if (!link) return;
        ++objects;
        ends.push_back(link->StartPoint);
        if (!IsSamePoint2D(link->StartPoint, link->EndPoint)) ends.push_back(link->EndPoint);
    });
    ShowMarks(ends);
    if (OnReport) OnReport(Q(language_.StringText("231")).arg(objects));
}

void TCadCommands::ShowMarks(const std::vector<TPoint2D>& points) {
    ClearMarks();
    if (points.empty()) return;
    const TShapeStyle yellow{ColorFromWin(0x0000FFFF), 1};
    for (const TPoint2D& p : points) scene_.MarkerContainer.Point(TPoint3D(p.X, p.Y, 0), yellow, 7);
    marksShown_ = true;
    scene_.Repaint();
}

void TCadCommands::ClearMarks() {
    if (!marksShown_) return;
    marksShown_ = false;
    scene_.ClearContainer(scene_.MarkerContainer);
    scene_.Repaint();
}

void TCadCommands::CmdTranslate() {
    StartSelectionFor(CommandOf(&TCadCommands::CmdTranslate), TPZ_81TraslaSelectedObjects::StaticClass());
}
void TCadCommands::CmdRotate() {
    StartSelectionFor(CommandOf(&TCadCommands::CmdRotate), TPZ_82RuotaSelectedObjects::StaticClass());
}
void TCadCommands::CmdScale() {
    StartSelectionFor(CommandOf(&TCadCommands::CmdScale), TPZ_84ScalaSelectedObjects::StaticClass());
}
void TCadCommands::CmdMirror() {
    StartSelectionFor(CommandOf(&TCadCommands::CmdMirror), TPZ_83SpecchiaSelectedObjects::StaticClass());
}

void TCadCommands::CmdDeleteSmall() {
    // The page shows the size; the objects go at once, as one undo step.
    ShowValuePage(TValuePageId::SmallEntities);
    const int n = DeleteSmallObjects({*prog_.Drawing, prog_.UndoRedo}, Values.SmallEntitySize);
    scene_.Rebuild(false);
    if (OnReport) OnReport(QString::number(n) + " " + Q(language_.StringText("411")));
}

void TCadCommands::StartSelectionFor(const TCommand& command, TCADStateClass after,
                                     std::function<void(TPZ_50SelectObjectsParam&)> onDone) {
    std::unique_ptr<TPZ_50SelectObjectsParam> p;
    if (winSelect_)
        p = std::make_unique<TPZ_51WinSelectObjectsParam>();
    else
        p = std::make_unique<TPZ_50SelectObjectsParam>();
    p->AfterState = after;
    p->OnDone = std::move(onDone);
    p->OnSelected = [this](TPZ_50SelectObjectsParam&, TGraphicObject* o, bool added, int) {
        if (o && added && OnObjectPicked) OnObjectPicked(*o);
    };
    const bool window = winSelect_;
    Start(command, window ? TPZ_51WinSelectObjects::StaticClass() : TPZ_50SelectObjects::StaticClass(),
          std::move(p));
}

void TCadCommands::StartPick(const TCommand& command, bool twoObjects, TCADStateClass after,
                             std::unique_ptr<TPZ_50SelectObjectsParam> param) {
    if (!param) param = std::make_unique<TPZ_50SelectObjectsParam>();
    param->AfterState = after;
    param->OnSelected = [this](TPZ_50SelectObjectsParam&, TGraphicObject* o, bool added, int) {
        if (o && added && OnObjectPicked) OnObjectPicked(*o);
    };
    Start(command, twoObjects ? TPZ_50Seleziona2Ogg::StaticClass() : TPZ_50Seleziona1Ogg::StaticClass(),
          std::move(param));
}

void TCadCommands::CmdMoveNode() {
    auto p = std::make_unique<TPZ_50SelectObjectsParam>(5);
    p->AfterState = TPZ_60EditSelectedPrimitive::StaticClass();
    p->OnSelected = [this](TPZ_50SelectObjectsParam&, TGraphicObject* o, bool added, int) {
        if (o && added && OnObjectPicked) OnObjectPicked(*o);
    };
    Start(CommandOf(&TCadCommands::CmdMoveNode), TPZ_50Seleziona1Ogg::StaticClass(), std::move(p));
}

void TCadCommands::CmdDistance() {
    auto p = std::make_unique<TPZ_70Sel2PuntiParam>();
    p->OnMeasure = [this](const TPoint2D& a, const TPoint2D& b) {
        info_->ShowLive(TwoPointsPage("2200", a, b));
        keepInfo_ = true;
    };
    Start(CommandOf(&TCadCommands::CmdDistance), TPZ_70Sel2Punti::StaticClass(), std::move(p));
}

void TCadCommands::CmdSelectEntity() {
    auto p = std::make_unique<TPZ_50SelectObjectsParam>(5);
    p->OnSelected = [this](TPZ_50SelectObjectsParam&, TGraphicObject* o, bool added, int) {
        if (!o || !added) return;
        scene_.SelectionList.clear();
        scene_.ShowSelectionOnly();
        info_->ShowObject(*o);
        keepInfo_ = info_->Showing();
        if (OnObjectPicked) OnObjectPicked(*o);
    };
    Start(CommandOf(&TCadCommands::CmdSelectEntity), TPZ_50Seleziona1Ogg::StaticClass(), std::move(p));
}

void TCadCommands::ShowLivePage() {
    if (!prog_.Busy() || !livePage_ || page_ != TValuePageId::None) return;
    TPZ_00State* state = prog_.CurrentState();
    TPZ_00CADPrgParam* param = state ? state->Param : nullptr;
    const TPrimitive2D* drawn = nullptr;
    if (auto* u = dynamic_cast<TPZ_40DrawUnSizedPrimitiveParam*>(param))
        drawn = u->Primitive.get();
    else if (auto* a = dynamic_cast<TPZ_40DrawArcoPrimitiveParam*>(param))
        drawn = a->Primitive.get();
    else if (auto* e = dynamic_cast<TPZ_40DrawEOPrimitiveParam*>(param))
        drawn = e->Primitive.get();
    if (drawn) info_->ShowLive(LivePage(*drawn));
}

void TCadCommands::StartPositioned(const TCommand& command, std::unique_ptr<TObject2D> object, bool explode) {
    auto p = std::make_unique<TPZ_40PositionObjectParam>(std::move(object));
    if (explode) p->AfterState = TPZ_40ExplodeContainer::StaticClass();
    Start(command, TPZ_40PositionObject::StaticClass(), std::move(p));
}

void TCadCommands::Start(const TCommand& command, TCADStateClass state,
                         std::unique_ptr<TPZ_00CADPrgParam> param) {
    if (prog_.Suspended()) return;
    info_->Hide();
    ShowValuePage(command.Values);
    keepInfo_ = false;
    livePage_ = command.Live;
    // The hint of a tool button, or a message text.
    QString hint = Q(language_.StringText(command.Hint));
    if (hint.isEmpty()) hint = Q(language_.MainHintText(command.Hint));
    auto self = command.Run;
    RecentCommandAdd(command.Tag, QLatin1String(command.Icon), hint, [this, self] { (this->*self)(); });
    prog_.CancelOperation();
    if (command.Snap != TSnapSwitch::Keep) prog_.UsaSnap = command.Snap == TSnapSwitch::On;
    registeredCommand_ = true;
    prog_.LaunchOperation(state, std::move(param));
}

// ---- tool bar ----

void TCadCommands::Connect(const char* action, std::function<void()> handler) {
    if (auto* a = window_.findChild<QAction*>(action)) {
        // The tool bar waits with its drawing commands until they are served here.
        if (QLatin1String(action).startsWith(QLatin1String("sbt"))) a->setEnabled(true);
        connect(a, &QAction::triggered, this, [handler] { handler(); });
    }
}

QAction* TCadCommands::AddCommandAction(QToolBar* bar, const char* name, const char* caption,
                                        const char* icon, QAction* before) {
    auto* a = new QAction(QString::fromLatin1(caption), &window_);
    a->setObjectName(QString::fromLatin1(name));
    if (icon) a->setIcon(CommandIcon(QLatin1String(icon)));
    if (bar) {
        bar->insertAction(before, a);
        // Widgets found by name in tests and language files are the buttons.
        if (QWidget* w = bar->widgetForAction(a); w && bar->objectName() == QLatin1String("tbrStatusTools"))
            w->setObjectName(QString::fromLatin1(name));
    }
    return a;
}

void TCadCommands::MakeSplit(const char* button, std::initializer_list<TSubCommand> subs) {
    for (const TSubCommand& sub : subs) {
        auto run = sub.run;
        AddSplitCommand(button, sub.name, QString::fromLatin1(sub.caption), sub.icon,
                        [this, run] { (this->*run)(); });
    }
}

QAction* TCadCommands::AddSplitCommand(const char* button, const char* name, const QString& caption,
                                       const char* icon, std::function<void()> run) {
    auto* b = window_.findChild<QAction*>(button);
    if (!b) return nullptr;
    auto& split = splits_[b];
    if (!split.Menu) {
        // The first command makes the button a split button, and its default.
        split.Menu = new QMenu(&window_);
        split.Menu->setObjectName(QString::fromLatin1(button) + QStringLiteral("Menu"));
        split.Default = run;
        b->setData(QString::fromLatin1(name));
        b->setEnabled(true);
        connect(b, &QAction::triggered, this, [this, b] {
            if (auto& d = splits_[b].Default) d();
        });
        if (auto* bar = window_.findChild<QToolBar*>("tbrCreate"))
            if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(b))) {
                tool->setMenu(split.Menu);
                tool->setPopupMode(QToolButton::MenuButtonPopup);
            }
    }
    QAction* a = split.Menu->addAction(CommandIcon(QLatin1String(icon)), caption);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, a, b, run = std::move(run)] {
        // The chosen sub-command becomes the button's default.
        splits_[b].Default = run;
        b->setText(a->text());
        b->setIcon(a->icon());
        b->setToolTip(a->toolTip());
        b->setData(a->objectName());
        run();
    });
    return a;
}

// ---- snap, grid, ortho, window selection, coordinate ----

void TCadCommands::BuildSnapControls() {
    auto* tools = window_.findChild<QToolBar*>("tbrStatusTools");
    auto* popup = window_.findChild<QMenu*>("PopupDestro");
    QAction* ortho = window_.findChild<QAction*>("sbtUseOrtho");
    QAction* cancel = window_.findChild<QAction*>("sbtCancel");
    // The status bar's snap button and its drop-down.
    QAction* snap = AddCommandAction(tools, "sbtSnap", "Snap", nullptr, ortho);
    auto* snapMenu = snapMenu_ = new QMenu(&window_);
    snapMenu->setObjectName("mnuSnap");
    snapMenu->setTitle("Snap");  // as a submenu of the menu bar's Tools
    QAction* title = snapMenu->addAction("Snap to:");
    title->setObjectName("mnuSBSnapTo");
    title->setEnabled(false);
    auto* statusGroup = new QActionGroup(snapMenu);
    statusGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QMenu* modes = popup ? popup : nullptr;
    QAction* pan = window_.findChild<QAction*>("mnuPan");
    auto* menuGroup = new QActionGroup(&window_);
    menuGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    if (popup) {
        QAction* coord = new QAction("Coordinate", &window_);
        coord->setObjectName("mnuCoord");
        popup->insertAction(pan, coord);
        popup->insertSeparator(pan);
    }
    for (const TSnapItem& item : kSnapItems) {
        QAction* s = snapMenu->addAction(QString::fromLatin1(item.caption));
        s->setObjectName(QString::fromLatin1(item.statusName));
        s->setCheckable(true);
        statusGroup->addAction(s);
        auto* m = new QAction(QString::fromLatin1(item.caption), &window_);
        m->setObjectName(QString::fromLatin1(item.menuName));
        m->setCheckable(true);
        menuGroup->addAction(m);
        if (modes) modes->insertAction(pan, m);
        const int mode = item.mode;
        connect(s, &QAction::triggered, this, [this, mode, m](bool on) {
            m->setChecked(on);
            SnapModeClicked(mode, on);
        });
        connect(m, &QAction::triggered, this, [this, mode, s](bool on) {
            s->setChecked(on);
            SnapModeClicked(mode, on);
        });
    }
    snapMenu->addSeparator();
    QAction* sbGrid = snapMenu->addAction("Grid");
    sbGrid->setObjectName("mnuSBSnap2Grid");
    sbGrid->setCheckable(true);
    QAction* gridSet = snapMenu->addAction("Grid Settings");
    gridSet->setObjectName("mnuSBGridSet");
    auto* menuGrid = new QAction("Grid", &window_);
    menuGrid->setObjectName("mnuSnap2Grid");
    menuGrid->setCheckable(true);
    if (popup) {
        popup->insertAction(pan, menuGrid);
        popup->insertSeparator(pan);
    }
    if (auto* button = qobject_cast<QToolButton*>(tools ? tools->widgetForAction(snap) : nullptr)) {
        button->setMenu(snapMenu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    for (QAction* g : {sbGrid, menuGrid})
        connect(g, &QAction::triggered, this, [this](bool on) {
            if (setGrid_->Ready) setGrid_->Apply(on);
        });
    setGrid_->Current = prog_.Snap2Grid;
    setGrid_->OnApply = [this, sbGrid, menuGrid](bool on) {
        prog_.Snap2Grid = on;
        if (gridDlg_) gridDlg_->ShowSnapState(on);
        sbGrid->setChecked(on);
        menuGrid->setChecked(on);
        UpdateSnapImage();
    };
    connect(gridSet, &QAction::triggered, this, [this] { ShowGridDialog(); });

    // Coordinate, beside Cancel and Done.
    AddCommandAction(tools, "sbtCoord", "Coordinate", "coord", cancel);

    // Ortho and window selection, each a status-bar toggle and a context-menu twin.
    auto twins = [this, popup](const char* statusName, const char* menuName, const char* caption,
                               std::function<void(bool)> apply) -> std::pair<QAction*, QAction*> {
        QAction* s = window_.findChild<QAction*>(statusName);
        auto* m = new QAction(QString::fromLatin1(caption), &window_);
        m->setObjectName(QString::fromLatin1(menuName));
        m->setCheckable(true);
        if (popup) popup->addAction(m);
        if (!s) return {s, m};
        s->setEnabled(true);
        connect(s, &QAction::triggered, this, [m, apply](bool on) {
            m->setChecked(on);
            apply(on);
        });
        connect(m, &QAction::triggered, this, [s, apply](bool on) {
            s->setChecked(on);
            apply(on);
        });
        return {s, m};
    };
    if (popup) popup->addSeparator();
    std::tie(winSelButton_, winSelMenu_) =
        twins("sbtWinSel", "mnuWinSelect", "Window select", [this](bool on) { winSelect_ = on; });
    twins("sbtUseOrtho", "mnuOrtho", "Ortho", [this](bool on) { prog_.UseOrto = on; });
    UpdateSnapImage();
}

void TCadCommands::SetWinSelect(bool on) {
    winSelect_ = on;
    for (QAction* a : {winSelButton_, winSelMenu_})
        if (a) a->setChecked(on);
}

void TCadCommands::SnapModeClicked(int mode, bool checked) {
    snapOffset_ = checked ? SnapModeImageOffset(mode) : 0;
    prog_.SnapMode = checked ? mode : kSnapNone;
    UpdateSnapImage();
}

int TCadCommands::SnapImage() const {
    return snapOffset_ + (prog_.Snap2Grid ? 6 : 0);
}

void TCadCommands::UpdateSnapImage() {
    if (auto* snap = window_.findChild<QAction*>("sbtSnap")) {
        snap->setIcon(SnapIcon(SnapImage()));
        snap->setProperty("imageIndex", SnapImage());
    }
}

void TCadCommands::CoordinateEntry() {
    if (!coordDlg_) {
        coordDlg_ = new TfrmCoord(&window_);
        connect(coordDlg_, &QDialog::accepted, this, [this] {
            const std::optional<TPoint2D> p = coordDlg_->Point();
            if (!p || !prog_.Busy()) return;
            // The typed point is a left click, through the same snaps.
            prog_.SetCursorPoint(*p);
            prog_.PostCADEvent(cevMouseDown, kButtonLeft, 0, 0);
        });
    }
    // Applied at every showing, so the dialog follows a change of language.
    ApplyLanguage({coordDlg_}, language_, [](const QString&) {});
    const TPoint2D c = prog_.CursorPoint;
    coordDlg_->SetPoint(Q(config_.FormatNumber(c.X)), Q(config_.FormatNumber(c.Y)));
    coordDlg_->open();
}

void TCadCommands::ShowGridDialog() {
    if (!gridDlg_) {
        gridDlg_ = new TfrmGrid(&window_, scene_, prog_, config_, *setGrid_);
        connect(gridDlg_, &QDialog::finished, this, [this] {
            if (auto* l = window_.findChild<QLabel*>("StatusBarMess")) l->clear();
        });
    }
    ApplyLanguage({gridDlg_}, language_, [](const QString&) {});
    gridDlg_->Load();
    if (auto* l = window_.findChild<QLabel*>("StatusBarMess")) l->setText(gridDlg_->windowTitle());
    gridDlg_->open();
}

// ---- the command pages ----

void TCadCommands::ShowValuePage(TValuePageId page) {
    auto* grid = window_.findChild<QTableWidget*>("SGInfoEdit");
    const TValuePage* p = FindValuePage(page);
    if (!grid || !p) {
        HideValuePage();
        return;
    }
    // Showing the same page again keeps what was typed.
    if (page == page_) return;
    info_->Hide();
    page_ = page;
    fillingPage_ = true;
    grid->setColumnCount(2);
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->setRowCount(static_cast<int>(p->Rows.size()));
    grid->setHorizontalHeaderLabels({Q(language_.StringText(p->Caption)), Q(language_.StringText("1005"))});
    for (int i = 0; i < grid->rowCount(); ++i) {
        const TValueRow& row = p->Rows[static_cast<std::size_t>(i)];
        auto* title = new QTableWidgetItem(Q(language_.StringText(row.Title)));
        title->setFlags(title->flags() & ~Qt::ItemIsEditable);
        grid->setItem(i, 0, title);
        grid->setItem(i, 1, new QTableWidgetItem(Q(config_.FormatNumber(Values.*row.Value))));
    }
    fillingPage_ = false;
    grid->show();
}

void TCadCommands::HideValuePage() {
    if (restartingPage_) return;
    page_ = TValuePageId::None;
    info_->Hide();
}

// ---- recent commands and keys ----

void TCadCommands::RecentCommandAdd(int tag, const QString& icon, const QString& hint,
                                    std::function<void()> handler) {
    auto* bar = window_.findChild<QToolBar*>("tbrRecentCmd");
    for (auto it = recent_.begin(); it != recent_.end(); ++it)
        if (it->tag == tag) {
            delete it->action;
            recent_.erase(it);
            break;
        }
    if (recent_.size() > 9) {
        delete recent_.back().action;
        recent_.pop_back();
    }
    auto* a =
        new QAction(hint.isEmpty() ? QString::number(tag) : hint, bar ? static_cast<QObject*>(bar) : this);
    a->setObjectName(QStringLiteral("recentCmd%1").arg(tag));
    a->setToolTip(hint);
    if (!icon.isEmpty()) a->setIcon(CommandIcon(icon));
    connect(a, &QAction::triggered, this, [handler] { handler(); });
    if (bar) bar->insertAction(recent_.empty() ? nullptr : recent_.front().action, a);
    recent_.insert(recent_.begin(), Recent{tag, a, std::move(handler)});
}

std::vector<int> TCadCommands::RecentTags() const {
    std::vector<int> tags;
    for (const Recent& r : recent_) tags.push_back(r.tag);
    return tags;
}

void TCadCommands::RipetiUltimaOp() {
    if (recent_.empty()) return;
    std::function<void()> h = recent_.front().handler;
    h();
}

void TCadCommands::EscapePressed() {
    prog_.PostUserEvent(ucCancel);
    prog_.HaltOperation();
}

void TCadCommands::EnterPressed() {
    if (prog_.Busy())
        prog_.PostUserEvent(ucDone);
    else
        RipetiUltimaOp();
}

void TCadCommands::UpdateBusyControls() {
    const bool busy = prog_.Busy();
    for (const char* name : {"sbtDone", "sbtCancel", "sbtCoord", "mnuDone", "mnuCancel", "mnuCoord"})
        if (auto* a = window_.findChild<QAction*>(name)) a->setEnabled(busy);
    const bool viewOp = prog_.Suspended() || prog_.CurrentOperation == TPZ_20PrgZoomArea::StaticClass() ||
                        prog_.CurrentOperation == TPZ_21RealTimePan::StaticClass();
    for (const char* name : {"mnuZoomWin", "mnuZoomIn", "mnuZoomOut", "mnuAutozoom", "mnuPan"})
        if (auto* a = window_.findChild<QAction*>(name)) a->setEnabled(!viewOp);
}

bool TCadCommands::eventFilter(QObject* watched, QEvent* event) {
    if (!viewer_ || watched != viewer_.data()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            prog_.ViewMouseMove(p.x(), p.y(), ShiftOf(e->modifiers(), e->buttons()));
            // After the task has moved its rubber band to the cursor.
            ShowLivePage();
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            // Shift, Ctrl and Alt drags navigate the view, not the task.
            if (!(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
                prog_.ViewMouseDown(ButtonOf(e->button()), p.x(), p.y(),
                                    ShiftOf(e->modifiers(), e->buttons()));
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            if (!(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
                prog_.ViewMouseUp(ButtonOf(e->button()), p.x(), p.y(), ShiftOf(e->modifiers(), e->buttons()));
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            prog_.ViewDoubleClick(ButtonOf(e->button()), p.x(), p.y(), ShiftOf(e->modifiers(), e->buttons()));
            return false;
        }
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            prog_.ViewKeyDown(static_cast<std::uint16_t>(e->key()), ShiftOf(e->modifiers(), {}));
            break;
        }
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            prog_.ViewKeyUp(static_cast<std::uint16_t>(e->key()), ShiftOf(e->modifiers(), {}));
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

TCadCommands::~TCadCommands() = default;

}  // namespace vornik
