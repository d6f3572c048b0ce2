#include "app/cad_commands.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolBar>
#include <QWidget>

#include "config/app_config.h"
#include "config/language.h"
#include "drafting/tasks.h"
#include "drafting/view_port.h"
#include "model/drawing.h"
#include "model/splines.h"
#include "model/undo.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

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

TCadCommands::TCadCommands(QMainWindow& window, TPZScene& scene, TPZ_01Cmp2D& drawing, TUndoRedo& undo,
                           const TLanguage& language, TAppConfig& config)
    : QObject(&window),
      window_(window),
      scene_(scene),
      language_(language),
      config_(config),
      port_(std::make_unique<TSceneViewPort>(scene)) {
    prog_.Language = &language;
    prog_.Drawing = &drawing;
    prog_.UndoRedo = &undo;
    prog_.CurvePrecision = static_cast<std::uint16_t>(config.MaxCurveSeg);
    prog_.SetViewPort(port_.get());
    viewer_ = scene.Viewer();
    scene.Viewer()->installEventFilter(this);
    scene.Viewer()->setMouseTracking(true);
    scene.Viewer()->setCursor(Qt::CrossCursor);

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
    prog_.OnEndOperation = [this](TPZ_00CADProg& p, TCADStateClass, TPZ_00CADPrgParam*) {
        if (restoreOrto_) {
            p.UseOrto = true;
            restoreOrto_ = false;
        }
        p.UsaSnap = false;
        if (registeredCommand_) {
            afterCommandPrompt_ = true;
            registeredCommand_ = false;
        }
    };
    prog_.OnIdle = [this](TPZ_00CADProg&) { UpdateBusyControls(); };
    prog_.OnEnterState = [this](TPZ_00CADProg&, TPZ_00State&) { UpdateBusyControls(); };
    connect(&scene, &TPZScene::ViewChanged, this, [this] { prog_.ViewInvalidated(); });

    Connect("sbtPoint", [this] { CmdPoint(); });
    Connect("sbtLine", [this] { CmdLine(); });
    Connect("sbtRect", [this] { CmdRectangle(); });
    Connect("sbtArc", [this] { CmdArc(); });
    Connect("sbtCircle", [this] { CmdCircle(); });
    Connect("sbtPolyline", [this] { CmdPolyline(); });
    Connect("sbtSpline", [this] { CmdSpline(); });
    Connect("sbtZoomWin", [this] { prog_.InterruptOperation(TPZ_20PrgZoomArea::StaticClass()); });
    Connect("mnuZoomWin", [this] { prog_.InterruptOperation(TPZ_20PrgZoomArea::StaticClass()); });
    Connect("sbtPan", [this] { prog_.InterruptOperation(TPZ_21RealTimePan::StaticClass()); });
    Connect("mnuPan", [this] { prog_.InterruptOperation(TPZ_21RealTimePan::StaticClass()); });
    Connect("sbtDone", [this] { prog_.PostUserEvent(ucDone); });
    Connect("mnuDone", [this] { prog_.PostUserEvent(ucDone); });
    Connect("sbtCancel", [this] { prog_.PostUserEvent(ucCancel); });
    Connect("mnuCancel", [this] { prog_.PostUserEvent(ucCancel); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), &window_);
    connect(esc, &QShortcut::activated, this, [this] { EscapePressed(); });
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), &window_);
        connect(enter, &QShortcut::activated, this, [this] { EnterPressed(); });
    }
    UpdateBusyControls();
}

namespace {

template <typename T, typename... A>
std::unique_ptr<TPZ_00CADPrgParam> Sized(A&&... a) {
    return std::make_unique<TPZ_40DrawSizedPrimitiveParam>(std::make_unique<T>(-1, std::forward<A>(a)...));
}

}  // namespace

void TCadCommands::CmdPoint() {
    Start(101, "242", TPZ_40DrawSizedPrimitive::StaticClass(), Sized<TPunto2D>(Point2D(0, 0)),
          &TCadCommands::CmdPoint);
}

void TCadCommands::CmdLine() {
    const TPoint2D o = Point2D(0, 0);
    Start(201, "241", TPZ_40DrawSizedPrimitive::StaticClass(), Sized<TLine2D>(o, o), &TCadCommands::CmdLine);
}

void TCadCommands::CmdRectangle() {
    const TPoint2D o = Point2D(0, 0);
    // A rectangle goes corner to corner: ortho would flatten it.
    const bool orto = prog_.UseOrto;
    Start(301, "sbtRectangle", TPZ_40DrawSizedPrimitive::StaticClass(), Sized<TFrame2D>(o, o),
          &TCadCommands::CmdRectangle);
    if (orto && prog_.Busy()) {
        prog_.UseOrto = false;
        restoreOrto_ = true;
    }
}

void TCadCommands::CmdCircle() {
    const TPoint2D o = Point2D(0, 0);
    Start(401, "200", TPZ_40DrawSizedPrimitive::StaticClass(), Sized<TCerchio2D>(o, o),
          &TCadCommands::CmdCircle);
}

void TCadCommands::CmdArc() {
    const TPoint2D o = Point2D(0, 0);
    Start(404, "202", TPZ_40DrawArcoPrimitive::StaticClass(),
          std::make_unique<TPZ_40DrawArcoPrimitiveParam>(std::make_unique<TArco2D>(-1, o, o, 0, 0)),
          &TCadCommands::CmdArc);
}

void TCadCommands::CmdPolyline() {
    Start(501, "sbtPoly", TPZ_40DrawUnSizedPrimitive::StaticClass(),
          std::make_unique<TPZ_40DrawUnSizedPrimitiveParam>(std::make_unique<TPolyline2D>(-1)),
          &TCadCommands::CmdPolyline);
}

void TCadCommands::CmdSpline() {
    Start(601, "sbtSpline", TPZ_40DrawUnSizedPrimitive::StaticClass(),
          std::make_unique<TPZ_40DrawUnSizedPrimitiveParam>(std::make_unique<TBSpline2D>(-1)),
          &TCadCommands::CmdSpline);
}

void TCadCommands::Start(int tag, const char* hintKey, TCADStateClass state,
                         std::unique_ptr<TPZ_00CADPrgParam> param, void (TCadCommands::*self)()) {
    if (prog_.Suspended()) return;
    // The hint of a tool button, or a message text.
    QString hint = Q(language_.StringText(hintKey));
    if (hint.isEmpty()) hint = Q(language_.MainHintText(hintKey));
    RecentCommandAdd(tag, hint, [this, self] { (this->*self)(); });
    if (prog_.Busy()) prog_.HaltOperation();
    prog_.UsaSnap = true;
    registeredCommand_ = true;
    prog_.LaunchOperation(state, std::move(param));
}

void TCadCommands::Connect(const char* action, std::function<void()> handler) {
    if (auto* a = window_.findChild<QAction*>(action)) {
        // The tool bar waits with its drawing commands until they are served here.
        if (QLatin1String(action).startsWith(QLatin1String("sbt"))) a->setEnabled(true);
        connect(a, &QAction::triggered, this, [handler] { handler(); });
    }
}

void TCadCommands::RecentCommandAdd(int tag, const QString& hint, std::function<void()> handler) {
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
    for (const char* name : {"sbtDone", "sbtCancel", "mnuDone", "mnuCancel"})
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
