#include "app/about_dialog.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "config/language.h"

#ifndef VORNIK_VERSION
#define VORNIK_VERSION "0.0.0"
#endif

namespace vornik {

TAboutDialog::TAboutDialog(const TLanguage& language, QWidget* parent)
    : QDialog(parent), language_(language) {
    setObjectName("frmAbout");
    setWindowTitle("About Vornik");
    auto* layout = new QVBoxLayout(this);
    lblProduct = new QLabel(QStringLiteral("Vornik"), this);
    lblProduct->setObjectName("lblProduct");
    QFont big = lblProduct->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblProduct->setFont(big);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName("lblVersion");
    lblLibraries = new QLabel("Libraries and data shipped with Vornik:", this);
    lblLibraries->setObjectName("lblLibraries");
    memLicences = new QPlainTextEdit(this);
    memLicences->setObjectName("memLicences");
    memLicences->setReadOnly(true);
    memLicences->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFile text(QStringLiteral(":/about/third_party.txt"));
    if (text.open(QIODevice::ReadOnly)) memLicences->setPlainText(QString::fromUtf8(text.readAll()));
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(lblProduct);
    layout->addWidget(lblVersion);
    layout->addWidget(lblLibraries);
    layout->addWidget(memLicences, 1);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    resize(620, 480);
    RefreshTexts();
}

QString TAboutDialog::Version() {
    return QStringLiteral(VORNIK_VERSION);
}

void TAboutDialog::RefreshTexts() {
    ApplyLanguage({this}, language_, [](const QString&) {});
    // The language gives the word, the build the number.
    QString word = Q(language_.LanguageText("frmAbout", "Version"));
    if (word.isEmpty()) word = QStringLiteral("Version");
    lblVersion->setText(word + ' ' + Version());
}

QString TAboutDialog::Acknowledgements() const {
    return memLicences->toPlainText();
}

}  // namespace vornik
