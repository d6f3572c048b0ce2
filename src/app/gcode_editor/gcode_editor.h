#pragma once
// TfrmGCodeEditor: the G-code editor window, one tab per text. Files of any
// size open at once (each tab is a TGCodeView over a line buffer); unsaved
// changes are marked with "*" on the tab and never lost without a question;
// the tools (find and replace, go to line, word count, line numbers, the feed
// and speed calculator, the base converter) act on the current tab.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

#include "app/dialogs.h"
#include "config/language.h"

class QAction;
class QMenu;
class QLabel;
class QPrinter;
class QTabWidget;

namespace vornik {

class TGCodeView;

class TfrmGCodeEditor final : public QMainWindow {
    Q_OBJECT
public:
    TfrmGCodeEditor(IDialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmGCodeEditor() override;

    // Opens a file in a new tab (a tab already showing it is closed first,
    // without a question). False, with a message, when it cannot be read.
    bool OpenFile(const QString& file, bool readOnly = false);
    void NewTab();
    // Saves the current tab: an untitled one through Save As. False when not saved.
    bool Save();
    bool SaveAs();
    // Closes the current tab, asking when it has changes; false when the user cancels.
    bool CloseTab();

    // ---- tools ----
    void Search();
    void SearchAgain();
    void Replace();
    void GoToLine();
    void WordCount();
    void AddLineNumbers();
    void FeedSpeedCalculator();
    void BaseConverter();
    void InsertDateTime();
    void ToggleReadOnly();
    void NextTab();
    void ShowShortcuts();
    // Prints the current tab with the page number in the header (and the file
    // name when asked) through the print dialog; PrintTo draws the pages.
    void Print();
    void PrinterSetup();
    // "&Font...": the font dialog for the current editor; new tabs take it too.
    void ChooseFont();
    void PrintTo(QPrinter& printer) const;
    enum class TPrintPlace { None, Header, Footer };
    TPrintPlace PageNumberPlace = TPrintPlace::Header;
    TPrintPlace FileNamePlace = TPrintPlace::None;

    TGCodeView* Current() const;
    // The Tools menu, for commands other windows add (the backplot's bar).
    QMenu* ToolsMenu() const { return toolsMenu_; }
    int TabCount() const;
    QString TabCaption(int i) const;
    QString TabFile(int i) const;
    QString StatusText() const;
    QString CaretText() const;

    // Search options of the find dialog.
    bool CaseSensitive = false;
    QString LastSearch, LastReplace;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct TTab;
    void BuildMenus();
    TGCodeView* AddTab(const QString& caption);
    void SetStatus(const QString& text);
    void UpdateCaret();
    bool WriteTab(int index, const QString& file);
    void MarkModified(TGCodeView* view);
    int IndexOf(const TGCodeView* view) const;
    bool FindNext(bool report);

    IDialogs& dialogs_;
    QTabWidget* tabs_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QLabel* caretLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace vornik
