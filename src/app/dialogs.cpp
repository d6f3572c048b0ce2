/*
 * Implements IDialogs with Qt's standard modal dialogs, all parented to parent_. The file dialogs
 * take filters in the program's pipe form and turn them into Qt filter strings through
 * QtFilterFromPipes. Colours pass as 0x00BBGGRR, and in-out arguments change only when the user
 * confirms.
 */
#include "app/dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QColorDialog>
#include <QFontDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace vornik {

QString QtFilterFromPipes(const QString& pipes) {
    const QStringList parts = pipes.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // A pair with an empty description is skipped entirely.
        if (parts[i].isEmpty()) continue;
        // Qt wants the patterns inside the description's parentheses.
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            // Each pattern goes in once in lower case and once in upper case, skipping repeats, so
            // matching does not depend on the file system's case rules.
            if (!patterns.contains(t.toLower())) patterns << t.toLower();
            if (!patterns.contains(t.toUpper())) patterns << t.toUpper();
        }
        // The section before the first '(' drops any pattern list already written in the
        // description, and the collected patterns replace it.
        filters << parts[i].section('(', 0, 0).trimmed() + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

void TQtDialogs::Message(Icon icon, const QString& caption, const QString& text) {
    const auto i = icon == Icon::Error     ? QMessageBox::Critical
                   : icon == Icon::Warning ? QMessageBox::Warning
                                           : QMessageBox::Information;
    QMessageBox box(i, caption, text, QMessageBox::Ok, parent_);
    box.exec();
}

bool TQtDialogs::Question(const QString& caption, const QString& text) {
    // No is the default button, so pressing Enter answers No.
    return QMessageBox::warning(parent_, caption, text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

bool TQtDialogs::QuestionWithCheck(const QString& caption, const QString& text, const QString& check,
                                   bool& checked) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, parent_);
    auto* tick = new QCheckBox(check, &box);
    tick->setChecked(checked);
    box.setCheckBox(tick);
    // The tick box belongs to the box, so its state is read after exec while the box still exists.
    // The caller's flag is updated on both answers.
    const bool yes = box.exec() == QMessageBox::Yes;
    checked = tick->isChecked();
    return yes;
}

QString TQtDialogs::OpenFileName(const QString& folder, const QString& filter) {
    QFileDialog dlg(parent_, QString(), folder, QtFilterFromPipes(filter));
    dlg.setObjectName("OpenDlgGeo");
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog, false);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().front();
}

QString TQtDialogs::SaveFileName(const QString& name, const QString& filter, const QString& defaultExt) {
    QFileDialog dlg(parent_, QString(), name, QtFilterFromPipes(filter));
    dlg.setObjectName("SaveDialog");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The default suffix is added when the chosen name has no extension.
    dlg.setDefaultSuffix(defaultExt);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().front();
}

bool TQtDialogs::ChooseFont(QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent_);
    if (ok) font = chosen;
    return ok;
}

bool TQtDialogs::ChooseScalableFont(QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent_, QString(), QFontDialog::ScalableFonts);
    if (ok) font = chosen;
    return ok;
}

bool TQtDialogs::ChooseColor(std::uint32_t& bgr) {
    // Red sits in the low byte. 0x00FF8000 opens with red 0x00, green 0x80 and blue 0xFF.
    // Cancelling returns an invalid colour and leaves bgr unchanged.
    const QColor c =
        QColorDialog::getColor(QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF), parent_);
    if (!c.isValid()) return false;
    bgr = static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
          static_cast<std::uint32_t>(c.blue()) << 16;
    return true;
}

IDialogs::Answer TQtDialogs::QuestionYesNoCancel(const QString& caption, const QString& text) {
    switch (QMessageBox::question(parent_, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Cancel)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        // Any result other than Yes or No, such as closing the box, counts as Cancel.
        default: return Answer::Cancel;
    }
}

bool TQtDialogs::InputText(const QString& caption, const QString& label, QString& value, bool digitsOnly) {
    QDialog dlg(parent_);
    dlg.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(label, &dlg));
    auto* edit = new QLineEdit(value, &dlg);
    if (digitsOnly) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK is enabled only while the edit has text. The lambda is called once before exec so that an
    // empty initial value starts with OK disabled.
    auto enable = [=] { ok->setEnabled(!edit->text().isEmpty()); };
    QObject::connect(edit, &QLineEdit::textChanged, &dlg, enable);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    enable();
    if (dlg.exec() != QDialog::Accepted) return false;
    // The value is written back only on OK.
    value = edit->text();
    return true;
}

}  // namespace vornik
