#include "app/main_window.h"

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <clocale>
#include <span>

#include "app/about_dialog.h"
#include "app/apply_language.h"
#include "app/cad_commands.h"
#include "app/command_panel/command_panel.h"
#include "app/drawing_import.h"
#include "app/gcode_editor/gcode_editor.h"
#include "app/gcode_editor/gcode_view.h"
#include "app/geo_tree.h"
#include "app/grbl_panel/grbl_panel.h"
#include "app/import_sheet.h"
#include "app/info_edit.h"
#include "app/layers/layer_dialog.h"
#include "app/machining/cnc_tree.h"
#include "app/machining/gcode_output.h"
#include "app/machining/machining_commands.h"
#include "app/machining/tp2geo_dialog.h"
#include "app/offset_sheet.h"
#include "app/progress_bar.h"
#include "app/simulation/backplot.h"
#include "app/simulation/simulation_sheet.h"
#include "app/text_sheet.h"
#include "app/transform_sheet.h"
#include "app/label_sheet.h"
#include "app/layer_to_sheet.h"
#include "app/machining/tp2geo_dialog.h"
#include "app/vectorize_sheet.h"
#include "config/file_util.h"
#include "config/ini_file.h"
#include "config/paths.h"
#include "drafting/modify_settings.h"
#include "exchange/drawing_export.h"
#include "exchange/dxf_import.h"
#include "exchange/svg_import.h"
#include "geometry/exceptions.h"
#include "geometry/stream.h"
#include "model/bitmap_object.h"
#include "model/drawing.h"
#include "model/stl_surface.h"
#include "model/undo.h"
#include "model/vector_text.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "view/pz_scene.h"

static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(about);
}

namespace vornik {

namespace {

// Messages of loaders go to the user as warnings.
class TDialogSink final : public IMessageSink {
public:
    explicit TDialogSink(IDialogs& d) : d_(d) {}
    void Message(MessageKind kind, const std::string& caption, const std::string& text) override {
        d_.Message(kind == MessageKind::Error     ? IDialogs::Icon::Error
                   : kind == MessageKind::Warning ? IDialogs::Icon::Warning
                                                  : IDialogs::Icon::Information,
                   Q(caption), Q(text));
    }

private:
    IDialogs& d_;
};

QIcon Icon(const char* name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

std::filesystem::path ToPath(const QString& s) {
    return std::filesystem::path(s.toStdString());
}

}  // namespace

TfrmMain::TfrmMain(TAppConfig& config, TLanguage& language, QWidget* parent, IDialogs* dialogs,
                   bool allowOpenGL)
    : QMainWindow(parent), config_(config), language_(language), session_(config, language) {
    InitIconResources();
    setObjectName("frmMain");
    setWindowTitle(TitleBase());
    setMinimumSize(800, 600);
    if (!dialogs) {
        ownDialogs_ = std::make_unique<TQtDialogs>(this);
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;

    // The undo recorder, the display, then the drawing component bound to both.
    drawing_ = std::make_unique<TPZ_01Cmp2D>();
    session_.Operations = std::make_unique<TOpManager>();
    drawing_->Operations = session_.Operations.get();
    undo_ = std::make_unique<TUndoRedo>(*drawing_);

    auto* panel = new QWidget(this);
    panel->setObjectName("pnlGraphicView");
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    scene_ = new TPZScene(panel, allowOpenGL);
    panelLayout->addWidget(scene_->Viewer());
    setCentralWidget(panel);
    scene_->SetBackground(static_cast<std::uint32_t>(config_.BackGround));
    scene_->SetGridColor(static_cast<std::uint32_t>(config_.Grid));
    scene_->FormatNumber = [this](double v) { return Q(config_.FormatNumber(v)); };
    scene_->UnitName = Q(config_.UnitName);
    scene_->ConfirmManyGridLines = [this] {
        return dialogs_->Question(Q(language_.StringText("450")), Q(language_.StringText("435")));
    };
    scene_->Layers = [this](int layer) {
        const TLayerPen& pen = drawing_->Layers[layer].Pen();
        return TLayerLook{pen.Color, pen.Width};
    };
    scene_->DrawAll = [this] { drawing_->DrawAll(); };

    BuildToolBars();
    BuildToolWindow();
    BuildStatusBar();

    display_ = std::make_unique<TSceneDisplay>(*scene_);
    geoTree_ = std::make_unique<TGeoTree>(*findChild<QTreeWidget*>("TreeGeo"), language_);
    drawing_->Scene = display_.get();
    drawing_->AddViewport(display_.get());
    drawing_->TreeGeo = geoTree_.get();
    drawing_->LoadLayerSettings(config_);
    LoadBlockLibrary(ProgramFolder() / "Library.blk");

    // The G-code writer and reader on the configured post.
    writer_ = std::make_unique<TScriveGCode>(config_.CoordFormat, config_.SystemTol);
    reader_ = std::make_unique<TLeggeGCode>();
    session_.LoadPost();

    scene_->ShowGrid(config_.SGrid);
    scene_->GridStepX = config_.GridX;
    scene_->GridStepY = config_.GridY;
    scene_->SetGridOrigin(config_.GridOrigin);
    scene_->SetGridSizeX(config_.GridSizeX);
    scene_->SetGridSizeY(config_.GridSizeY);
    scene_->ShowAxes(config_.SAxis);
    workContainer_ = std::make_unique<TContainer2D>(-1);
    progress_ = std::make_unique<TUserBreak_ProgBar>(language_, *dialogs_);
    progress_->Bind(findChild<QLabel*>("StatusBarMess"), findChild<QProgressBar*>("pbrProgress"), true);
    progress_->SetStatus = [this](const QString& t) { SetStatusMessage(t); };
    scene_->OnMouseMove = [this](const TPoint3D& w, QMouseEvent*) {
        if (auto* l = findChild<QLabel*>("lblCoordinate"))
            l->setText(Q(config_.FormatX(w.X) + "  " + config_.FormatY(w.Y)));
    };
    RestoreWindowPosition();
    BuildMenus();
    ConnectCommands();
    // After the menus: the CAD program adds its items to them.
    cad_ = new TCadCommands(*this, *scene_, *drawing_, *undo_, language_, config_, *infoGrid_, *infoApply_);
    cad_->Info().OnMessage = [this](const QString& text) {
        SetStatusMessage(text);
        if (!text.isEmpty()) dialogs_->Message(IDialogs::Icon::Warning, QString(), text);
    };
    cad_->Info().OnChanged = [this] { scene_->Rebuild(false); };
    cadMessages_ = std::make_unique<TDialogSink>(*dialogs_);
    cad_->Prog().Messages = cadMessages_.get();
    cad_->OnObjectPicked = [this](TGraphicObject& o) {
        if (auto* node = static_cast<QTreeWidgetItem*>(o.TreeNode)) treeGeo_->setCurrentItem(node);
    };
    BuildCncTree();

    // The command panel: it switches the grid on and applies the language
    // to both windows; then the saved layout and recent files come back.
    toolWin_ = new TfrmToolWin(*this);
    BuildMachining();
    textSheet_ = new TTextSheet(session_, *toolWin_, *cad_, *dialogs_);
    // After the text button's drop-down, which gets the label command.
    labelSheet_ = new TLabelSheet(session_, *toolWin_, *cad_, *dialogs_);
    machining_->SheetLetters = labelSheet_->sheetLabel;
    machining_->OnLabelsOperation = [this](TOpManagerField& op) { labelSheet_->BindOperation(op); };
    labelSheet_->OnOperationChains = [this] { machining_->LabelChainsReplaced(); };
    BuildGrblPanel();
    importSheet_ = std::make_unique<TImportSheet>(session_, *toolWin_, cad_->Prog(), *dialogs_);
    importSheet_->OnPlaced = [this](bool zoom) {
        scene_->Rebuild(false);
        if (zoom) ZoomToExtension();
        geoTree_->ExpandListed();
    };
    layersDlg_ = new TfrmLayer(session_, *dialogs_, this);
    layersDlg_->OnCurrentLayerChanged = [this] { CurrLayerInfo(); };
    machining_->Tp2GeoDialog().OpenLayersDialog = [this] { OpenLayersDialog(); };
    BuildMenuBar();
    scene_->SetGridUpdates(true);
    ApplyLanguageToWindows();
    if (auto ini = IniFile::Load(config_.ConfigFile)) {
        recent_.Load(*ini);
        const QByteArray state =
            QByteArray::fromBase64(QByteArray::fromStdString(ini->ReadString("Toolbar", "State")));
        if (!state.isEmpty()) restoreState(state);
    }
    RebuildRecentMenu();
    ApplyToolbarStyle();
    ApplySkin(Q(config_.SkinName));
    ApplyHints();
    CurrLayerInfo();
    findChild<QAction*>("sbtAxisOnOff")->setChecked(config_.SAxis);
    findChild<QAction*>("sbtGridOnOff")->setChecked(config_.SGrid);
    UpdateCaption();
}

TfrmMain::~TfrmMain() {
    // The editor's backplot draws in the view: it goes while the view lives.
    delete gcodeEditor_.data();
    // The panel closes its port and ends its thread while what it uses lives.
    delete grblPanel_;
    grblPanel_ = nullptr;
    simulation_.reset();
    vectorize_.reset();
    delete toolWin_;
    toolWin_ = nullptr;
}

QAction* TfrmMain::AddAction(QToolBar* bar, const char* name, const char* text, const char* icon) {
    auto* a = new QAction(QString::fromLatin1(text), this);
    a->setObjectName(QString::fromLatin1(name));
    if (icon) a->setIcon(Icon(icon));
    if (bar) bar->addAction(a);
    return a;
}

void TfrmMain::BuildToolBars() {
    struct Item {
        const char* name;
        const char* text;
        const char* icon;
    };
    struct Bar {
        const char* name;
        std::vector<Item> items;
    };
    const std::vector<Bar> bars = {
        {"tbrFile",
         {{"sbtNew", "New", "new"},
          {"sbtOpen", "Open", "open"},
          {"mnuMerge", "Merge", "merge"},
          {"sbtSave", "Save", "save"},
          {"mnuSaveAs", "Save As", "saveas"},
          {"sbtExit", "Close", "exit"},
          {"sbtVect", "Vectorize", "vect"},
          {"sbtCnc", "Machining", "cnc"},
          {"sbtSetting", "Settings", "setting"},
          {"sbtAbout", "About", "about"}}},
        {"tbrCreate",
         {{"sbtPoint", "Point", "point"},
          {"sbtLine", "Line", "line"},
          {"sbtRect", "Rectangle", "rect"},
          {"sbtArc", "Arc", "arc"},
          {"sbtCircle", "Circle", "circle"},
          {"sbtEllipse", "Ellipse", "ellipse"},
          {"sbtPolyline", "Polyline", "polyline"},
          {"sbtSpline", "Spline", "spline"},
          {"sbtConstruct", "Construct", "lineperp"},
          {"sbtText", "Text", "text"}}},
        {"tbrView",
         {{"sbtAutozoom", "Autozoom", "autozoom"},
          {"sbtZoomIn", "Zoom +", "zoomin"},
          {"sbtZoomBack", "Zoom -", "zoomout"},
          {"sbtRedraw", "Redraw", "redraw"},
          {"sbtTopView", "Top", "top"},
          {"sbtFrontView", "Front", "front"},
          {"sbtSideView", "Side", "side"},
          {"sbtIsoView", "Iso", "iso"},
          {"sbtZoomWin", "Zoom Win", "zoomwin"},
          {"sbtPan", "Pan", "pan"}}},
        {"tbrEdit",
         {{"sbtUndo", "Undo", "undo"},
          {"sbtRedo", "Redo", "redo"},
          {"sbtDelete", "Delete", "delete"},
          {"sbtOffset", "Offset", "offset"}}},
        {"tbrModify",
         {{"sbtTrim", "Trim", "trim"},
          {"sbtBreak", "Break", "break"},
          {"sbtDivide", "Divide", "divide"},
          {"sbtJoin", "Join", "join"},
          {"sbtExtend", "Extend", "extend"},
          {"sbtFillet", "Fillet", "fillet"},
          {"sbtExplode", "Explode", "explode"},
          {"sbtSimplify", "Simplify", "simplify"},
          {"sbtTranslate", "Translate", "translate"},
          {"sbtRotate", "Rotate", "rotate"},
          {"sbtScale", "Scale", "scale"},
          {"sbtMirror", "Mirror", "mirror"}}},
        {"tbrRecentCmd", {}},
    };
    for (const auto& b : bars) {
        auto* bar = addToolBar(QString::fromLatin1(b.name));
        if (QLatin1String(b.name) == QLatin1String("tbrFile")) fileBar_ = bar;
        bar->setObjectName(QString::fromLatin1(b.name));
        bar->setIconSize(QSize(24, 24));
        bar->installEventFilter(this);
        for (const auto& it : b.items) AddAction(bar, it.name, it.text, it.icon);
    }
    // The drawing commands arrive with the CAD program.
    for (const char* name :
         {"sbtPoint", "sbtLine", "sbtRect", "sbtArc", "sbtCircle", "sbtEllipse", "sbtPolyline", "sbtSpline",
          "sbtConstruct", "sbtText", "sbtDelete", "sbtVect", "sbtZoomWin", "sbtPan"})
        findChild<QAction*>(name)->setEnabled(false);
}

void TfrmMain::BuildToolWindow() {
    auto* dock = new QDockWidget(this);
    dock->setObjectName("toolWin");
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* tabs = new QTabWidget(dock);
    treeTabs_ = tabs;
    tabs->setObjectName("tabsTree");
    tabs->setMinimumWidth(236);
    tabs->setMaximumWidth(500);

    auto* geo = new QWidget;
    geo->setObjectName("tabGeo");
    auto* geoLayout = new QVBoxLayout(geo);
    auto* treeGeo = treeGeo_ = new QTreeWidget(geo);
    treeGeo->setObjectName("TreeGeo");
    treeGeo->setHeaderHidden(true);
    treeGeo->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* info = infoGrid_ = new QTableWidget(0, 2, geo);
    info->setObjectName("SGInfoEdit");
    info->horizontalHeader()->setStretchLastSection(true);
    info->hide();
    // The tree keeps most of the height; long pages scroll.
    info->setMaximumHeight(240);
    auto* apply = infoApply_ = new QPushButton(geo);
    apply->setObjectName("btnInfoApply");
    apply->hide();
    geoLayout->addWidget(treeGeo);
    geoLayout->addWidget(info);
    geoLayout->addWidget(apply, 0, Qt::AlignRight);
    tabs->addTab(geo, "Geometry");

    auto* cnc = new QWidget;
    cnc->setObjectName("tabCnc");
    auto* cncLayout = new QVBoxLayout(cnc);
    treeCnc_ = new QTreeWidget(cnc);
    treeCnc_->setObjectName("TreeCnc");
    treeCnc_->setHeaderHidden(true);
    cncLayout->addWidget(treeCnc_);
    auto* buttons = new QHBoxLayout;
    for (auto [name, text] :
         {std::pair{"sbtChangePst", "Post"}, {"sbtRunPst", "Write"}, {"sbtShowHidePath", "Path"}}) {
        auto* b = new QToolButton(cnc);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        buttons->addWidget(b);
        if (QLatin1String(name) == QLatin1String("sbtRunPst")) runPst_ = b;
        if (QLatin1String(name) == QLatin1String("sbtChangePst")) changePst_ = b;
        if (QLatin1String(name) == QLatin1String("sbtShowHidePath")) showHidePath_ = b;
    }
    cncLayout->addLayout(buttons);
    tabs->addTab(cnc, "Machining");

    dock->setWidget(tabs);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void TfrmMain::BuildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName("tbrStatusBar");
    bar->installEventFilter(this);
    setStatusBar(bar);
    auto* progress = new QProgressBar(bar);
    progress->setObjectName("pbrProgress");
    progress->setRange(0, 100);
    progress->setMaximumWidth(200);
    progress->hide();
    bar->addWidget(progress);
    auto* coord = new QLabel("X0  Y0", bar);
    coord->setObjectName("lblCoordinate");
    coord->setMinimumWidth(170);
    bar->addWidget(coord);
    auto* mess = new QLabel(bar);
    mess->setObjectName("StatusBarMess");
    mess->setMinimumWidth(150);
    bar->addWidget(mess, 1);
    auto* tools = new QToolBar(bar);
    tools->setObjectName("tbrStatusTools");
    tools->setIconSize(QSize(16, 16));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    struct Item {
        const char* name;
        const char* text;
        const char* icon;
        bool checkable;
    };
    for (const Item& it :
         {Item{"sbtUseOrtho", "Ortho", "ortho", true}, Item{"sbtWinSel", "Win", "winsel", true},
          Item{"sbtAxisOnOff", "Axis", "axis", true}, Item{"sbtGridOnOff", "Grid", "grid", true},
          Item{"sbtCancel", "Cancel", "cancel", false}, Item{"sbtDone", "Done", "done", false},
          Item{"sbtLayer", "Layer 0", "layer", false}}) {
        QAction* a = AddAction(tools, it.name, it.text, it.icon);
        a->setCheckable(it.checkable);
        // Widgets found by name in tests and language files are the buttons.
        if (auto* w = tools->widgetForAction(a)) w->setObjectName(QString::fromLatin1(it.name));
    }
    findChild<QAction*>("sbtUseOrtho")->setEnabled(false);
    findChild<QAction*>("sbtWinSel")->setEnabled(false);
    findChild<QAction*>("sbtCancel")->setEnabled(false);
    findChild<QAction*>("sbtDone")->setEnabled(false);
    bar->addPermanentWidget(tools);
    auto* col = new QLabel(bar);
    col->setObjectName("SpTBXCLCol");
    col->setFixedSize(16, 16);
    col->setAutoFillBackground(true);
    bar->addPermanentWidget(col);
}

void TfrmMain::BuildMenus() {
    // Recent files under Open.
    recentMenu_ = new QMenu(this);
    recentMenu_->setObjectName("mnuRecentF");
    if (auto* openButton = qobject_cast<QToolButton*>(
            findChild<QToolBar*>("tbrFile")->widgetForAction(findChild<QAction*>("sbtOpen")))) {
        openButton->setMenu(recentMenu_);
        openButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // Save with its two modes.
    auto* saveMenu = new QMenu(this);
    AddAction(nullptr, "mnuExport", "Export as DXF or SVG...", nullptr);
    AddAction(nullptr, "mnuExportSel", "Export the selection as DXF or SVG...", nullptr);
    AddAction(nullptr, "mnuDelSmall", "Delete small objects", "delsmall");
    AddAction(nullptr, "mnuChangeLayer", "Move or copy to a layer...", "layermove");
    AddAction(nullptr, "mnuShowEndPt", "Show end points", "snapend");
    auto* mnuSave = new QAction("Save", this);
    mnuSave->setObjectName("mnuSave");
    saveMenu->addAction(mnuSave);
    saveMenu->addAction(findChild<QAction*>("mnuSaveAs"));
    if (auto* saveButton = qobject_cast<QToolButton*>(
            findChild<QToolBar*>("tbrFile")->widgetForAction(findChild<QAction*>("sbtSave")))) {
        saveButton->setMenu(saveMenu);
        saveButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The machining drop-down.
    auto* cncMenu = new QMenu(this);
    cncMenu->setObjectName("mnuCnc");
    for (const char* name : {"mnuCncNew", "mnuCncLaserCut", "mnuCncLaserPocket", "mnuCncLaserEng",
                             "mnuCncWrite", "mnuPtAlong", "mnuEditNc", "mnuCncGrbl"}) {
        auto* a = cncMenu->addAction(QString::fromLatin1(name));
        a->setObjectName(QString::fromLatin1(name));
    }
    findChild<QAction*>("sbtCnc")->setMenu(cncMenu);
    // The machining button only opens its menu: a click shows it at once.
    if (auto* cncButton = qobject_cast<QToolButton*>(fileBar_->widgetForAction(Action("sbtCnc"))))
        cncButton->setPopupMode(QToolButton::InstantPopup);

    // The geometry tree's menu.
    treeMenu_ = new QMenu(this);
    treeMenu_->setObjectName("PopupTreeGeo");
    for (auto [name, text] : {std::pair{"mnuLayerDlg", "Open Layer Dialog"},
                              {"mnuOnOff", "On Off"},
                              {"mnuHideAllBut", "Hide all but not this"},
                              {"mnuShowAll", "Show all"},
                              {"mnuTreeDelete", "Delete"}}) {
        auto* a = treeMenu_->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
    }

    // The view's menu.
    auto* viewMenu = new QMenu(this);
    viewMenu->setObjectName("PopupDestro");
    for (auto [name, text] : {std::pair{"mnuDone", "Done"},
                              {"mnuCancel", "Cancel"},
                              {"mnuPan", "Pan"},
                              {"mnuAutozoom", "Autozoom"},
                              {"mnuZoomWin", "Zoom Win"},
                              {"mnuZoomIn", "Zoom +"},
                              {"mnuZoomOut", "Zoom -"}}) {
        auto* a = viewMenu->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(QLatin1String(name).startsWith(QLatin1String("mnuZoomI")) ||
                      QLatin1String(name) == QLatin1String("mnuZoomOut") ||
                      QLatin1String(name) == QLatin1String("mnuAutozoom"));
    }
    scene_->Viewer()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(scene_->Viewer(), &QWidget::customContextMenuRequested, this,
            [this, viewMenu](const QPoint& p) { viewMenu->popup(scene_->Viewer()->mapToGlobal(p)); });
    scene_->Viewer()->installEventFilter(this);
}

void TfrmMain::ConnectCommands() {
    auto on = [this](const char* name, auto&& f) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, std::forward<decltype(f)>(f));
    };
    on("sbtNew", [this] { NewDrawing(); });
    on("sbtOpen", [this] { OpenGeo(QString(), false); });
    on("mnuMerge", [this] { OpenGeo(QString(), true); });
    on("sbtSave", [this] { SaveDrawing(findChild<QAction*>("sbtSave")->property("saveAs").toBool()); });
    auto mode = [this](bool saveAs) {
        auto* save = findChild<QAction*>("sbtSave");
        save->setProperty("saveAs", saveAs);
        save->setIcon(Icon(saveAs ? "saveas" : "save"));
        save->setText(findChild<QAction*>(saveAs ? "mnuSaveAs" : "mnuSave")->text());
        save->setToolTip(Q(language_.MainText("sbtSave.Hint")));
        AddShortcutsToToolTips();
        SaveDrawing(saveAs);
    };
    on("mnuSave", [mode] { mode(false); });
    on("mnuSaveAs", [mode] { mode(true); });
    on("mnuExport", [this] { ExportDrawing(); });
    on("mnuExportSel", [this] { cad_->CmdExportSelection(); });
    on("sbtExit", [this] { close(); });
    on("sbtSetting", [this] { toolWin_->OpenSettings(); });
    on("mnuCncNew", [this] { DeleteAllOperations(); });
    on("sbtAutozoom", [this] { ZoomToExtension(); });
    on("mnuAutozoom", [this] { ZoomToExtension(); });
    on("sbtZoomIn", [this] { scene_->ZoomIn(); });
    on("mnuZoomIn", [this] { scene_->ZoomIn(); });
    on("sbtZoomBack", [this] { scene_->ZoomOut(); });
    on("mnuZoomOut", [this] { scene_->ZoomOut(); });
    on("sbtRedraw", [this] { Redraw(); });
    on("sbtTopView", [this] { scene_->SetStandardView(TViewCamera::StandardView::Top); });
    on("sbtFrontView", [this] { scene_->SetStandardView(TViewCamera::StandardView::Front); });
    on("sbtSideView", [this] { scene_->SetStandardView(TViewCamera::StandardView::Side); });
    on("sbtIsoView", [this] { scene_->SetStandardView(TViewCamera::StandardView::Iso); });
    on("sbtUndo", [this] {
        scene_->ClearOverlay();
        undo_->Undo();
    });
    on("sbtRedo", [this] {
        scene_->ClearOverlay();
        undo_->Redo();
        scene_->Rebuild(false);
    });
    on("sbtGridOnOff", [this](bool checked) {
        config_.SGrid = checked;
        scene_->ShowGrid(checked);
    });
    on("sbtAxisOnOff", [this](bool checked) {
        scene_->ShowAxes(checked);
        config_.SAxis = checked;
    });
    on("sbtLayer", [this] {
        SetStatusMessage(Q(language_.StringText("418")));
        OpenLayersDialog();
    });
    on("mnuLayerDlg", [this] { OpenLayersDialog(); });
    on("mnuOnOff", [this] { LayerOnOff(menuNode_); });
    on("mnuHideAllBut", [this] { HideAllButThis(menuNode_); });
    on("mnuShowAll", [this] { ShowAllLayers(); });
    on("mnuTreeDelete", [this] { DeleteTreeObject(menuNode_); });
    connect(findChild<QToolButton*>("sbtChangePst"), &QToolButton::clicked, this,
            [this] { toolWin_->OpenPostSelection(); });
    SetStandardKeys();
    auto* tree = findChild<QTreeWidget*>("TreeGeo");
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &TfrmMain::TreeContextMenu);
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeClicked(item); });
    connect(recentMenu_, &QMenu::triggered, this,
            [this](QAction* a) { OpenGeo(a->data().toString(), false); });
}

// ---- texts and state shown ----

void TfrmMain::SetStatusMessage(const QString& text) {
    if (auto* l = findChild<QLabel*>("StatusBarMess")) l->setText(text);
}

QString TfrmMain::StatusMessage() const {
    auto* l = findChild<QLabel*>("StatusBarMess");
    return l ? l->text() : QString();
}

void TfrmMain::UpdateCaption() {
    setWindowTitle(fileName_.isEmpty() ? TitleBase() : TitleBase() + " - " + fileName_);
}

void TfrmMain::ApplyLanguageToWindows() {
    // Two separate applications, so a missing file is reported for each.
    auto onMissing = [this](const QString& m) { dialogs_->Message(IDialogs::Icon::Error, QString(), m); };
    ApplyLanguage({this}, language_, onMissing);
    ApplyLanguage({toolWin_}, language_, onMissing);
    // Menu items built in code take their captions by name too.
    for (QMenu* menu : findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (!a->objectName().isEmpty())
                if (QString t = Q(language_.MainCaptionText(a->objectName().toStdString())); !t.isEmpty())
                    a->setText(t);
    scene_->Viewer()->setToolTip(Q(language_.MainText("GraphicView.Hint")));
    scene_->UnitName = Q(config_.UnitName);
    CurrLayerInfo();
    toolWin_->RefreshTexts();
    if (layersDlg_) layersDlg_->RefreshTexts();
    if (about_) about_->RefreshTexts();
    if (cad_) cad_->Info().RefreshTexts();
    AddShortcutsToToolTips();
}

void TfrmMain::SetStandardKeys() {
    struct Key {
        const char* action;
        QKeySequence keys;
    };
    // The desktop's own keys for the file, edit and zoom commands; Escape and
    // Enter stay with the drawing tasks.
    const Key keys[] = {
        {"sbtNew", QKeySequence::New},
        {"sbtOpen", QKeySequence::Open},
        {"mnuSave", QKeySequence::Save},
        {"mnuSaveAs", QKeySequence::SaveAs},
        {"sbtExit", QKeySequence::Quit},
        {"sbtUndo", QKeySequence::Undo},
        {"sbtDelete", QKeySequence::Delete},
        {"sbtRedo", QKeySequence::Redo},
        {"sbtZoomIn", QKeySequence::ZoomIn},
        {"sbtZoomBack", QKeySequence::ZoomOut},
        {"sbtAutozoom", QKeySequence(Qt::Key_F2)},
        {"sbtRedraw", QKeySequence(Qt::Key_F3)},
        {"mnuLayerDlg", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"mnuEditNc", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"sbtSetting", QKeySequence::Preferences},
    };
    for (const Key& k : keys) {
        QAction* a = Action(k.action);
        a->setShortcut(k.keys);
        // Actions that live only in a drop-down menu answer their keys too.
        addAction(a);
    }
}

void TfrmMain::AddShortcutsToToolTips() {
    auto withKeys = [](QAction* a, const QKeySequence& keys) {
        const QString suffix = " (" + keys.toString(QKeySequence::NativeText) + ")";
        if (!a->toolTip().endsWith(suffix)) a->setToolTip(a->toolTip() + suffix);
    };
    for (QAction* a : actions())
        if (!a->shortcut().isEmpty()) withKeys(a, a->shortcut());
    // The save button shows the keys of the mode it runs.
    QAction* save = Action("sbtSave");
    withKeys(save, Action(save->property("saveAs").toBool() ? "mnuSaveAs" : "mnuSave")->shortcut());
}

QAction* TfrmMain::Action(const char* name) const {
    auto* a = findChild<QAction*>(QString::fromLatin1(name));
    Q_ASSERT_X(a, "TfrmMain::Action", name);
    return a;
}

void TfrmMain::CurrLayerInfo() {
    const int layer = drawing_->CurrentLayer;
    if (auto* a = findChild<QAction*>("sbtLayer"))
        a->setText(Q(language_.StringText("309")) + " " + QString::number(layer));
    if (auto* col = findChild<QLabel*>("SpTBXCLCol")) {
        const TRgba c = ColorFromWin(drawing_->Layers[layer].Pen().Color);
        QPalette pal = col->palette();
        pal.setColor(QPalette::Window, QColor::fromRgbF(c.R, c.G, c.B));
        col->setPalette(pal);
    }
}

void TfrmMain::ApplyHints() {
    // Tool-tips are suppressed in eventFilter when ShowInt is off.
    update();
}

void TfrmMain::ApplyToolbarStyle() {
    for (const char* name : {"tbrFile", "tbrCreate", "tbrView", "tbrEdit", "tbrRecentCmd"})
        if (auto* bar = findChild<QToolBar*>(name))
            bar->setToolButtonStyle(config_.TbrImagesOnly ? Qt::ToolButtonIconOnly
                                                          : Qt::ToolButtonTextUnderIcon);
}

void TfrmMain::ApplySkin(const QString& name) {
    static const QString original = QApplication::style()->name();
    const QString wanted = name.isEmpty() || name == QLatin1String("Default") ? original : name;
    if (!QStyleFactory::keys().contains(wanted, Qt::CaseInsensitive)) return;
    if (QApplication::style()->name().compare(wanted, Qt::CaseInsensitive) == 0) return;
    QApplication::setStyle(wanted);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && !config_.ShowInt) return true;
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::Redraw() {
    scene_->Rebuild(false);
}

void TfrmMain::ZoomToExtension() {
    if (drawing_->ObjectsCount() > 0) {
        TRect2D box;
        drawing_->GetExtension(box);
        if (box.FirstEdge.X <= box.SecondEdge.X && box.FirstEdge.Y <= box.SecondEdge.Y) {
            scene_->ZoomToBox(TPoint3D(box.FirstEdge.X, box.FirstEdge.Y, 0),
                              TPoint3D(box.SecondEdge.X, box.SecondEdge.Y, 0));
            return;
        }
    }
    scene_->ZoomToGridArea();
}

void TfrmMain::ShowError(const QString& text) {
    dialogs_->Message(IDialogs::Icon::Error, TitleBase(), text);
}

// ---- file commands ----

bool TfrmMain::CancellatoTutto() {
    bool alsoOperations = true;
    scene_->ClearOverlay();
    if (!dialogs_->QuestionWithCheck(Q(language_.StringText("450")), Q(language_.StringText("452")),
                                     Q(language_.StringText("723")), alsoOperations))
        return false;
    keptImage_.reset();
    undo_->Clear();
    drawing_->DeleteAllObjects();
    geoTree_->Reset(drawing_.get());
    currentLayerNode_ = nullptr;
    drawing_->LoadLayerSettings(config_);
    for (int i = 0; i < TPZ_20Layers::Count(); ++i) {
        drawing_->Layers[i].Visible = true;
        drawing_->Layers[i].Active = true;
        drawing_->Layers[i].TreeNode = nullptr;
    }
    machining_->DrawingReplaced();
    if (alsoOperations) cncTree_->DeleteAll();
    scene_->Rebuild(false);
    fileKind_ = TFileKind::None;
    setWindowTitle(TitleBase());
    QCoreApplication::processEvents();
    return true;
}

void TfrmMain::NewDrawing() {
    if (drawing_->ObjectsCount() == 0 || !CancellatoTutto()) return;
    setWindowTitle(TitleBase());
    if (auto* info = findChild<QTableWidget*>("SGInfoEdit")) info->hide();
    geoTree_->Reset(drawing_.get());
    fileName_.clear();
    CurrLayerInfo();
}

void TfrmMain::DeleteAllOperations() {
    if (session_.Operations->Operations.empty()) return;
    if (dialogs_->Question(Q(language_.StringText("450")), Q(language_.StringText("466"))))
        cncTree_->DeleteAll();
}

void TfrmMain::BuildCncTree() {
    cncTree_ = new TCncTree(*treeCnc_, *session_.Operations, language_, config_);
    cncTree_->SetPostName(Q(config_.Pst));
    cncTree_->OnDeleteAll = [this] { DeleteAllOperations(); };
    cncTree_->OnSelectPost = [this] { toolWin_->OpenPostSelection(); };
    output_ = std::make_unique<TGCodeOutput>(session_, *dialogs_,
                                             [this](const QString& t) { SetStatusMessage(t); });
    output_->OpenInEditor = [this](const QString& file) { OpenInGCodeEditor(file); };
    cncTree_->OnPostThis = [this](TOpManagerField& op) { output_->Run(&op); };
    cncTree_->OnEditNc = [this] { EditNc(); };
    connect(Action("mnuEditNc"), &QAction::triggered, this, [this] { EditNc(); });
    connect(runPst_, &QToolButton::clicked, this, [this] { output_->Run(nullptr); });
    treeCnc_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeCnc_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = treeCnc_->itemAt(pos);
        if (item) treeCnc_->setCurrentItem(item);
        QMenu* menu = cncTree_->BuildContextMenu(item, this);
        menu->exec(treeCnc_->viewport()->mapToGlobal(pos));
        menu->deleteLater();
    });
}

TfrmGCodeEditor& TfrmMain::GCodeEditor() {
    if (!gcodeEditor_) {
        // Made on first use and gone when closed: its state starts afresh next time.
        gcodeEditor_ = new TfrmGCodeEditor(*dialogs_, this);
        gcodeEditor_->setAttribute(Qt::WA_DeleteOnClose);
        backplot_ = new TBackplot(session_, *dialogs_, *gcodeEditor_);
    }
    return *gcodeEditor_;
}

TBackplot* TfrmMain::Backplot() const {
    return backplot_;
}

void TfrmMain::OpenInGCodeEditor(const QString& file) {
    TfrmGCodeEditor& editor = GCodeEditor();
    editor.show();
    editor.raise();
    editor.OpenFile(file);
}

void TfrmMain::EditNc() {
    const QString extension = Q(writer_->FileExtension());
    const QString chosen =
        dialogs_->OpenFileName(Q(config_.FilePath_Cnc),
                               "GCode files (*." + extension + ")|*." + extension + "|All files (*.*)|*.*|");
    if (chosen.isEmpty()) return;
    config_.FilePath_Cnc = QFileInfo(chosen).absolutePath().toStdString() + "/";
    output_->Open(chosen);
}

void TfrmMain::BuildGrblPanel() {
    // The machine position is drawn in the view by the simulation's painter.
    grblPanel_ = new TfrmGRBL(
        session_, *dialogs_, [this](const QString& t) { SetStatusMessage(t); }, simulation_->MachineMarker(),
        this);
    grblPanel_->LastOutput = [this] { return output_->LastWritten(); };
    grblPanel_->EditorText = [this]() -> std::optional<std::string> {
        if (!gcodeEditor_ || !gcodeEditor_->Current()) return std::nullopt;
        return gcodeEditor_->Current()->Buffer().Bytes();
    };
    connect(Action("mnuCncGrbl"), &QAction::triggered, this, [this] {
        grblPanel_->show();
        grblPanel_->raise();
    });
    // The connected controller's settings become a machine profile.
    connect(AddAction(nullptr, "mnuGrblSaveMachine", "Save the controller as a machine profile...", nullptr),
            &QAction::triggered, this, [this] { grblPanel_->SaveMachineProfile(); });
}

void TfrmMain::BuildMachining() {
    machining_ = new TMachiningCommands(
        session_, *dialogs_, [this](const QString& t) { SetStatusMessage(t); }, *toolWin_, *cncTree_,
        cad_->Prog(), toolWin_);
    machining_->ShowCncTab = [this] { treeTabs_->setCurrentWidget(treeCnc_->parentWidget()); };
    machining_->SetWindowSelect = [this](bool window) { cad_->SetWinSelect(window); };
    auto on = [this](const char* name, std::function<void()> f) {
        connect(Action(name), &QAction::triggered, this, [f] { f(); });
    };
    on("mnuCncLaserCut", [this] { machining_->NewOperation(kOpLaserCut); });
    on("mnuCncLaserPocket", [this] { machining_->NewOperation(kOpLaserPocket); });
    on("mnuCncLaserEng", [this] { machining_->NewOperation(kOpLaserEngrave); });
    on("mnuCncWrite", [this] { machining_->NewOperation(kOpLabels); });
    cncTree_->OnNewLabels = [this] { machining_->NewOperation(kOpLabels); };
    on("mnuPtAlong", [this] { machining_->OpenPointsAlong(); });
    offsetSheet_ = std::make_unique<TOffsetSheet>(session_, *toolWin_, cad_->Prog(), *dialogs_);
    on("sbtOffset", [this] { offsetSheet_->Open(); });
    // The modify commands run in the drawing program; what they report shows in the status bar.
    on("sbtTrim", [this] { cad_->CmdTrim(); });
    on("sbtBreak", [this] { cad_->CmdBreak(); });
    on("sbtDivide", [this] { cad_->CmdDivide(); });
    on("sbtJoin", [this] { cad_->CmdJoin(); });
    on("sbtExtend", [this] { cad_->CmdExtend(); });
    on("sbtFillet", [this] { cad_->CmdFillet(); });
    on("sbtExplode", [this] { cad_->CmdExplode(); });
    on("sbtSimplify", [this] { cad_->CmdSimplify(); });
    on("sbtTranslate", [this] { cad_->CmdTranslate(); });
    on("sbtRotate", [this] { cad_->CmdRotate(); });
    on("sbtScale", [this] { cad_->CmdScale(); });
    on("sbtMirror", [this] { cad_->CmdMirror(); });
    on("sbtDelete", [this] { cad_->CmdDelete(); });
    on("mnuDelSmall", [this] { cad_->CmdDeleteSmall(); });
    layerToSheet_ = new TLayerToSheet(session_, *toolWin_, *cad_);
    on("mnuChangeLayer", [this] { layerToSheet_->Open(); });
    on("mnuShowEndPt", [this] { cad_->CmdShowEndPoints(); });
    for (const char* name :
         {"sbtTrim", "sbtBreak", "sbtDivide", "sbtJoin", "sbtExtend", "sbtFillet", "sbtExplode",
          "sbtSimplify", "sbtTranslate", "sbtRotate", "sbtScale", "sbtMirror", "sbtDelete", "mnuDelSmall",
          "mnuChangeLayer", "mnuShowEndPt"})
        Action(name)->setEnabled(true);
    cad_->OnReport = [this](const QString& text) { SetStatusMessage(text); };
    cad_->OnExportSelection = [this](const std::vector<std::int32_t>& ids) { ExportDrawing(&ids); };
    TModifySettings& m = cad_->Prog().Modify;
    m.OnPreview = [this](const std::vector<TObject2D*>&) { scene_->Rebuild(false); };
    transformSheet_ = std::make_unique<TTransformSheet>(session_, *toolWin_, cad_->Prog());
    m.OnShowTransformSheet = [this](TTransformKind kind) { transformSheet_->Open(kind); };
    m.OnTransformFields = [this](TTransformKind kind, double a, double b) {
        transformSheet_->ShowFields(kind, a, b);
    };
    cad_->OnOperationEnded = [this] {
        transformSheet_->Close();
        scene_->Rebuild(false);
    };
    m.OnExplodeReport = [this](const TExplodeReport& r) {
        SetStatusMessage(r.Objects == 0 ? Q(language_.StringText("300"))
                                        : QString::number(r.Objects) + " " + Q(language_.StringText("301")));
    };
    m.OnSimplifyReport = [this](const TSimplifyReport& r) {
        SetStatusMessage(QString::number(r.PointsBefore) + " -> " + QString::number(r.PointsAfter));
    };
    cncTree_->OnNewLaserCut = [this] { machining_->NewOperation(kOpLaserCut); };
    cncTree_->OnNewLaserPocket = [this] { machining_->NewOperation(kOpLaserPocket); };
    cncTree_->OnNewLaserEngrave = [this] { machining_->NewOperation(kOpLaserEngrave); };
    cncTree_->OnEditParams = [this](TOpManagerField& op) { machining_->EditParams(op); };
    cncTree_->OnShowToolpath = [this](TOpManagerField& op) { machining_->ShowToolpath(op); };
    simulation_ = std::make_unique<TSimulationSheet>(session_, *toolWin_,
                                                     [this](const QString& t) { SetStatusMessage(t); });
    cncTree_->OnSimulate = [this](TOpManagerField& op) { simulation_->Simulate(op); };
    cncTree_->OnTp2Geo = [this](TOpManagerField& op) { machining_->ToolpathToGeometry(op); };
    connect(showHidePath_, &QToolButton::clicked, this, [this] { machining_->ShowHideAll(); });
    vectorize_ = std::make_unique<TVectorizeSheet>(session_, *toolWin_, *dialogs_,
                                                   [this](const QString& t) { SetStatusMessage(t); });
    vectorize_->OpenLayersDialog = [this] { OpenLayersDialog(); };
    connect(Action("sbtVect"), &QAction::triggered, this, [this] { vectorize_->Start(); });
    Action("sbtVect")->setEnabled(true);
}

void TfrmMain::ShowOperations() {
    cncTree_->Rebuild();
    if (!session_.Operations->Operations.empty()) treeTabs_->setCurrentWidget(treeCnc_->parentWidget());
}

void TfrmMain::OpenGeo(const QString& nameIn, bool merge) {
    if (!merge && drawing_->ObjectsCount() > 0 && !CancellatoTutto()) return;
    fileKind_ = TFileKind::None;
    SetStatusMessage(Q(language_.StringText("400")));
    QString name = nameIn;
    if (name.isEmpty()) {
        const QString filter = merge ? QStringLiteral("Tarvel files (*.tvd)|*.TVD|")
                                     : QStringLiteral(
                                           "Bitmap/Vector files (*.tvd,*.bmp,*.jpg,*.png,*.dxf, *.stl, "
                                           "*.svg)|*.TVD;*.BMP;*.JPG;*.JPEG;"
                                           "*.PNG;*.DXF;*.STL;*.SVG;*.SVGZ|Tarvel files (*.tvd)|*.TVD|Dxf "
                                           "files (*.dxf)|*.DXF|Stl files "
                                           "(*.stl)|*.STL|Svg files (*.svg)|*.SVG;*.SVGZ|Image files "
                                           "(*.bmp,*.jpg,*.png)|*.BMP;*.JPG;*.JPEG;"
                                           "*.PNG|");
        name = dialogs_->OpenFileName(Q(config_.FilePath_Geo), filter);
        if (name.isEmpty()) {
            SetStatusMessage(QString());
            return;
        }
        config_.FilePath_Geo = QFileInfo(name).absolutePath().toStdString() + "/";
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A merged file never becomes the current file.
    const QString previousName = fileName_;
    fileName_ = name;
    recent_.Add(name);
    RebuildRecentMenu();
    scene_->DepthTest = false;

    const QString ext = QFileInfo(name).suffix().toUpper();
    TFileKind kind = TFileKind::Unknown;
    bool ok = false;
    TDialogSink sink(*dialogs_);
    const auto path = ToPath(name);
    std::optional<TImportReport> importReport;
    try {
        if (ext == "TVD") {
            kind = TFileKind::Drawing;
            drawing_->Messages = &sink;
            drawing_->LoadFromFile(path, merge);
            drawing_->Messages = nullptr;
            ok = true;
            ZoomToExtension();
        } else if (const TImportKind k = ImportKindOf(path); k != TImportKind::None) {
            // DXF, SVG and images come in through the one import path the
            // command line uses too, with the configuration's reading options.
            kind = k == TImportKind::Dxf           ? TFileKind::Dxf
                   : k == TImportKind::Svg         ? TFileKind::Svg
                   : ext == "JPG" || ext == "JPEG" ? TFileKind::Jpeg
                                                   : TFileKind::Bitmap;
            importReport = ImportForeignFile(path, config_, *drawing_, &sink, progress_.get());
            if (k == TImportKind::Image) {
                // The picture is kept for the engraving and tracing commands.
                const TBitmap2D* last = nullptr;
                drawing_->Objects.ForEach([&](TGraphicObject& o) {
                    if (auto* b = dynamic_cast<const TBitmap2D*>(&o)) last = b;
                });
                if (last) keptImage_ = std::make_unique<TRaster32>(last->Image);
            }
            ok = true;
            scene_->Rebuild(false);
            ZoomToExtension();
        } else if (ext == "STL") {
            kind = TFileKind::Stl;
            scene_->DepthTest = true;
            const auto bytes = ReadFileBytes(path);
            if (!bytes) throw std::runtime_error("Cannot read " + name.toStdString());
            TStreamReader r(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
            auto surf = std::make_unique<TPZ_STLSurf>(-1);
            surf->Mesh = ReadStlMesh(r);
            surf->UpdateExtension();
            drawing_->AddObject(-1, std::move(surf));
            ok = true;
            ZoomToExtension();
        }
    } catch (const std::exception& e) {
        drawing_->Messages = nullptr;
        QApplication::restoreOverrideCursor();
        scene_->Rebuild(false);
        ShowError(QString::fromUtf8(e.what()));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // A damaged drawing file may have added operations before its error:
    // the tree shows whatever the manager holds.
    if (kind == TFileKind::Drawing) ShowOperations();
    if (ok || kind == TFileKind::Unknown) fileKind_ = kind;
    if (kind == TFileKind::Unknown) {
        QApplication::restoreOverrideCursor();
        dialogs_->Message(IDialogs::Icon::Warning, Q(language_.StringText("450")),
                          Q(language_.StringText("458")));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        SetStatusMessage(kind == TFileKind::Drawing ? QString() : Q(language_.StringText("416")));
        UpdateCaption();
        geoTree_->ExpandListed();
    }
    QApplication::restoreOverrideCursor();
    // The file's own current layer: new objects go there.
    CurrLayerInfo();
    if (merge) {
        fileName_ = previousName;
        UpdateCaption();
    }
    // The user places what came in, or takes it back out.
    if (ok && importReport) {
        toolWin_->HidePanel();
        importSheet_->OnCancelled = [this, merge] {
            // An opened file that is taken back out leaves an empty, unnamed drawing.
            if (!merge) {
                fileName_.clear();
                fileKind_ = TFileKind::None;
            }
            UpdateCaption();
            SetStatusMessage(QString());
            scene_->Rebuild(false);
            ZoomToExtension();
        };
        importSheet_->Open(*importReport, name);
    }
    std::setlocale(LC_NUMERIC, "C");
}

void TfrmMain::LoadBlockLibrary(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    try {
        const auto bytes = ReadFileBytes(file);
        if (!bytes) throw ECADFileNotValid("the file cannot be read");
        TStreamReader r(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()),
                        "TCADCmp.LoadLibrary: Invalid stream.");
        drawing_->LoadLibrary(r);
    } catch (const std::exception& e) {
        ShowError(Q(file.string()) + ": " + QString::fromUtf8(e.what()));
    }
}

void TfrmMain::ExportDrawing(const std::vector<std::int32_t>* only) {
    if (drawing_->ObjectsCount() == 0) {
        dialogs_->Message(IDialogs::Icon::Warning, Q(language_.StringText("406")),
                          Q(language_.StringText("405")));
        return;
    }
    const QFileInfo fi(fileName_);
    const QString initial =
        fileName_.isEmpty() ? QStringLiteral("*") : fi.path() + "/" + fi.completeBaseName();
    const QString chosen =
        dialogs_->SaveFileName(initial, "Dxf files (*.dxf)|*.DXF|Svg files (*.svg)|*.SVG|", "dxf");
    if (chosen.isEmpty()) return;
    try {
        // Written whole or not at all; other programs read it back.
        const TExportResult r = ExportDrawingFile(ToPath(chosen), *drawing_, only);
        QString text = Q(language_.StringText("strExported"))
                           .replace(QLatin1String("%1"), QString::number(r.Shapes))
                           .replace(QLatin1String("%2"), chosen);
        if (r.LeftOut > 0)
            text += "  " + Q(language_.StringText("strExportLeftOut"))
                               .replace(QLatin1String("%1"), QString::number(r.LeftOut));
        SetStatusMessage(text);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TfrmMain::SaveDrawing(bool) {
    if (drawing_->ObjectsCount() == 0) {
        dialogs_->Message(IDialogs::Icon::Warning, Q(language_.StringText("406")),
                          Q(language_.StringText("405")));
        return;
    }
    SetStatusMessage(Q(language_.StringText("402")));
    const QFileInfo fi(fileName_);
    const QString initial =
        fileName_.isEmpty() ? QStringLiteral("*") : fi.path() + "/" + fi.completeBaseName();
    const QString chosen = dialogs_->SaveFileName(
        initial,
        "Tarvel files (*.tvd)|*.TVD|Dxf files (*.dxf)|*.DXF|Txt files (*.txt)|*.TXT|Hpgl files (*.hgl)|*.HGL",
        "tvd");
    if (chosen.isEmpty()) {
        SetStatusMessage(QString());
        return;
    }
    const QString ext = QFileInfo(chosen).suffix().toUpper();
    const int cls = ext == "TVD" ? 1 : ext == "DXF" ? 2 : ext == "TXT" ? 3 : ext == "HPG" ? 4 : 0;
    if (cls == 0) {
        dialogs_->Message(IDialogs::Icon::Warning, Q(language_.StringText("406")),
                          Q(language_.StringText("458")));
        return;
    }
    SetStatusMessage(QString());
    if (cls != 1) {
        // Exports in these formats are commands of their own.
        dialogs_->Message(IDialogs::Icon::Information, Q(language_.StringText("404")),
                          Q(language_.StringText("403")));
        return;
    }
    try {
        drawing_->SaveToFile(ToPath(chosen));
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // Only a file that was written becomes the current file.
    fileName_ = chosen;
    recent_.Add(chosen);
    RebuildRecentMenu();
    UpdateCaption();
}

void TfrmMain::RebuildRecentMenu() {
    recentMenu_->clear();
    for (const QString& name : recent_.Names()) {
        QAction* a = recentMenu_->addAction(QFileInfo(name).fileName());
        a->setData(name);
        a->setToolTip(name);
    }
}

// ---- layers ----

void TfrmMain::OpenLayersDialog() {
    layersDlg_->Open();
    CurrLayerInfo();
}

// ---- geometry tree ----

void TfrmMain::TreeClicked(QTreeWidgetItem* item) {
    if (!item || item == geoTree_->Root()) return;
    if (item->data(0, TGeoTree::kLayerRole).toInt() > 0) {
        currentLayerNode_ = item;
        return;
    }
    bool ok = false;
    const int id = item->data(0, TGeoTree::kObjectRole).toInt(&ok);
    if (!ok) return;
    if (TGraphicObject* o = drawing_->GetObject(id)) {
        scene_->SelectionList = {o};
        scene_->ShowSelectionOnly();
        treeTabs_->setCurrentIndex(0);
        cad_->Info().ShowObject(*o);
    }
}

void TfrmMain::TreeContextMenu(const QPoint& pos) {
    auto* tree = findChild<QTreeWidget*>("TreeGeo");
    QTreeWidgetItem* item = tree->itemAt(pos);
    if (!item || item == geoTree_->Root()) return;
    menuNode_ = item;
    const bool layer = item->data(0, TGeoTree::kLayerRole).toInt() > 0;
    if (layer) currentLayerNode_ = item;
    for (const char* name : {"mnuLayerDlg", "mnuOnOff", "mnuHideAllBut", "mnuShowAll"})
        findChild<QAction*>(name)->setVisible(layer);
    findChild<QAction*>("mnuTreeDelete")->setVisible(!layer);
    treeMenu_->popup(tree->viewport()->mapToGlobal(pos));
}

void TfrmMain::LayerOnOff(QTreeWidgetItem* node) {
    if (!node) return;
    const int layer = node->data(0, TGeoTree::kLayerRole).toInt() - 1;
    if (layer < 0) return;
    TPZ_21Layer& l = drawing_->Layers[layer];
    l.Visible = !l.Visible;
    TGeoTree::SetLayerImage(node, l.Visible);
    scene_->Rebuild(false);
}

void TfrmMain::HideAllButThis(QTreeWidgetItem* node) {
    if (!node) return;
    for (int i = 0; i < TPZ_20Layers::Count(); ++i) {
        TPZ_21Layer& l = drawing_->Layers[i];
        if (!l.TreeNode) continue;
        l.Visible = l.TreeNode == node;
        TGeoTree::SetLayerImage(static_cast<QTreeWidgetItem*>(l.TreeNode), l.Visible);
    }
    scene_->Rebuild(false);
}

void TfrmMain::ShowAllLayers() {
    for (int i = 0; i < TPZ_20Layers::Count(); ++i) {
        TPZ_21Layer& l = drawing_->Layers[i];
        if (!l.TreeNode) continue;
        l.Visible = true;
        TGeoTree::SetLayerImage(static_cast<QTreeWidgetItem*>(l.TreeNode), true);
    }
    scene_->Rebuild(false);
}

void TfrmMain::DeleteTreeObject(QTreeWidgetItem* node) {
    if (!node) return;
    bool ok = false;
    const std::int32_t id = node->data(0, TGeoTree::kObjectRole).toInt(&ok);
    if (!ok || !drawing_->GetObject(id)) return;
    scene_->ClearOverlay();
    undo_->Record(ukDelete, std::span(&id, 1));
    menuNode_ = nullptr;
    drawing_->DeleteObject(id);
    scene_->Rebuild(false);
}

// ---- window ----

void TfrmMain::RestoreWindowPosition() {
    setGeometry(config_.fWPL, config_.fWPT, std::max(config_.fWPW, 800), std::max(config_.fWPH, 600));
    if (config_.fWPMax) setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::StoreWindowPosition() {
    config_.fWPMax = isMaximized();
    QRect g = isMaximized() ? normalGeometry() : geometry();
    config_.fWPL = g.left();
    config_.fWPT = g.top();
    config_.fWPW = g.width();
    config_.fWPH = g.height();
}

void TfrmMain::SaveSettings() {
    StoreWindowPosition();
    config_.Save();
    IniFile ini = IniFile::Load(config_.ConfigFile).value_or(IniFile());
    ini.WriteString("Toolbar", "State", saveState().toBase64().toStdString());
    recent_.Save(ini);
    try {
        ini.Save(config_.ConfigFile);
    } catch (const std::exception&) {
        // Writing the settings at close may fail; the program closes anyway.
    }
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    scene_->Resized(scene_->Viewer()->width(), scene_->Viewer()->height());
    ZoomToExtension();
    if (!StartFile.isEmpty()) {
        const QString name = StartFile;
        QMetaObject::invokeMethod(
            this, [this, name] { OpenGeo(name, false); }, Qt::QueuedConnection);
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!dialogs_->Question(Q(language_.StringText("450")), Q(language_.StringText("451")))) {
        event->ignore();
        return;
    }
    if (toolWin_) toolWin_->HidePanel();
    SaveSettings();
    event->accept();
}

}  // namespace vornik
