#pragma once
// TFresaEntryExit: the lead-in / lead-out dialog of the sheets' lead buttons.
// Two groups (lead-in, lead-out), each with a type (none, straight line,
// quarter arc) and a length; "->" copies the lead-in to the lead-out. The
// dialog is modal but does not block: closing it stores the values into the
// parameters it was opened for and tells the owner.
#include <QDialog>
#include <functional>

#include "config/app_config.h"
#include "config/language.h"
#include "machining/op_params.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vornik {

class IDialogs;

class TFresaEntryExit final : public QDialog {
public:
    TFresaEntryExit(QWidget* parent, const TAppConfig& config, const TLanguage& language, IDialogs& dialogs);

    // Shows the parameters' leads and opens the dialog; on close they are
    // stored back into `params` (which must outlive the dialog's showing)
    // and `closed` runs.
    void Edit(TParametriOperazione& params, std::function<void()> closed);
    // Stores the edits into the parameters being edited and closes. A length
    // that is not a number is warned about ("450" / "465") and the dialog
    // stays open.
    void CloseAndStore();

    QGroupBox *grpEntry = nullptr, *grpExit = nullptr;
    QComboBox *cboEntryType = nullptr, *cboExitType = nullptr;
    QLineEdit *txtEntryLength = nullptr, *txtExitLength = nullptr;
    QPushButton *sbtEntryToExit = nullptr, *sbtEntExiClose = nullptr;

protected:
    void reject() override;

private:
    const TAppConfig& config_;
    const TLanguage& language_;
    IDialogs& dialogs_;
    TParametriOperazione* params_ = nullptr;
    std::function<void()> closed_;
};

}  // namespace vornik
