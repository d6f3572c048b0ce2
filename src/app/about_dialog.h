#pragma once
// The About box: the program's name and version and the licences of the
// libraries and data shipped with it.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vornik {

class TLanguage;

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    TAboutDialog(const TLanguage& language, QWidget* parent);
    // Applies the current language.
    void RefreshTexts();
    // The program's version, as `vornik --version` prints it.
    static QString Version();
    // The acknowledgements shown, one text.
    QString Acknowledgements() const;

private:
    const TLanguage& language_;
    QLabel* lblProduct = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblLibraries = nullptr;
    QPlainTextEdit* memLicences = nullptr;
    QPushButton* btnClose = nullptr;
};

}  // namespace vornik
