#pragma once
// The offset command: pick an object (or, with "whole chain", the chain it
// belongs to), see its parallel in red at the distance and side the sheet
// says, and add it on OK, beside the source (copy) or in its place (move),
// as one undo step. Cancel leaves the drawing as it was.
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

#include "machining/draw_offset.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace vornik {

struct TSession;
class TfrmToolWin;
class TPZ_00Prog;
class IDialogs;

class TOffsetSheet final : public QObject {
public:
    TOffsetSheet(TSession& session, TfrmToolWin& panel, TPZ_00Prog& prog, IDialogs& dialogs);

    QWidget* Sheet() const { return sheet_; }
    // Opens the sheet and starts picking the object; false while the panel is busy.
    bool Open();
    void PickSource();
    // Picks a point: the distance and side become those of the parallel
    // through it.
    void PickThrough();
    void ThroughPicked(const TPoint2D& p);
    // The picked object becomes the source; the preview follows.
    void SourcePicked(TObject2D& object);
    // Computes the parallel with the sheet's values and shows it.
    void Preview();
    // Adds the parallel (one undo step) and closes; nothing to add says why.
    void Ok();
    void Cancel();
    void Release();
    // What the preview shows: the objects and how the offset went.
    const TDrawOffset& Result() const { return result_; }

    QLineEdit* txtOffsetDist = nullptr;
    QPushButton *sbtFlipOffset = nullptr, *sbtOffsetPick = nullptr, *sbtOffsetOk = nullptr,
                *sbtOffsetCancel = nullptr, *sbtOffsetThrough = nullptr;
    QSpinBox* sedOffsetCopies = nullptr;
    QRadioButton *rbtOffsetMove = nullptr, *rbtOffsetCopy = nullptr;
    QCheckBox* chkOffsetChain = nullptr;
    QLabel* lblOffsetReport = nullptr;

private:
    TDrawOffset Compute() const;
    // The chain the source belongs to ("whole chain").
    std::optional<TCatena> SourceChain(const TObject2D& source) const;
    QString OutcomeText(TOffsetOutcome outcome) const;

    TSession& session_;
    TfrmToolWin& panel_;
    TPZ_00Prog& prog_;
    IDialogs& dialogs_;
    QWidget* sheet_ = nullptr;
    std::int32_t sourceId_ = -1;
    bool flip_ = false;
    bool open_ = false;
    TDrawOffset result_;
};

}  // namespace vornik
