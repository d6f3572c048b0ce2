#pragma once
// The sheet of the transform commands: shown when the selection of
// translate, rotate, scale or mirror ends. Move or copy (with how many
// copies), and the numbers a click would give typed instead: the offset,
// the angle, the factors (uniform or not), or a mirror axis of the drawing.
// OK applies what the sheet shows; closing it cancels the command.
#include <QObject>

#include "model/edit/edit.h"

class QCheckBox;
class QComboBox;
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

class TTransformSheet final : public QObject {
public:
    TTransformSheet(TSession& session, TfrmToolWin& panel, TPZ_00Prog& prog);

    QWidget* Sheet() const { return sheet_; }
    // Shows the rows of `kind` (the selection ended).
    void Open(TTransformKind kind);
    // The numbers the mouse gives while it moves (angle, or the factors).
    void ShowFields(TTransformKind kind, double first, double second);
    // The command ended: the sheet goes.
    void Close();
    bool IsOpen() const { return open_; }

    QRadioButton *rbtTransMove = nullptr, *rbtTransCopy = nullptr;
    QSpinBox* txtTransRepeat = nullptr;
    QLineEdit *txtTransDx = nullptr, *txtTransDy = nullptr, *txtRotateAngle = nullptr, *txtScaleX = nullptr,
              *txtScaleY = nullptr;
    QCheckBox* rbtScaleUniform = nullptr;
    QComboBox* cboMirrorAxis = nullptr;
    QPushButton *sbtTransOk = nullptr, *sbtTransCancel = nullptr;

private:
    void Edited(std::uint16_t userCode);
    void ShowRows();

    TSession& session_;
    TfrmToolWin& panel_;
    TPZ_00Prog& prog_;
    QWidget* sheet_ = nullptr;
    QWidget *rowsTranslate_ = nullptr, *rowsRotate_ = nullptr, *rowsScale_ = nullptr, *rowsMirror_ = nullptr,
            *rowsCopy_ = nullptr;
    TTransformKind kind_ = TTransformKind::Translate;
    bool open_ = false, filling_ = false, ending_ = false;
};

}  // namespace vornik
