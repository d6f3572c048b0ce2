#pragma once
// The two text commands of the create tool bar's text button: outline text
// in an installed font (sheet "sheetTextTT") and single-line stroke text
// (sheet "sheetTextSL"). Each sheet holds the height, the character and line
// spacing, the angle and the text; the outline sheet also the font (chosen in
// the font dialog) and the steps per curve, the stroke sheet the stroke font.
// Starting a command, changing a setting or OK converts the text and lets it
// follow the mouse; the click places it and explodes it into polylines of the
// current layer, one undo step.
#include <QFont>
#include <QObject>
#include <map>
#include <memory>

#include "fonts/font_text.h"
#include "fonts/outline_font.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace vornik {

struct TSession;
class TfrmToolWin;
class TCadCommands;
class IDialogs;
class TVectFont;
class TGlyphPreview;

class TTextSheet final : public QObject {
public:
    // Adds both sheets to the panel and the two commands to the text button
    // ("sbtText": its drop-down "sbtTextMenu" holds "mnuTextTT" and "mnuTextSL").
    TTextSheet(TSession& session, TfrmToolWin& panel, TCadCommands& cad, IDialogs& dialogs);
    ~TTextSheet() override;

    // The commands: post Cancel to the running task, show the sheet, switch
    // object snap on, register in the recent-command bar and convert once.
    void CmdTrueTypeText();
    void CmdStrokeText();
    // Converts the sheet's text and starts placing it; false (nothing
    // follows the mouse) when there is nothing to place or the font failed.
    bool Convert(bool trueType);
    // The font dialog of the Font button.
    void ChooseFont();

    TTesto2Container& Settings() { return settings_; }
    const QFont& ChosenFont() const { return font_; }

    QWidget *sheetTextTT = nullptr, *sheetTextSL = nullptr;
    QLineEdit *txtAltTT = nullptr, *txtHSpaTT = nullptr, *txtVSpaTT = nullptr, *txtRotTT = nullptr;
    QLineEdit *txtAltSL = nullptr, *txtHSpaSL = nullptr, *txtVSpaSL = nullptr, *txtRotSL = nullptr;
    QPlainTextEdit *TntMemoTT = nullptr, *MemoSL = nullptr;
    QPushButton *sbtTextTT = nullptr, *sbtOkTT = nullptr, *sbtCancelTT = nullptr;
    QPushButton *sbtOkSL = nullptr, *sbtCancelSL = nullptr;
    QSpinBox* sedApprFont = nullptr;
    QSlider* trkBarTT = nullptr;
    QLabel *lblFontSample = nullptr, *lblMissingTT = nullptr, *lblMissingSL = nullptr;
    QComboBox* cboTextSL = nullptr;
    // The glyph "b" in the chosen font: outline edges in red with their
    // starts marked, which shows how finely the steps cut the curves; the
    // stroke font's lines with their points marked.
    TGlyphPreview *pbxTextTT = nullptr, *pbxTextSL = nullptr;
    // The lines each preview shows.
    int PreviewSegments(bool trueType) const;
    void RepaintPreviews();

private:
    QWidget* BuildSheet(bool trueType);
    void Start(bool trueType);
    void Cancel();
    // An edit of a setting: stored unless empty (or not a number), then the
    // text is converted again.
    void SettingEdited(QLineEdit* edit, void (TTesto2Container::*set)(double), bool trueType);
    // The chosen font for the outline reader.
    TFontSpec FontSpec() const;
    // The stroke font chosen in the list, read once; null (reported) when it cannot be read.
    const TVectFont* StrokeFont();

    TSession& session_;
    TfrmToolWin& panel_;
    TCadCommands& cad_;
    IDialogs& dialogs_;
    TTesto2Container settings_;
    QFont font_;
    std::map<int, std::unique_ptr<TVectFont>> strokeFonts_;
    std::vector<std::filesystem::path> strokeFiles_;
    bool open_ = false;
};

}  // namespace vornik
