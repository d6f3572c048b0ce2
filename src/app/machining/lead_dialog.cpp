/*
 * Builds the lead-in and lead-out dialog from two groups made the same way, then loads and stores
 * leads through a raw pointer to the parameters being edited. Edit fills the controls and shows
 * the dialog. CloseAndStore checks both lengths, writes all four values back, clears the pointer
 * and runs the owner's callback. Escape and the close box go through CloseAndStore, so every way
 * out checks the lengths first.
 */
#include "app/machining/lead_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/dialogs.h"
#include "app/machining/panel_fields.h"

namespace vornik {

TFresaEntryExit::TFresaEntryExit(QWidget* parent, const TAppConfig& config, const TLanguage& language,
                                 IDialogs& dialogs)
    : QDialog(parent, Qt::Tool), config_(config), language_(language), dialogs_(dialogs) {
    setObjectName("frmEntryExit");
    setWindowTitle(Q(language_.StringText("2830")));
    setWindowModality(Qt::ApplicationModal);
    resize(380, 180);
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    // Builds one group and returns it, setting the caller's combo and edit pointers through the
    // reference parameters. The combo's item position is the stored lead type, from 0 to 2.
    auto group = [&](const char* name, const char* key, const char* typeName, const char* lengthName,
                     QComboBox*& type, QLineEdit*& length) {
        auto* g = NamedWidget<QGroupBox>(name);
        g->setTitle(Q(language_.StringText(key)));
        auto* form = new QFormLayout(g);
        type = NamedWidget<QComboBox>(typeName);
        for (const char* item : {"2833", "2834", "2835"}) type->addItem(Q(language_.StringText(item)));
        form->addRow(new QLabel(Q(language_.StringText(key))), type);
        // A new dialog shows a length of "0" until Edit loads real values.
        length = NamedWidget<QLineEdit>(lengthName, "0");
        form->addRow(new QLabel(Q(language_.StringText("2836"))), length);
        return g;
    };
    grpEntry = group("grpEntry", "2831", "cboEntryType", "txtEntryLength", cboEntryType, txtEntryLength);
    grpExit = group("grpExit", "2832", "cboExitType", "txtExitLength", cboExitType, txtExitLength);
    sbtEntryToExit = NamedWidget<QPushButton>("sbtEntryToExit", "->");
    groups->addWidget(grpEntry);
    groups->addWidget(sbtEntryToExit);
    groups->addWidget(grpExit);
    layout->addLayout(groups);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    sbtEntExiClose = NamedWidget<QPushButton>("sbtEntExiClose", Q(language_.StringText("3050")));
    bottom->addWidget(sbtEntExiClose);
    layout->addLayout(bottom);

    // Copies the raw text without parsing it, so a bad lead-in length carries over and is caught
    // only on close.
    connect(sbtEntryToExit, &QPushButton::clicked, this, [this] {
        cboExitType->setCurrentIndex(cboEntryType->currentIndex());
        txtExitLength->setText(txtEntryLength->text());
    });
    connect(sbtEntExiClose, &QPushButton::clicked, this, [this] { CloseAndStore(); });
}

void TFresaEntryExit::Edit(TParametriOperazione& params, std::function<void()> closed) {
    params_ = &params;
    closed_ = std::move(closed);
    // Clamping keeps a stored type outside the three items showable: 5 shows as item 2, and
    // closing then stores 2.
    cboEntryType->setCurrentIndex(std::clamp(params.LeadInType, 0, 2));
    cboExitType->setCurrentIndex(std::clamp(params.LeadOutType, 0, 2));
    txtEntryLength->setText(ShownNumber(config_, params.LeadInLength));
    txtExitLength->setText(ShownNumber(config_, params.LeadOutLength));
    // Opens 10 pixels right of and below the parent's top-left corner.
    if (parentWidget()) move(parentWidget()->geometry().topLeft() + QPoint(10, 10));
    show();
    raise();
}

void TFresaEntryExit::CloseAndStore() {
    // Both lengths are parsed before anything is written, so a bad one leaves the parameters
    // untouched.
    const auto in = EditNumber(txtEntryLength), out = EditNumber(txtExitLength);
    if (!in || !out) {
        dialogs_.Message(IDialogs::Icon::Warning, Q(language_.StringText("450")),
                         Q(language_.StringText("465")));
        (in ? txtExitLength : txtEntryLength)->setFocus();
        return;
    }
    if (params_) {
        params_->LeadInType = cboEntryType->currentIndex();
        params_->LeadOutType = cboExitType->currentIndex();
        params_->LeadInLength = *in;
        params_->LeadOutLength = *out;
    }
    params_ = nullptr;
    hide();
    // The callback is moved out before it runs, so a later close cannot run it a second time.
    if (auto closed = std::move(closed_)) closed();
    closed_ = nullptr;
}

void TFresaEntryExit::reject() {
    // Escape and the close box close the dialog as its button does.
    CloseAndStore();
}

}  // namespace vornik
