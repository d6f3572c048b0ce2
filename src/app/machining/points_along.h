#pragma once
// The points-along-a-chain command: its sheet "sheetPtAlong" (the number of
// points, the chain's length and the spacing, points and/or circles of a
// diameter), the chain picked in the view (the sheet's own chain list,
// replaced by every pick), a preview drawn in red, and OK that adds the
// objects to the drawing as one undo step.
#include <QObject>

#include "machining/chains.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vornik {

struct TSession;
class TfrmToolWin;
class TPZ_00Prog;
class IDialogs;

class TPointsAlongSheet final : public QObject {
public:
    TPointsAlongSheet(TSession& session, TfrmToolWin& panel, TPZ_00Prog& prog, IDialogs& dialogs);

    QWidget* Sheet() const { return sheet_; }
    // Empties the chain list and opens the sheet; false while the panel is busy.
    bool Open();
    // Starts picking the chain in the view.
    void PickChain();
    // Chains from `picked` in place of the chain held (the pick's work).
    void ChainFrom(const TObject2D& picked);
    // Redraws the preview (nothing while the number or the diameter is empty).
    void Preview();
    // Adds the objects (one undo step) and closes; Cancel closes.
    void Ok();
    void Cancel();
    // The panel hid: the preview and the chain go.
    void Release();
    const TListaCatene& Chains() const { return chains_; }
    // The objects the preview showed last.
    int PreviewObjects() const { return previewObjects_; }

    QLineEdit *txtNumPtAlong = nullptr, *txtLength = nullptr, *txtBtPoints = nullptr, *txtHoleDia = nullptr;
    QCheckBox *chkAlPoints = nullptr, *chkAlHoles = nullptr;
    QLabel* lblHoleDia = nullptr;
    QPushButton *sbtPtAlongChain = nullptr, *sbtPtAlongOk = nullptr, *sbtPtAlongCan = nullptr;

private:
    // The objects of every chain of the list; the length and spacing shown.
    std::vector<std::unique_ptr<TPrimitive2D>> MakeObjects();

    TSession& session_;
    TfrmToolWin& panel_;
    TPZ_00Prog& prog_;
    IDialogs& dialogs_;
    QWidget* sheet_ = nullptr;
    TListaCatene chains_;
    TGestioneID ids_;
    bool open_ = false;
    int previewObjects_ = 0;
};

}  // namespace vornik
