/*
 * Builds the transform command's sheet on the command panel as one column of row groups: move or
 * copy with a copy count, DX/DY, angle, scale factors and mirror axis. ShowRows shows only the
 * group for the current kind. The widgets write straight into prog_.Modify as they change, while
 * typed numbers, a drawing axis and OK also post a user event to the program. Open must run before
 * anything is posted: it reads the widgets into the settings and arms the panel's hide hook, which
 * posts ucCancel unless Close is the one hiding it. filling_ keeps signals raised while the sheet
 * fills itself from reaching the program.
 */
#include "app/transform_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/machining/panel_fields.h"
#include "app/session.h"
#include "drafting/prog.h"

namespace vornik {

namespace {

// Wraps a fresh margin-less form in its own widget and adds that widget to the column, so a whole
// group of rows can be shown or hidden through one widget. The new form comes back through `form`
// for the caller to fill.
QWidget* Rows(QVBoxLayout* layout, QFormLayout*& form) {
    auto* w = new QWidget;
    form = new QFormLayout(w);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(w);
    return w;
}

}  // namespace

TTransformSheet::TTransformSheet(TSession& session, TfrmToolWin& panel, TPZ_00Prog& prog)
    : session_(session), panel_(panel), prog_(prog) {
    sheet_ = NamedWidget<QWidget>("sheetTransform");
    auto* layout = new QVBoxLayout(sheet_);
    QFormLayout* form = nullptr;
    // `form` is reused: each Rows call points it at the next group's form, so every row added
    // after a call lands in that group.
    rowsCopy_ = Rows(layout, form);
    rbtTransMove = NamedWidget<QRadioButton>("rbtTransMove", "Move");
    rbtTransCopy = NamedWidget<QRadioButton>("rbtTransCopy", "Copy");
    // Move is the starting choice; Open reads the buttons into CopySwitch each time the sheet
    // opens.
    rbtTransMove->setChecked(true);
    auto* mode = new QHBoxLayout;
    mode->addWidget(rbtTransMove);
    mode->addWidget(rbtTransCopy);
    form->addRow(mode);
    txtTransRepeat = NamedWidget<QSpinBox>("txtTransRepeat");
    // At least one copy is always asked for; the spin box cannot reach zero.
    txtTransRepeat->setRange(1, 1000);
    form->addRow(NamedWidget<QLabel>("lblTransRepeat", "Copies"), txtTransRepeat);

    rowsTranslate_ = Rows(layout, form);
    txtTransDx = AddEditRow(form, "txtTransDx", "DX", "0");
    txtTransDy = AddEditRow(form, "txtTransDy", "DY", "0");
    rowsRotate_ = Rows(layout, form);
    txtRotateAngle = AddEditRow(form, "txtRotateAngle", "Angle", "0");
    rowsScale_ = Rows(layout, form);
    rbtScaleUniform = NamedWidget<QCheckBox>("rbtScaleUniform", "Uniform");
    rbtScaleUniform->setChecked(true);
    form->addRow(rbtScaleUniform);
    txtScaleX = AddEditRow(form, "txtScaleX", "X", "1");
    txtScaleY = AddEditRow(form, "txtScaleY", "Y", "1");
    rowsMirror_ = Rows(layout, form);
    cboMirrorAxis = NamedWidget<QComboBox>("cboMirrorAxis");
    // The item index is what MirrorAxisItem carries: 0 is the two-point axis, 1 to 3 are axes of
    // the drawing.
    cboMirrorAxis->addItems({"Two points", "X axis", "Y axis", "Origin"});
    form->addRow(NamedWidget<QLabel>("lblMirrorAxis", "Axis"), cboMirrorAxis);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    sbtTransOk = NamedWidget<QPushButton>("sbtTransOk", "OK");
    sbtTransCancel = NamedWidget<QPushButton>("sbtTransCancel", "Cancel");
    buttons->addWidget(sbtTransOk);
    buttons->addWidget(sbtTransCancel);
    layout->addLayout(buttons);
    panel_.AddSheet(sheet_, "sheetTransform");

    // Every lambda below writes through this reference into the program's settings, so the
    // settings stay tied to prog_ for the sheet's whole life.
    TModifySettings& m = prog_.Modify;
    // Only Copy is watched, so CopySwitch is true just while Copy is checked.
    connect(rbtTransCopy, &QRadioButton::toggled, this, [&m](bool on) { m.CopySwitch = on; });
    connect(txtTransRepeat, &QSpinBox::valueChanged, this, [&m](int n) { m.RepeatCount = n; });
    // With Uniform on, Y cannot be typed, and ShowFields copies the X factor into it.
    connect(rbtScaleUniform, &QCheckBox::toggled, this, [this, &m](bool on) {
        m.UniformScale = on;
        txtScaleY->setEnabled(!on);
    });
    // A typed value counts once it is a number; the view's own keys never reach here.
    const auto typed = [this](QLineEdit* e, double& target, std::uint16_t code) {
        // For example, typing "12.5" in DX stores 12.5 in TypedDx and posts ucTranslateEdited.
        // Text that EditNumber does not turn into a number posts nothing and leaves the target as
        // it was.
        connect(e, &QLineEdit::textEdited, this, [this, e, &target, code] {
            if (const auto v = EditNumber(e)) {
                target = *v;
                Edited(code);
            }
        });
    };
    typed(txtTransDx, m.TypedDx, ucTranslateEdited);
    typed(txtTransDy, m.TypedDy, ucTranslateEdited);
    typed(txtRotateAngle, m.TypedAngleDeg, ucRotateEdited);
    typed(txtScaleX, m.TypedScaleX, ucScaleEdited);
    typed(txtScaleY, m.TypedScaleY, ucScaleEdited);
    // Item 0 disables OK until the program has both points; items 1 to 3 enable it and post at
    // once.
    connect(cboMirrorAxis, &QComboBox::currentIndexChanged, this, [this, &m](int item) {
        m.MirrorAxisItem = item;
        // The axis of two points needs both clicks; a drawing axis applies with OK.
        sbtTransOk->setEnabled(item > 0);
        if (item > 0) Edited(ucMirrorAxisChanged);
    });
    connect(sbtTransOk, &QPushButton::clicked, this, [this] { Edited(ucDone); });
    // Hiding the panel runs the hook set in Open, which cancels a command that is still busy.
    connect(sbtTransCancel, &QPushButton::clicked, this, [this] { panel_.HidePanel(); });
}

// Posting is skipped while the sheet fills itself or after it has closed. Otherwise ViewHasFocus
// is cleared first, so the program reads the event with that flag already false.
void TTransformSheet::Edited(std::uint16_t userCode) {
    if (filling_ || !open_) return;
    prog_.Modify.ViewHasFocus = false;
    prog_.PostUserEvent(userCode);
}

// Exactly one kind group is visible at a time. The copy group always shows, but the count is
// disabled for a mirror.
void TTransformSheet::ShowRows() {
    txtTransRepeat->setEnabled(kind_ != TTransformKind::Mirror);
    rowsTranslate_->setVisible(kind_ == TTransformKind::Translate);
    rowsRotate_->setVisible(kind_ == TTransformKind::Rotate);
    rowsScale_->setVisible(kind_ == TTransformKind::Scale);
    rowsMirror_->setVisible(kind_ == TTransformKind::Mirror);
}

// `captions` is indexed by the kind's integer value, so its four entries must stay in the enum's
// order.
void TTransformSheet::Open(TTransformKind kind) {
    kind_ = kind;
    static const char* const captions[] = {"twTrans", "twRotate", "twScale", "twMirror"};
    // If the panel refuses to open, the sheet's state is left as it was.
    if (!panel_.OpenSheets({sheet_}, 240, 280, captions[static_cast<int>(kind)])) return;
    panel_.OnHiddenOnce = [this] {
        open_ = false;
            // Closing the sheet while the command waits cancels it; the command's
        // own end closes it too, with nothing left to cancel.
        if (!ending_ && prog_.Busy()) prog_.PostUserEvent(ucCancel);
    };
    open_ = true;
    // filling_ covers the index reset below, whose handler would otherwise be able to post.
    filling_ = true;
    TModifySettings& m = prog_.Modify;
    m.CopySwitch = rbtTransCopy->isChecked();
    m.RepeatCount = txtTransRepeat->value();
    m.UniformScale = rbtScaleUniform->isChecked();
    txtScaleY->setEnabled(!m.UniformScale);
    // Resetting an index that is already 0 raises no signal, so MirrorAxisItem is also set by
    // hand.
    cboMirrorAxis->setCurrentIndex(0);
    m.MirrorAxisItem = 0;
    // This must follow the index reset, because the combo's handler also sets whether OK is
    // enabled.
    sbtTransOk->setEnabled(kind != TTransformKind::Mirror);
    filling_ = false;
    ShowRows();
}

// Only Rotate and Scale show anything. For example, with Uniform checked, a scale of (2, 3) shows
// 2 in both X and Y.
void TTransformSheet::ShowFields(TTransformKind kind, double first, double second) {
    if (!open_) return;
    filling_ = true;
    if (kind == TTransformKind::Rotate) txtRotateAngle->setText(ShownNumber(session_.Config, first));
    if (kind == TTransformKind::Scale) {
        txtScaleX->setText(ShownNumber(session_.Config, first));
        txtScaleY->setText(ShownNumber(session_.Config, rbtScaleUniform->isChecked() ? first : second));
    }
    filling_ = false;
}

// ending_ is true only while HidePanel runs, so if the hide hook runs during that call it skips
// posting ucCancel.
void TTransformSheet::Close() {
    if (!open_) return;
    ending_ = true;
    panel_.HidePanel();
    ending_ = false;
}

}  // namespace vornik
