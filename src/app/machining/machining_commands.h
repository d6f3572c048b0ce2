#pragma once
// TMachiningCommands: the machining commands of the window. New laser cut,
// laser pocket and laser engrave operations and the editing of an existing
// one on the command panel's sheets; chaining (all, by picking, by
// selection, the chain dialog); leads and tabs; Calculate, which runs the
// generator off the GUI thread on a copy of the operation and applies the
// result when it comes back (a first success adds a new operation to the
// manager and the tree); showing toolpaths with their estimated time.
//
// It is handed what it uses: the session (drawing, operations, scene,
// writer, reader, progress), the dialogs, a status sink, the command
// panel, the machining tree and the CAD program that runs the view tasks.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "app/machining/calculation.h"
#include "toolpath/operations.h"
#include "view/display_objects.h"

class QWidget;

namespace vornik {

struct TSession;
class IDialogs;
class TfrmToolWin;
class TCncTree;
class TPZ_00Prog;
class TLaserSheets;
class TMachiningDisplay;
class TFresaEntryExit;
class TfrmCncTab;
class TfrmChainSet;
class TBitmap2D;
class TPointsAlongSheet;
class TfrmTp2Geo;

class TMachiningCommands final : public QObject {
    Q_OBJECT
public:
    TMachiningCommands(TSession& session, IDialogs& dialogs, std::function<void(const QString&)> status,
                       TfrmToolWin& panel, TCncTree& tree, TPZ_00Prog& prog, QWidget* dialogParent);
    ~TMachiningCommands() override;

    // ---- operations ----
    // A new operation of a laser kind on the panel; false when the panel is
    // busy with another command or (engraving) there is no bitmap.
    bool NewOperation(std::uint8_t kind);
    // Opens an operation of the manager on the panel for editing.
    bool EditParams(TOpManagerField& op);
    // The operation on the panel (a new one not yet calculated, or one being
    // edited); null when none.
    TOpManagerField* Current() const { return current_; }
    // The "Letters" sheet a labels operation's panel adds, and what binds it
    // to the operation being defined; the sheet's apply reports new chains.
    QWidget* SheetLetters = nullptr;
    std::function<void(TOpManagerField&)> OnLabelsOperation;
    void LabelChainsReplaced() { ChainsChanged(); }
    bool CurrentIsNew() const { return pending_ != nullptr; }

    // ---- chaining ----
    void ChainAll();
    // Chains from the object the user picks in the view.
    void ChainByPicking();
    // Chains the objects the user selects by clicks (Enter ends) or by a window.
    void ChainSelection(bool window);
    void DeleteLastChain();
    void DeleteAllChains();
    void ReverseChains();
    void CopyPreviousChains();
    void OpenChainDialog();

    // ---- leads and tabs ----
    void OpenLeadDialog();
    void OpenTabDialog();
    // Starts the tab placement task; no chains: "450" / "459".
    void PlaceTabs();

    // ---- calculating ----
    // Reads the panel and starts the generator; returns at once.
    void Calculate();
    bool Calculating() const;
    // Escape: asks the running calculation to stop.
    void CancelCalculation();

    // ---- toolpaths ----
    void ShowToolpath(TOpManagerField& op);
    void ShowHideAll();

    // The points-along-a-chain command; false while the panel is busy.
    bool OpenPointsAlong();
    TPointsAlongSheet& PointsAlong() { return *ptAlong_; }

    // The toolpath-to-geometry window for an operation of the tree; false
    // (and nothing shown) for a laser engraving.
    bool ToolpathToGeometry(const TOpManagerField& op);
    TfrmTp2Geo& Tp2GeoDialog() { return *tp2geoDlg_; }

    // Forgets the operation on the panel (the panel hid); a new one that was
    // never calculated is dropped.
    void Release();
    // The drawing was replaced or cleared: nothing on the panel refers to it.
    void DrawingReplaced();

    TLaserSheets& Sheets() { return *sheets_; }
    TMachiningDisplay& Display() { return *display_; }
    TFresaEntryExit& LeadDialog() { return *leadDlg_; }
    TfrmCncTab& TabDialog() { return *tabDlg_; }
    TfrmChainSet& ChainDialog() { return *chainDlg_; }

    // Asked to show the machining tab of the left tool window.
    std::function<void()> ShowCncTab;
    // Sets the main window's window-select state: a chaining selection says
    // whether it selects by window.
    std::function<void(bool window)> SetWindowSelect;

    // Estimates the machining time of `op` on a worker thread (on copies of
    // it, the configuration, the writer and the reader) and shows "754" and
    // the time in the status area when it is known.
    void ShowEstimate(const TOpManagerField& op);
    bool Estimating() const;

signals:
    // A calculation ended (finished, failed or stopped) and its result was applied.
    void CalculationFinished();
    // The time estimate of ShowEstimate was shown.
    void EstimateShown();

private:
    void OpenPanel(std::uint8_t kind);
    void ConnectSheets();
    void ChainsChanged(int highlight = -1);
    void ShowTabsOfCurrent();
    TBitmap2D* FindBitmap() const;
    void ShowPixelSize(const TBitmap2D& bitmap);
    void Message(const std::string& captionKey, const std::string& textKey);
    // Applies a finished run; `display` is the new toolpath drawn by the worker.
    void CalculationDone(TCalculation::TResult result, std::uint8_t kind,
                         std::shared_ptr<const TDisplayContainer> display);

    TSession& session_;
    IDialogs& dialogs_;
    std::function<void(const QString&)> status_;
    TfrmToolWin& panel_;
    TCncTree& tree_;
    TPZ_00Prog& prog_;
    std::unique_ptr<TLaserSheets> sheets_;
    std::unique_ptr<TMachiningDisplay> display_;
    std::unique_ptr<TCalculation> calc_;
    std::unique_ptr<TCalculation> estimate_;
    const TOpManagerField* estimateAgain_ = nullptr;  // asked for while an estimate ran
    TFresaEntryExit* leadDlg_ = nullptr;
    TfrmCncTab* tabDlg_ = nullptr;
    TfrmChainSet* chainDlg_ = nullptr;
    TfrmTp2Geo* tp2geoDlg_ = nullptr;
    std::unique_ptr<TPointsAlongSheet> ptAlong_;

    std::unique_ptr<TOpManagerField> pending_;  // a new operation until its first calculation
    TOpManagerField* current_ = nullptr;
    std::int32_t bitmapId_ = -1;  // the engraving's bitmap
    bool releasing_ = false;
};

}  // namespace vornik
