#pragma once
// The laser library sheet "sheetLaserLib" of the laser operations: the list
// of laser settings of the open *.llb library, the edits of one setting, add,
// modify, delete and reorder, open and save of the library file, and the
// operation's comment field.
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>

#include "config/app_config.h"
#include "config/language.h"
#include "machining/tool_library.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

namespace vornik {

class IDialogs;

class TLaserLibrarySheet final : public QObject {
public:
    TLaserLibrarySheet(TAppConfig& config, const TLanguage& language, IDialogs& dialogs);

    // The sheet; the command panel takes it over.
    QWidget* Sheet() const { return sheet_; }

    // Loads the configured library (the tools folder's LaserLib) when the
    // list is empty; a missing file leaves the list empty.
    void LoadConfigured();
    // Replaces the list with the file's settings; the first one is shown and
    // selected, and the file becomes the configured library. A file that
    // cannot be read: "450" / path + " " + "453", with what was read.
    void LoadFile(const std::filesystem::path& file);
    const TLibreriaUtBase& Library() const { return library_; }

    // Shows a setting in the edits.
    void ShowSetting(const TDatiLaser& laser);
    // Reads the edits into `laser` in the order of the fields; at an edit that
    // holds no number it warns ("450" / "465") and stops, so the setting
    // keeps the values read before it. False after the warning.
    bool ReadSetting(TDatiLaser& laser);

    // The comment edit: shows and returns the operation's comment.
    void ShowComment(const std::string& comment);
    std::string Comment() const;

    // Told the new spot diameter when its edit changes (the chain sheet's
    // compensation follows at half of it).
    std::function<void(double diameter)> DiameterChanged;
    // Told the comment when the comment edit is left.
    std::function<void(const std::string& comment)> CommentEdited;

    // ---- the controls ----
    QListWidget* lsvLaser = nullptr;
    QLineEdit *txtLasPower = nullptr, *txtLasPowerMin = nullptr, *txtLasFeedrate = nullptr,
              *txtLasFeedrate2 = nullptr, *txtLasDwell1 = nullptr, *txtLasDwell2 = nullptr,
              *txtLasName = nullptr, *txtLasDiametro = nullptr, *txtLasGasValue = nullptr,
              *txtLasGasDelay = nullptr;
    QCheckBox* chkLaserGas = nullptr;
    QLabel *lblLasGasValue = nullptr, *lblLasGasDelay = nullptr, *lblLaserLibName = nullptr;
    QPushButton *sbtAddLasSet = nullptr, *sbtModifyLas = nullptr, *sbtOpenLasLib = nullptr,
                *sbtSaveLasLib = nullptr;
    QLineEdit* txtOpCommentLa = nullptr;

    // ---- the commands ----
    void Add();
    void Modify();
    void DeleteSelected();
    void Open();
    void Save();
    // The list's order after a drag and drop becomes the library's.
    void TakeListOrder();

private:
    void FillList(int select);
    QString ItemCaption(const TDatiUtBase& record) const;
    void GasToggled(bool on);
    void Warn(const char* textKey);

    TAppConfig& config_;
    const TLanguage& language_;
    IDialogs& dialogs_;
    QWidget* sheet_ = nullptr;
    TLibreriaUtBase library_{TToolKind::Laser};
    bool filling_ = false;
};

}  // namespace vornik
