#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include "app/apply_language.h"
#include "fake_dialogs.h"
#include "test_support.h"

using namespace vornik;

TEST(MainWindow, HasTheLayoutsNamedParts) {
    TAppConfig config;
    TLanguage language;
    test::FakeDialogs dialogs;
    TfrmMain w(config, language, nullptr, &dialogs, false);
    EXPECT_EQ(w.windowTitle(), "Vornik");
    for (const char* bar : {"tbrFile", "tbrCreate", "tbrView", "tbrEdit"})
        EXPECT_NE(w.findChild<QToolBar*>(bar), nullptr) << bar;
    for (const char* action : {"sbtNew", "sbtOpen", "sbtSave", "sbtUndo", "sbtAutozoom", "sbtSetting"})
        EXPECT_NE(w.findChild<QAction*>(action), nullptr) << action;
    for (const char* widget :
         {"toolWin", "tabGeo", "TreeGeo", "SGInfoEdit", "tabCnc", "TreeCnc", "sbtChangePst", "sbtRunPst",
          "sbtShowHidePath", "tbrStatusBar", "lblCoordinate", "StatusBarMess", "sbtLayer", "sbtDone",
          "sbtCancel", "pnlGraphicView"})
        EXPECT_NE(w.findChild<QWidget*>(widget), nullptr) << widget;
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
