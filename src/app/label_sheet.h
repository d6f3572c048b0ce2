#pragma once
// The "Letters" sheet: edits one label, the drawing's own (the label command
// of the text button) or a labels operation's (its machining panel). One
// block of fields per entry (text, X, Y, height, spacing), a bottom row with
// "+", "-", the stroke font and Apply. Apply turns the entries into stroke
// polylines: the drawing label's replace its previous container in the
// drawing, an operation label's become the operation's chains.
#include <QObject>
#include <filesystem>
#include <functional>
#include <vector>

class QComboBox;
class QMainWindow;
class QPushButton;
class QScrollArea;
class QWidget;

namespace vornik {

struct TSession;
class TfrmToolWin;
class TCadCommands;
class IDialogs;
class TEtichetta;
class TOpManagerField;

class TLabelSheet final : public QObject {
public:
    // Builds the sheet and adds the label command ("mnuTextLabel") to the
    // text button's drop-down.
    TLabelSheet(QMainWindow& window, TSession& session, TfrmToolWin& panel, TCadCommands& cad,
                IDialogs& dialogs);

    // The label command: the drawing's label (created when there is none)
    // on the command panel.
    void CmdLabel();
    // Binds the sheet to a labels operation's label (the machining panel
    // shows the sheet itself).
    void BindOperation(TOpManagerField& op);
    // Runs after an operation label's apply replaced the chains.
    std::function<void()> OnOperationChains;

    // Apply; false with a message when the stroke font cannot be read.
    bool Apply();
    void AddEntry();
    void RemoveEntry();

    TEtichetta* Label() const { return label_; }
    QWidget* sheetLabel = nullptr;
    QScrollArea* scbLabel = nullptr;
    QComboBox* cboEtiFont = nullptr;
    QPushButton *sbtEtiAdd = nullptr, *sbtEtiRemove = nullptr, *sbtEtiApply = nullptr;

private:
    // Rebuilds the entry blocks from the label.
    void ShowControls();

    TSession& session_;
    TfrmToolWin& panel_;
    TCadCommands& cad_;
    IDialogs& dialogs_;
    std::vector<std::filesystem::path> strokeFiles_;
    TEtichetta* label_ = nullptr;
    TOpManagerField* op_ = nullptr;  // the operation whose label is shown, or none
};

}  // namespace vornik
