#pragma once
// The import sheet: after a DXF, SVG or image was read, the command panel
// reports what came in and lets the user place it before going on: which
// point goes to the drawing origin (a corner, the centre, the file's own
// origin, typed, or clicked in the view), the size with or without the
// proportions, and the rotation of drawings. Apply shows the placement in the
// view (each apply replaces the previous one), Done keeps it, and Cancel
// takes the import out again, so the drawing is as it was before.
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "exchange/drawing_import.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace vornik {

struct TSession;
class TfrmToolWin;
class TPZ_00Prog;
class IDialogs;

class TImportSheet final : public QObject {
public:
    TImportSheet(TSession& session, TfrmToolWin& panel, TPZ_00Prog& prog, IDialogs& dialogs);
    ~TImportSheet() override;

    QWidget* Sheet() const { return sheet_; }
    // Shows the sheet for what `report` says was read from `fileName`, with
    // the placement defaults of its kind. False while the panel is busy.
    bool Open(const TImportReport& report, const QString& fileName);
    bool IsOpen() const { return placer_ != nullptr; }
    // Reads the fields and places the import; a size that cannot be made is
    // shown as an error and leaves the drawing as it was.
    bool Apply();
    // Applies what is pending and closes.
    void Done();
    // Takes the import out of the drawing and closes.
    void Cancel();
    // Starts picking the origin in the view.
    void PickOrigin();
    // The point becomes the origin (the pick's result).
    void SetOriginAt(const TPoint2D& p);
    const TImportPlacer* Placer() const { return placer_.get(); }

    // The placement changed the drawing: repaint, and zoom to it when asked.
    std::function<void(bool zoom)> OnPlaced;
    // Cancel took the import out.
    std::function<void()> OnCancelled;

    QGroupBox* grpInfo = nullptr;
    QTreeWidget* tvwInfo = nullptr;
    QGroupBox* grpDxfRotate = nullptr;
    QLineEdit* txtDxfRotate = nullptr;
    QLineEdit *txtAttriba = nullptr, *txtAttribb = nullptr, *txtAttribc = nullptr;
    QCheckBox* chkRatio = nullptr;
    QRadioButton *rbtOriginDxf = nullptr, *rbtOriginLL = nullptr, *rbtOriginUL = nullptr,
                 *rbtOriginUR = nullptr, *rbtOriginLR = nullptr, *rbtOriginCenter = nullptr;
    QPushButton* sbtSetOrigin = nullptr;
    QLineEdit *txtOriginX = nullptr, *txtOriginY = nullptr;
    QCheckBox *chkDxfAci = nullptr, *mnuAutozoom = nullptr;
    QPushButton *sbtOpenApply = nullptr, *sbtOpenDone = nullptr, *sbtOpenCancel = nullptr;

private:
    void FillInfo(const QString& fileName);
    // Shows the sizes and the origin the placement gives.
    void ShowPlacement();
    void Changed();
    void SizeEdited(int axis);
    void OriginEdited();
    void OriginChosen(TImportOrigin origin);
    void ClearOriginButtons();
    void LayerColoursToggled(bool fileColours);
    void Release();
    QString Number(double v) const;

    TSession& session_;
    TfrmToolWin& panel_;
    TPZ_00Prog& prog_;
    IDialogs& dialogs_;
    QWidget* sheet_ = nullptr;
    std::unique_ptr<TImportPlacer> placer_;
    std::vector<std::uint32_t> savedColours_;  // the layers' file colours while the default one shows
    bool filling_ = false;                     // the program fills the fields: their handlers wait
    bool pending_ = false;                     // a change not applied yet
};

}  // namespace vornik
