#include "app/main_window.h"

#include "app/apply_language.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vornik {

TfrmMain::TfrmMain(TAppConfig& config, TLanguage& language, QWidget* parent)
    : QMainWindow(parent), config_(config), language_(language) {
    setObjectName("frmMain");
    setWindowTitle(TitleBase());
    setMinimumSize(800, 600);

    auto* view = new QWidget(this);
    view->setObjectName("pnlGraphicView");
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    const auto bg = static_cast<std::uint32_t>(config_.BackGround);  // 0x00BBGGRR
    pal.setColor(QPalette::Window, QColor(bg & 0xFF, (bg >> 8) & 0xFF, (bg >> 16) & 0xFF));
    view->setPalette(pal);
    setCentralWidget(view);

    BuildToolBars();
    BuildToolWindow();
    BuildStatusBar();
    RestoreWindowPosition();
}

QAction* TfrmMain::AddAction(QToolBar* bar, const char* name, const char* text) {
    auto* a = new QAction(QString::fromLatin1(text), this);
    a->setObjectName(QString::fromLatin1(name));
    bar->addAction(a);
    return a;
}

void TfrmMain::BuildToolBars() {
    struct Bar {
        const char* name;
        std::vector<std::pair<const char*, const char*>> actions;
    };
    const std::vector<Bar> bars = {
        {"tbrFile",
         {{"sbtNew", "New"}, {"sbtOpen", "Open"}, {"mnuMerge", "Merge"}, {"sbtSave", "Save"},
          {"mnuSaveAs", "Save As"}, {"sbtExit", "Close"}, {"sbtVect", "Vectorize"}, {"sbtCnc", "Machining"},
          {"sbtSetting", "Settings"}, {"sbtAbout", "About"}}},
        {"tbrCreate", {}},
        {"tbrView",
         {{"sbtAutozoom", "Autozoom"}, {"sbtZoomIn", "Zoom +"}, {"sbtZoomBack", "Zoom -"}, {"sbtRedraw", "Redraw"},
          {"sbtTopView", "Top"}, {"sbtFrontView", "Front"}, {"sbtSideView", "Side"}, {"sbtIsoView", "Iso"},
          {"sbtZoomWin", "Zoom Win"}, {"sbtPan", "Pan"}}},
        {"tbrEdit", {{"sbtUndo", "Undo"}}},
    };
    for (const auto& b : bars) {
        auto* bar = addToolBar(QString::fromLatin1(b.name));
        bar->setObjectName(QString::fromLatin1(b.name));
        for (const auto& [name, text] : b.actions) AddAction(bar, name, text);
    }
}

void TfrmMain::BuildToolWindow() {
    auto* dock = new QDockWidget(this);
    dock->setObjectName("toolWin");
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* tabs = new QTabWidget(dock);
    tabs->setObjectName("tabsTree");
    tabs->setMinimumWidth(236);
    tabs->setMaximumWidth(500);

    auto* geo = new QWidget;
    geo->setObjectName("tabGeo");
    auto* geoLayout = new QVBoxLayout(geo);
    auto* treeGeo = new QTreeWidget(geo);
    treeGeo->setObjectName("TreeGeo");
    treeGeo->setHeaderHidden(true);
    auto* info = new QTableWidget(0, 2, geo);
    info->setObjectName("SGInfoEdit");
    info->horizontalHeader()->setStretchLastSection(true);
    info->hide();
    geoLayout->addWidget(treeGeo);
    geoLayout->addWidget(info);
    tabs->addTab(geo, "Geometry");

    auto* cnc = new QWidget;
    cnc->setObjectName("tabCnc");
    auto* cncLayout = new QVBoxLayout(cnc);
    auto* treeCnc = new QTreeWidget(cnc);
    treeCnc->setObjectName("TreeCnc");
    treeCnc->setHeaderHidden(true);
    cncLayout->addWidget(treeCnc);
    auto* buttons = new QHBoxLayout;
    for (auto [name, text] : {std::pair{"sbtChangePst", "Post"}, {"sbtRunPst", "Write"}, {"sbtShowHidePath", "Path"}}) {
        auto* b = new QToolButton(cnc);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        buttons->addWidget(b);
    }
    cncLayout->addLayout(buttons);
    tabs->addTab(cnc, "Machining");

    dock->setWidget(tabs);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void TfrmMain::BuildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName("tbrStatusBar");
    setStatusBar(bar);
    auto* coord = new QLabel("X: 0 Y: 0", bar);
    coord->setObjectName("lblCoordinate");
    coord->setMinimumWidth(160);
    bar->addWidget(coord);
    auto* mess = new QLabel(bar);
    mess->setObjectName("StatusBarMess");
    mess->setMinimumWidth(150);
    bar->addWidget(mess, 1);
    for (auto [name, text] : {std::pair{"sbtUseOrtho", "Ortho"}, {"sbtWinSel", "Win"}, {"sbtAxisOnOff", "Axis"},
                              {"sbtGridOnOff", "Grid"}, {"sbtCancel", "Cancel"}, {"sbtDone", "Done"},
                              {"sbtLayer", "Layer 0"}}) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        bar->addPermanentWidget(b);
    }
    auto* col = new QLabel(bar);
    col->setObjectName("SpTBXCLCol");
    col->setFixedSize(16, 16);
    bar->addPermanentWidget(col);
}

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

void TfrmMain::closeEvent(QCloseEvent* event) {
    StoreWindowPosition();
    config_.Save();
    event->accept();
}

}  // namespace vornik
