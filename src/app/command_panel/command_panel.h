#pragma once
// TfrmToolWin: the command panel. One tool window with a sheet for every
// command that takes parameters; a command shows only its own sheets, and
// while the panel shows, the main window's file, create, edit and
// recent-command tool bars and its tree tabs are disabled, so one command at
// a time owns the panel. Holds the settings and post-selection sheets.
#include <QList>
#include <QPoint>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>

class QTabWidget;
class QLineEdit;
class QComboBox;
class QListWidget;
class QPushButton;

namespace vornik {

class TfrmMain;
class TfrmPstEditor;

class TfrmToolWin : public QWidget {
    Q_OBJECT
public:
    explicit TfrmToolWin(TfrmMain& main);

    // The folder holding languages/ (the program folder).
    std::filesystem::path ProgramFolder;

    // Shows the listed sheets with the given client size and the caption
    // ToolWinText(key). Returns false (and does nothing) while the panel
    // already shows another command's sheets.
    bool OpenSheets(const QList<QWidget*>& sheets, int width, int height, const char* captionKey);
    void ShowPanel();
    void HidePanel();
    // Without notify, OnHidden is not called (OnHiddenOnce is).
    void HidePanel(bool notify);
    // Showing a sheet that does not give way.
    bool IsShowing() const;
    // A sheet that gives way: while it is the one shown, the panel counts as
    // free, and the next command's OpenSheets hides it first (its clean-up runs).
    QWidget* YieldingSheet = nullptr;

    void OpenSettings();
    void OpenPostSelection();

    // Refills the language-dependent texts (after ApplyLanguage).
    void RefreshTexts();
    // Fills every settings control from the configuration.
    void FillSettings();
    // Runs before a sheet is shown for the first time in a command.
    std::map<QWidget*, std::function<void()>> TabClick;
    // Adds a sheet another window's code builds (hidden until a command asks for it).
    void AddSheet(QWidget* sheet, const QString& tabText);
    // Runs each time the panel hides (the machining commands release the
    // operation being defined).
    std::function<void()> OnHidden;
    // Runs once when the panel hides next, before OnHidden: the clean-up of
    // a command's sheet, which leaves the panel's own OnHidden alone.
    std::function<void()> OnHiddenOnce;

    QWidget* SheetSettings() const { return sheetSettings_; }
    QWidget* SheetPostSel() const { return sheetPostSel_; }
    QWidget* SheetSim() const { return sheetSim_; }
    // The post editor the post-selection sheet's Edit button opens modally;
    // made when first asked for.
    TfrmPstEditor& PostEditor();
    // The post sheet's machine profile: none (the plain estimate) or a saved one.
    QComboBox* cmbPostMachine = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildSettingsSheet();
    QWidget* BuildPostSheet();
    void SetToolbarsEnabled(bool on);
    void FillTolerances();
    void FillColors();
    void FillPostSheet();
    void ChoosePost(const QString& name);
    // The machine profile chosen for the current post (0: none).
    void ChoosePostMachine(int index);
    void ChangeLanguage(const QString& name);

    TfrmMain& main_;
    QTabWidget* pages_ = nullptr;
    QWidget* sheetSettings_ = nullptr;
    QWidget* sheetPostSel_ = nullptr;
    QWidget* sheetSim_ = nullptr;
    QLineEdit* txtExtension_ = nullptr;
    TfrmPstEditor* postEditor_ = nullptr;  // a child window of the panel
    bool filling_ = false;
    bool hasPosition_ = false;
};

}  // namespace vornik
