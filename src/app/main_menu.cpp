// The menu bar: every command of the tool bars and context menus, grouped so
// a user can find any of them by reading. Each item is the very action of its
// button, so enabling, checking, captions and keys always agree.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QTreeWidget>
#include <map>

#include "app/about_dialog.h"
#include "app/cad_commands.h"
#include "app/machining/cnc_tree.h"
#include "app/main_window.h"

namespace vornik {

namespace {

// One menu of the bar: its object name (the language file's key) and its
// items by action name; "-" is a separator, ">name" an existing drop-down
// menu shown as a submenu.
struct TMenuTable {
    const char* name;
    const char* title;
    std::vector<const char*> items;
};

}  // namespace

void TfrmMain::BuildMenuBar() {
    // Buttons of the machining tab that are widgets, not actions, get an
    // action for the menu that presses them.
    auto pressing = [this](const char* name, const char* text, QToolButton* button) {
        QAction* a = AddAction(nullptr, name, text, nullptr);
        connect(a, &QAction::triggered, button, &QToolButton::click);
    };
    pressing("mnuBarPost", "Post-processor...", changePst_);
    pressing("mnuBarWrite", "Write G-code", runPst_);
    pressing("mnuBarPaths", "Show or hide the toolpaths", showHidePath_);

    const TMenuTable menus[] = {
        {"mnuBarFile",
         "&File",
         {"sbtNew", "sbtOpen", ">mnuRecentF", "mnuMerge", "-", "mnuSave", "mnuSaveAs", "mnuExport", "mnuExportSel", "-",
          "sbtExit"}},
        {"mnuBarEdit",
         "&Edit",
         {"sbtUndo", "sbtRedo", "-", "sbtDelete", "-", "sbtDone", "sbtCancel", "-", "mnuLayerDlg", "mnuShowAll"}},
        {"mnuBarView",
         "&View",
         {"sbtAutozoom", "sbtZoomIn", "sbtZoomBack", "sbtZoomWin", "sbtPan", "sbtRedraw", "-", "sbtTopView",
          "sbtFrontView", "sbtSideView", "sbtIsoView", "-", "sbtAxisOnOff", "sbtGridOnOff", "-", "mnuShowEndPt"}},
        {"mnuBarDraw",
         "&Draw",
         {"mnuSubPoint",
          "mnuPointGrid",
          "mnuBoltCircle",
          "-",
          "mnuSubLine",
          "mnuLinePolar",
          "sbtRect",
          "-",
          "mnuCircleCtPt",
          "mnuCircleCtDia",
          "mnuCircle3Pt",
          "-",
          "mnuArcCtPtSaEa",
          "mnuArcPolar",
          "mnuArc3Pt",
          "-",
          "mnuEllipseClose",
          "mnuEllipseOpen",
          "-",
          "sbtPolyline",
          "sbtSpline",
          "mnuTextTT",
          "mnuTextSL",
          "-",
          "mnuLinePerp",
          "mnuLineTan2",
          "mnuLineTanAngle",
          "mnuLineTanPt",
          "mnuCircleTan1",
          "mnuCircleTan2"}},
        {"mnuBarModify",
         "&Modify",
         {"sbtTranslate", "sbtRotate", "sbtScale", "sbtMirror", "-", "sbtTrim", "sbtBreak", "sbtDivide", "sbtJoin",
          "sbtExtend", "sbtFillet", "sbtOffset", "-", "sbtExplode", "sbtSimplify", "sbtMoveNode", "-", "sbtDelete",
          "mnuDelSmall", "mnuChangeLayer"}},
        {"mnuBarMachining",
         "M&achining",
         {"mnuCncLaserCut", "mnuCncLaserPocket", "mnuCncLaserEng", "mnuCncWrite", "mnuPtAlong", "-",
          "mnuBarOperation", "-", "mnuBarPost", "mnuBarWrite", "mnuBarPaths", "-", "mnuEditNc", "mnuCncGrbl",
          "-", "mnuCncNew"}},
        {"mnuBarTools",
         "&Tools",
         {"sbtSelEntity", "sbtDistance", "sbtCoord", "-", ">mnuSnap", "mnuOrtho", "mnuWinSelect",
          "mnuSBGridSet", "-", "sbtVect", "-", "sbtSetting"}},
        {"mnuBarHelp", "&Help", {"sbtAbout"}},
    };
    // The drop-down menus of buttons shown again as submenus.
    const std::map<QString, QMenu*> dropDowns = {{"mnuRecentF", recentMenu_}, {"mnuSnap", cad_->SnapMenu()}};
    QMenu* machining = nullptr;
    QMenuBar* bar = menuBar();
    bar->setObjectName("mnuBar");
    for (const TMenuTable& table : menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(table.title));
        menu->setObjectName(QString::fromLatin1(table.name));
        if (QLatin1String(table.name) == QLatin1String("mnuBarMachining")) machining = menu;
        for (const char* item : table.items) {
            const QLatin1String name(item);
            if (name == QLatin1String("-")) {
                menu->addSeparator();
            } else if (name.startsWith('>')) {
                if (QMenu* sub = dropDowns.at(QString(name.mid(1)))) menu->addMenu(sub);
            } else if (name == QLatin1String("mnuBarOperation")) {
                operationMenu_ = menu->addMenu(QStringLiteral("Operation"));
                operationMenu_->setObjectName("mnuBarOperation");
            } else {
                menu->addAction(Action(item));
            }
        }
    }
    // The operation submenu holds the machining tree's menu for its current
    // node, made afresh each time the machining menu opens.
    connect(machining, &QMenu::aboutToShow, this, [this] {
        operationMenu_->clear();
        QTreeWidgetItem* item = treeCnc_->currentItem();
        QMenu* nodeMenu = item ? cncTree_->BuildContextMenu(item, operationMenu_) : nullptr;
        if (nodeMenu)
            for (QAction* a : nodeMenu->actions()) {
                // The node menu keeps running the actions: it lives with them.
                operationMenu_->addAction(a);
            }
        operationMenu_->setEnabled(nodeMenu && !nodeMenu->actions().isEmpty());
    });
    connect(Action("sbtAbout"), &QAction::triggered, this, [this] { ShowAbout(); });
}

void TfrmMain::ShowAbout() {
    if (!about_) about_ = new TAboutDialog(language_, this);
    about_->RefreshTexts();
    about_->show();
    about_->raise();
}

}  // namespace vornik
