#pragma once
// TfrmMain: the program's main window. It owns the window layout (tool bars,
// status bar, the left tool window with the geometry and machining trees, and
// the drawing view) and keeps the configuration's window keys.
#include "config/app_config.h"
#include "config/language.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QTabWidget;
class QToolBar;
class QTreeWidget;

namespace vornik {

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    TfrmMain(TAppConfig& config, TLanguage& language, QWidget* parent = nullptr);

    // The window title base, the product name.
    static QString TitleBase() { return QStringLiteral("Vornik"); }

    // Applies the configuration's window position, size and maximized state.
    void RestoreWindowPosition();
    // Stores the window's current position and size into the configuration.
    void StoreWindowPosition();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddAction(QToolBar* bar, const char* name, const char* text);
    void BuildToolBars();
    void BuildToolWindow();
    void BuildStatusBar();

    TAppConfig& config_;
    TLanguage& language_;
};

}  // namespace vornik
