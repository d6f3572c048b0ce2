/*
 * Builds the modal X/Y entry dialog as two rows of a form over OK and Cancel buttons. SetPoint
 * prefills both fields, showEvent puts the cursor in X with its text selected, and after the
 * dialog closes Point turns the two texts into a point. The validator limits which characters can
 * be typed but lets through texts such as "-" or "1.2.3", so Point can still give none.
 */
#include "app/coord_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "config/number_format.h"

namespace vornik {

TfrmCoord::TfrmCoord(QWidget* parent) : QDialog(parent) {
    setObjectName("frmCoord");
    setWindowTitle("Enter coordinate....");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Digits, the decimal point and the minus sign only.
    const QRegularExpression number(QStringLiteral("[-0-9.]*"));
    // Makes one form row: a line edit with its own validator (owned by the edit) and a named
    // label. It returns the edit so the constructor can keep it.
    auto field = [&](const char* name, const char* labelName, const char* caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setValidator(new QRegularExpressionValidator(number, e));
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setObjectName(QString::fromLatin1(labelName));
        form->addRow(l, e);
        return e;
    };
    x_ = field("txtCoordX", "lblCoordX", "X:");
    y_ = field("txtCoordY", "lblCoordY", "Y:");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOk");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmCoord::SetPoint(const QString& x, const QString& y) {
    x_->setText(x);
    y_->setText(y);
}

// The point exists only when both trimmed texts parse as numbers. An empty or half-typed field
// gives none.
std::optional<TPoint2D> TfrmCoord::Point() const {
    const std::optional<double> x = ParseDouble(x_->text().trimmed().toStdString());
    const std::optional<double> y = ParseDouble(y_->text().trimmed().toStdString());
    if (!x || !y) return std::nullopt;
    return Point2D(*x, *y);
}

void TfrmCoord::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focusing and selecting X after the base show means the first keystroke replaces the
    // prefilled X.
    x_->setFocus();
    x_->selectAll();
}

}  // namespace vornik
