#pragma once
// The command-panel sheets of the laser operations: the chain sheet
// (chaining commands, the chain count, cutter compensation), the laser cut,
// laser pocket and laser engrave sheets with their step-and-repeat groups and
// calculate buttons, and the laser library sheet. ShowOnPanel writes an
// operation's parameters into the controls, ReadFromPanel reads them back;
// a sheet closed and opened again shows what the operation holds.
#include <QObject>
#include <QString>
#include <memory>

#include "app/machining/laser_library_sheet.h"
#include "config/app_config.h"
#include "config/language.h"
#include "toolpath/operations.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace vornik {

class IDialogs;

// The step-and-repeat group of a sheet ("grpCncXform"): the transform
// button shows or hides it.
struct TXformGroup {
    QPushButton* Button = nullptr;
    QGroupBox* Group = nullptr;
    QLineEdit *XStep = nullptr, *XDelta = nullptr, *YStep = nullptr, *YDelta = nullptr;
};

class TLaserSheets final : public QObject {
public:
    // What the command panel widens by while a step-and-repeat group shows.
    static constexpr int kXformWidth = 160;

    TLaserSheets(TAppConfig& config, const TLanguage& language, IDialogs& dialogs);
    ~TLaserSheets() override;

    TLaserLibrarySheet& Library() { return *library_; }

    // The sheets; the command panel takes them over.
    QWidget *SheetChain = nullptr, *SheetLaserCut = nullptr, *SheetLaserPocket = nullptr,
            *SheetLaserEng = nullptr;

    // Sets the kind dependent controls (the compensation list) for `kind`.
    void SetKind(int kind);
    // Writes every parameter the kind uses into its controls and lets the
    // dependent controls follow (method, pocket type, tabs, transform).
    void ShowOnPanel(const TOpManagerField& op);
    // Reads the controls into the operation: the transform edits when the
    // transform is on, the laser setting (a bad laser edit is warned about
    // and reading goes on), the chain sheet, then the kind's own controls.
    // False, with the focus on it, at the first of the operation's own edits
    // that holds no number: the caller calculates nothing.
    bool ReadFromPanel(TOpManagerField& op);
    // The extra width the panel needs for the kind's sheet: kXformWidth
    // while its step-and-repeat group shows, else 0.
    int ExtraPanelWidth(int kind) const;
    // The chain count: "n " + "718" for closed chains, " - m " + "719" for open ones.
    void ShowChainCount(const TListaCatene& chains);
    // The lead button's caption and pressed state for the parameters.
    void ShowLeadButton(const TParametriOperazione& p);

    // ---- chain sheet ----
    QPushButton *sbtChain = nullptr, *sbtChainSel = nullptr, *sbtChainWSel = nullptr, *sbtChainAll = nullptr,
                *sbtDelLastChain = nullptr, *sbtDelAllChains = nullptr, *sbtChainRev = nullptr,
                *sbtChainLast = nullptr, *sbtChainsSet = nullptr;
    QCheckBox *chkLayerPriority = nullptr, *chkInOutMid = nullptr, *chkG41G42 = nullptr;
    QLabel* lblChainCount = nullptr;
    QComboBox* cboCCDir = nullptr;
    QLineEdit* txtCCOffset = nullptr;

    // ---- laser cut ----
    QLineEdit *txtLasCutZSafe = nullptr, *txtLasCutFeedPlane = nullptr;
    QSpinBox* sedLaserCutNPasses = nullptr;
    QComboBox *cboLasCutMethod = nullptr, *cboLasCutRules = nullptr;
    // The operation's CutOrder, item = value (the method's own, as drawn, inner first, short tour).
    QComboBox* cboLasCutOrder = nullptr;
    QCheckBox* chkLasMakeTab = nullptr;
    QPushButton *sbtLasCncTab = nullptr, *sbtCutEntExi = nullptr, *sbtlasCutCalculate = nullptr,
                *sbtLasCutCancel = nullptr;
    TXformGroup CutXform;

    // ---- laser pocket ----
    QLineEdit *txtLasPocZSafe = nullptr, *txtLasPocFeedPlane = nullptr, *txtPocIncPassZ = nullptr,
              *txtLasPocStockXY = nullptr, *txtLasPocFinishSize = nullptr, *txtLasPocStepOverPer = nullptr,
              *txtLasAngZigZag = nullptr;
    QSpinBox* speLasPocNFinishCuts = nullptr;
    QCheckBox *chkLasPocSpiralInOut = nullptr, *chkLasKeepToolDown = nullptr;
    QComboBox* cboLasPocType = nullptr;
    QComboBox* cboLasPocOrder = nullptr;  // CutOrder, as cboLasCutOrder
    QPushButton *sbtLasPocEntExi = nullptr, *sbtLasPocCalculate = nullptr, *sbtLasPocCancel = nullptr;
    TXformGroup PocXform;

    // ---- laser engrave ----
    QRadioButton *rbtLasVecMet = nullptr, *rbtLasRasMet = nullptr, *rbtLasHor = nullptr, *rbtLasVer = nullptr,
                 *rbtLaserDot = nullptr, *rbtLaserJoin = nullptr;
    QLineEdit *txtLasStepAl = nullptr, *txtLasStepOv = nullptr;
    QComboBox* cboLaserCM = nullptr;
    QCheckBox* chkLasGrey = nullptr;
    // How the image burns: dithering, tones, the grey power span, overscan,
    // the blank crossing and the laser mode (TRasterOptions).
    QComboBox *cboLasDither = nullptr, *cboLasLaserMode = nullptr;
    QLineEdit *txtLasBrightness = nullptr, *txtLasContrast = nullptr, *txtLasGamma = nullptr,
              *txtLasMinPower = nullptr, *txtLasMaxPower = nullptr, *txtLasOverscan = nullptr,
              *txtLasBlankRapid = nullptr;
    QCheckBox* chkLasInvert = nullptr;
    QLabel* lblPixelDim = nullptr;
    QPushButton *sbtLasEngCal = nullptr, *sbtLasEngCancel = nullptr;

private:
    void BuildChainSheet();
    void BuildCutSheet();
    void BuildPocketSheet();
    void BuildEngraveSheet();
    TXformGroup BuildXform(QWidget* sheet, const char* buttonName);
    void MethodChanged(int method);
    void PocketTypeChanged(int type);
    void ShowXform(const TXformGroup& g, const TParametriOperazione& p);
    bool ReadXform(const TXformGroup& g, TParametriOperazione& p);
    bool ReadCut(TParametriOperazione& p);
    bool ReadPocket(TParametriOperazione& p);
    bool ReadEngrave(TParametriOperazione& p);
    QString Shown(double v) const;

    TAppConfig& config_;
    const TLanguage& language_;
    std::unique_ptr<TLaserLibrarySheet> library_;
    int kind_ = 0;
};

}  // namespace vornik
