#pragma once
// The "Letters" sheet: edits one label, the drawing's own (the label command
// of the text button) or a labels operation's (its machining panel). One
// block of fields per entry (text, X, Y, height, spacing), a bottom row with
// "+", "-", the stroke font and Apply. Apply turns the entries into stroke
// polylines: the drawing label's replace its previous container in the
// drawing, an operation label's become the operation's chains.
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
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
class TPZ_01Cmp2D;
class TVectFont;

class TLabelSheet final : public QObject {
public:
    // Builds the sheet and adds the label command ("mnuTextLabel") to the
    // text button's drop-down.
    TLabelSheet(TSession& session, TfrmToolWin& panel, TCadCommands& cad, IDialogs& dialogs);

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
    // The entry's text follows the mouse; the click writes its place into
    // the entry's X and Y fields and applies.
    void PositionEntry(std::size_t i, QLineEdit* x, QLineEdit* y);

    TEtichetta* Label() const { return label_; }
    QWidget* sheetLabel = nullptr;
    QScrollArea* scbLabel = nullptr;
    QComboBox* cboEtiFont = nullptr;
    QPushButton *sbtEtiAdd = nullptr, *sbtEtiRemove = nullptr, *sbtEtiApply = nullptr;

private:
    // Rebuilds the entry blocks from the label.
    void ShowControls();
    // The label's stroke font; null with a message when it cannot be read.
    std::unique_ptr<TVectFont> LoadFont();
    // Replaces the drawing label's text in the drawing, as one undo step.
    void ApplyToDrawing(TPZ_01Cmp2D& drawing, const TVectFont& font);

    TSession& session_;
    TfrmToolWin& panel_;
    TCadCommands& cad_;
    IDialogs& dialogs_;
    std::vector<std::filesystem::path> strokeFiles_;
    TEtichetta* label_ = nullptr;
    TOpManagerField* op_ = nullptr;  // the operation whose label is shown, or none
    QAction* command_ = nullptr;     // the label command of the text button
    // The containers the drawing label's applies made, newest last.
    std::vector<std::int32_t> containerIds_;
    const TPZ_01Cmp2D* labelDrawing_ = nullptr;  // the drawing of those containers
};

}  // namespace vornik
