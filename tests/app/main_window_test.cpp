#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <set>

#include "app/about_dialog.h"
#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/grbl_panel/grbl_panel.h"
#include "fake_dialogs.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/undo.h"
#include "test_support.h"
#include "view/pz_scene.h"

using namespace vornik;

TEST(MainWindow, HasTheLayoutsNamedParts) {
    TAppConfig config;
    TLanguage language;
    test::FakeDialogs dialogs;
    TfrmMain w(config, language, nullptr, &dialogs, false);
    EXPECT_EQ(w.windowTitle(), "Vornik");
    for (const char* bar : {"tbrFile", "tbrCreate", "tbrView", "tbrEdit"})
        EXPECT_NE(w.findChild<QToolBar*>(bar), nullptr) << bar;
    for (const char* widget :
         {"toolWin", "tabGeo", "TreeGeo", "SGInfoEdit", "tabCnc", "TreeCnc", "sbtChangePst", "sbtRunPst",
          "sbtShowHidePath", "tbrStatusBar", "lblCoordinate", "StatusBarMess", "sbtLayer", "sbtDone",
          "sbtCancel", "pnlGraphicView"})
        EXPECT_NE(w.findChild<QWidget*>(widget), nullptr) << widget;
}

// Every command a user can reach on the file, view and edit tool bars does
// something he can see: a dialog, a message, a panel, a changed view or drawing.
TEST(MainWindow, EachReachableCommandDoesSomething) {
    test::TempDir dir;
    TAppConfig config(dir.path());
    TLanguage language;
    language.Open(VORNIK_SOURCE_DIR "/resources", "languages/english");
    test::FakeDialogs dialogs;
    TfrmMain w(config, language, nullptr, &dialogs, false);
    w.resize(1000, 700);
    auto scale = [&] { return w.Scene().Camera.SceneScale; };
    auto line = [&] {
        TGraphicObject* l =
            w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(100, 50)));
        w.Undo().Record(ukCreate, std::vector<std::int32_t>{l->ID});
    };
    struct Case {
        const char* action;
        std::function<void()> before;
        std::function<bool(double scaleBefore)> happened;
    };
    int files = 0;
    auto askedForAFile = [&](double) { return dialogs.FileDialogs > files; };
    auto warned = [&](double) { return !dialogs.Shown.isEmpty(); };
    auto zoomed = [&](double before) { return scale() != before; };
    const std::vector<Case> cases = {
        {"sbtOpen", {}, askedForAFile},
        {"mnuMerge", {}, askedForAFile},
        {"sbtSave", {}, warned},  // nothing to save: a warning
        {"mnuSaveAs", {}, warned},
        {"sbtNew", line, [&](double) { return w.Drawing().ObjectsCount() == 0 && !dialogs.Shown.isEmpty(); }},
        {"sbtSetting", {}, [&](double) { return w.ToolWin().IsShowing(); }},
        {"sbtZoomIn", {}, zoomed},
        {"sbtZoomBack", {}, zoomed},
        {"sbtAutozoom", line, zoomed},
        {"sbtUndo", line, [&](double) { return w.Drawing().ObjectsCount() == 0; }},
        {"mnuEditNc", {}, askedForAFile},
        {"mnuCncGrbl", {}, [&](double) { return w.GrblPanel().isVisible(); }},
    };
    for (const Case& c : cases) {
        QAction* a = w.findChild<QAction*>(c.action);
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_TRUE(a->isEnabled()) << c.action;
        w.ToolWin().HidePanel();
        w.Drawing().DeleteAllObjects();
        dialogs.Shown.clear();
        files = dialogs.FileDialogs;
        if (c.before) c.before();
        const double before = scale();
        a->trigger();
        EXPECT_TRUE(c.happened(before)) << c.action;
    }
}

TEST(MainWindow, LanguageSwitchRelabels) {
    TAppConfig config;
    TLanguage language;
    test::FakeDialogs dialogs;
    TfrmMain w(config, language, nullptr, &dialogs, false);
    ASSERT_TRUE(language.Open(VORNIK_SOURCE_DIR "/resources", "languages/english"));
    ApplyLanguage({&w}, language);
    EXPECT_EQ(w.findChild<QAction*>("sbtNew")->text(), "New");
    ASSERT_TRUE(language.Open(VORNIK_SOURCE_DIR "/resources", "languages/italiano"));
    ApplyLanguage({&w}, language);
    EXPECT_EQ(w.findChild<QAction*>("sbtNew")->text(), "Nuovo");
    EXPECT_EQ(w.findChild<QAction*>("sbtNew")->toolTip(), "Nuovo disegno");
}

TEST(MainWindow, WindowKeysAreAppliedAndSavedAtClose) {
    test::TempDir dir;
    TAppConfig config(dir.path());
    config.fWPL = 40;
    config.fWPT = 50;
    config.fWPW = 900;
    config.fWPH = 700;
    TLanguage language;
    test::FakeDialogs dialogs;
    TfrmMain w(config, language, nullptr, &dialogs, false);
    EXPECT_EQ(w.geometry().width(), 900);
    EXPECT_EQ(w.geometry().height(), 700);
    w.show();
    w.resize(1000, 650);
    w.close();
    TAppConfig saved(dir.path());
    saved.Load();
    EXPECT_EQ(saved.fWPW, 1000);
    EXPECT_EQ(saved.fWPH, 650);
    EXPECT_FALSE(saved.fWPMax);
}

// Every command of the tool bars, the status bar's tools and the view's and
// geometry tree's context menus can be found in the menu bar, as the same
// action, so its state and keys agree with the button's.
TEST(MainWindow, MenuBarHoldsEveryCommand) {
    TAppConfig config;
    TLanguage language;
    language.Open(VORNIK_SOURCE_DIR "/resources", "languages/english");
    test::FakeDialogs dialogs;
    TfrmMain w(config, language, nullptr, &dialogs, false);
    std::set<QAction*> inBar;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            inBar.insert(a);
            if (a->menu()) collect(a->menu());
        }
    };
    for (QAction* top : w.menuBar()->actions()) collect(top->menu());
    QStringList titles;
    for (QAction* top : w.menuBar()->actions()) titles << top->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Draw", "&Modify", "M&achining", "&Tools", "&Help"}));

    // Twins of the same command (a context-menu copy of a tool-bar button) need one entry.
    const std::set<QString> twins = {"mnuZoomIn", "mnuZoomOut", "mnuAutozoom", "mnuZoomWin", "mnuPan",
                                     "mnuDone",   "mnuCancel",  "mnuCoord",    "sbtSnap",   "sbtLayer",
                                     "sbtUseOrtho", "sbtWinSel", "mnuSnap2Grid", "mnuOnOff", "mnuHideAllBut",
                                     "mnuTreeDelete", "sbtCnc", "sbtSave", "sbtOpen",
                                     // Snap modes: the status bar's drop-down is in the bar.
                                     "mnuEndPoint", "mnuMidPoint", "mnuCenter", "mnuPoint", "mnuAuto"};
    auto check = [&](QWidget* holder) {
        for (QAction* a : holder->actions()) {
            if (a->isSeparator() || a->objectName().isEmpty() || twins.count(a->objectName())) continue;
            if (a->menu() && !a->objectName().startsWith("sbt")) continue;
            // A split button runs one of its drop-down's commands, which are in the bar.
            if (w.findChild<QMenu*>(a->objectName() + "Menu")) continue;
            EXPECT_TRUE(inBar.count(a)) << a->objectName().toStdString() << " of "
                                        << holder->objectName().toStdString();
        }
    };
    for (QToolBar* bar : w.findChildren<QToolBar*>()) check(bar);
    for (const char* name : {"PopupDestro", "PopupTreeGeo", "mnuCnc", "sbtPointMenu", "sbtLineMenu", "sbtCircleMenu",
                             "sbtArcMenu", "sbtEllipseMenu"})
        if (auto* m = w.findChild<QMenu*>(name)) check(m);
        else ADD_FAILURE() << name;
    // Menu keys are the actions' own.
    EXPECT_EQ(w.findChild<QAction*>("mnuSave")->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(w.findChild<QAction*>("mnuLayerDlg")->shortcut(), QKeySequence("Ctrl+L"));
}

TEST(MainWindow, AboutShowsTheVersionAndTheAcknowledgements) {
    TAppConfig config;
    TLanguage language;
    language.Open(VORNIK_SOURCE_DIR "/resources", "languages/italiano");
    test::FakeDialogs dialogs;
    TfrmMain w(config, language, nullptr, &dialogs, false);
    w.findChild<QAction*>("sbtAbout")->trigger();
    auto* about = w.findChild<TAboutDialog*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "Informazioni su Vornik");
    EXPECT_EQ(about->findChild<QLabel*>("lblVersion")->text(), "Versione " + TAboutDialog::Version());
    EXPECT_FALSE(TAboutDialog::Version().isEmpty());
    for (const char* needed : {"Qt 6", "Clipper", "Expat", "zlib", "libjpeg", "Dr. A. V. Hershey", "James Hurt"})
        EXPECT_TRUE(about->Acknowledgements().contains(needed)) << needed;
    about->close();
}
