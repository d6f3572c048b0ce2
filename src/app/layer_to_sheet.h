#pragma once
// "Move or copy to a layer": the command panel sheet that picks objects (one
// by one, or by a window) and moves them onto the chosen layer or copies
// them there, one undo step per selection, and says how many went where.
#include <QObject>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace vornik {

struct TSession;
class TfrmToolWin;
class TCadCommands;

class TLayerToSheet final : public QObject {
public:
    TLayerToSheet(TSession& session, TfrmToolWin& panel, TCadCommands& cad);

    // Lists the layers (the current one chosen) and shows the sheet.
    bool Open();
    // Starts the selection: by picks, or by a window.
    void Select(bool window);
    // Ends a pick selection and closes the sheet.
    void Ok();
    // The command's report: how many objects went to which layer.
    void Report(bool copied, int count, int layer);

    QWidget* sheetCaLayer = nullptr;
    QComboBox* cboLayerTo = nullptr;
    QRadioButton *rbtCLMove = nullptr, *rbtCLCopy = nullptr;
    QPushButton *sbtCLSel = nullptr, *sbtCLWSel = nullptr, *sbtCLOK = nullptr;
    QLabel* lblCLReport = nullptr;

private:
    TSession& session_;
    TfrmToolWin& panel_;
    TCadCommands& cad_;
};

}  // namespace vornik
