#pragma once
// TfrmGRBL: the GRBL control panel, a tool window on top of the main window.
// From it the user connects to a controller, sends single commands, jogs and
// zeroes the axes, picks the work coordinate system, runs macros, watches the
// state and position, and streams a program (a chosen file, the last
// program written, or the G-code editor's current text) with repetitions,
// pause, resume and abort. Expanded and compact layouts.
//
// The link lives on a thread of its own while the panel is shown (see
// link_thread.h); the panel shows what it reports and sends it the user's
// commands. The six macros are saved as soon as the user changes one, and a
// failure to write them is shown.
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/dialogs.h"
#include "app/grbl_panel/link_thread.h"
#include "app/grbl_panel/machine_marker.h"
#include "app/session.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QButtonGroup;
class QTableWidget;

namespace vornik {

class TfrmGRBL final : public QWidget {
    Q_OBJECT
public:
    TfrmGRBL(TSession& session, IDialogs& dialogs, std::function<void(const QString&)> status,
             IMachineMarker& marker, QWidget* parent = nullptr);
    ~TfrmGRBL() override;

    // The G-code editor's current text (saved or not); none when the editor
    // has no program open.
    std::function<std::optional<std::string>()> EditorText;
    // The file most recently written by the output command; empty when none.
    std::function<QString()> LastOutput;

    // ---- state, for the window and tests ----
    bool Connected() const { return connected_; }
    bool Streaming() const { return streaming_; }
    bool Compact() const { return compact_; }
    // The chosen program ("" before a choice); the editor's text streams from
    // a private copy.
    QString FileName() const { return fileName_; }
    QStringList OutputLines() const;
    // The ports of the port list.
    QStringList PortList() const;

    // ---- the commands of the controls ----
    void RefreshPorts();
    // Opens the port of the port field, or closes the open one.
    void OpenOrClose();
    void SetCompact(bool compact);
    // Choosing what to stream; false (with a message) when it cannot be read.
    bool ChooseFile(const QString& file);
    bool ChooseLastOutput();
    bool ChooseEditorText();
    void Send();
    // Reads the controller's build info and settings ("$I", "$$") and, once
    // both are answered, saves them as a machine profile the user names (the
    // planner of the time estimates reads it).
    void SaveMachineProfile();
    bool ReadingMachine() const { return machineText_.has_value(); }
    // The mode the next Send streams in; remembered in the configuration.
    TStreamMode StreamMode() const;
    void SetStreamMode(TStreamMode mode);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The arrow keys jog X and Y, Page Up and Page Down Z: a tap a step, a
    // hold continuously until the key is let go.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Build();
    QWidget* BuildMachineTab();
    QWidget* BuildFileTab();
    QWidget* BuildMacroTab();
    QWidget* BuildOverrideTab();
    QWidget* BuildSettingsTab();
    void ShowSettings(const std::map<int, std::string>& settings);
    void SettingEdited(int row);
    void SettingAnswered(const TLinkNews::TSettingAnswer& answer);
    void BackUpSettings();
    void RestoreSettings();
    void SendOverride(TOverride o);
    void ShowOverrides(const TGrblOverrides& ov);
    void ConnectControls();
    void ApplyNews();
    void ShowConnected(bool connected);
    void UpdateEnabling();
    void StreamEnded(const TStreamResult& result);
    void PortLost(TLinkError error);
    void ShowFileName();
    // The acknowledged line's label; line 0: none yet.
    void ShowAcknowledged(int line, int pass);
    QString AcknowledgedText() const;
    void CommitMacro(int k);
    void SetPositionMode(bool machine);
    void SetShowPosition(bool on);
    void Jog(TJogAxis axis);
    // A jog button or key went down or up: a short press jogs a step, a
    // longer one jogs until the release.
    void JogPressed(TJogAxis axis);
    void JogReleased();
    void JogHeld();
    // The jog feed field's value sent to the link; false (with a message)
    // when it is no positive number.
    bool ApplyJogFeed();
    void Message(const QString& text);
    // Posts a command to the link when it runs.
    void Do(std::function<void(TGRBLCnc&)> f);
    QString Text(const char* key, const char* fallback) const;

    TSession& session_;
    IDialogs& dialogs_;
    std::function<void(const QString&)> status_;
    IMachineMarker& marker_;
    std::unique_ptr<TGrblLinkThread> link_;
    TGRBLCont macros_;  // the stored macros, as the fields show them
    QTemporaryDir editorCopyDir_;
    QTimer* newsTimer_ = nullptr;

    QString fileName_;
    bool fromEditor_ = false;
    QString port_;  // the port opened last, for messages
    long long shownEnd_ = 0;
    long long shownFirst_ = 0;
    bool connected_ = false;
    bool streaming_ = false;
    bool compact_ = false;
    bool markerOn_ = false;
    int ackLine_ = 0;
    int ackPass_ = 0;
    int streamRepeat_ = 1;
    // The replies gathered for SaveMachineProfile, and the errors that would
    // end the gathering before the parser state's line does.
    std::optional<std::string> machineText_;
    int machineAnswers_ = 0;
    void MachineReplies(const std::vector<std::string>& lines);

    // Connection
    QGroupBox* grpConnection_ = nullptr;
    QComboBox* cboPort_ = nullptr;
    QComboBox* cboBaud_ = nullptr;
    QPushButton* sbtRefresh_ = nullptr;
    QPushButton* sbtOpen_ = nullptr;
    QPushButton* sbtReset_ = nullptr;
    // Status
    QGroupBox* grpStatus_ = nullptr;
    QLabel* lblState_ = nullptr;
    QLabel* lblX_ = nullptr;
    QLabel* lblY_ = nullptr;
    QLabel* lblZ_ = nullptr;
    QPushButton* sbtPosMode_ = nullptr;
    QCheckBox* chkShowPos_ = nullptr;
    // Tabs
    QTabWidget* tabs_ = nullptr;
    QGroupBox* grpCommand_ = nullptr;
    QLineEdit* txtCommand_ = nullptr;
    QGroupBox* grpJog_ = nullptr;
    QComboBox* cboStep_ = nullptr;
    QComboBox* cboJogFeed_ = nullptr;
    QTimer* jogHold_ = nullptr;
    std::optional<TJogAxis> jogPressed_;
    bool jogContinuous_ = false;
    QButtonGroup* workCoords_ = nullptr;
    QWidget* tabFile_ = nullptr;
    QLabel* lblFileName_ = nullptr;
    QPushButton* sbtSend_ = nullptr;
    QPushButton* sbtLastOutput_ = nullptr;
    QPushButton* sbtOpenFile_ = nullptr;
    QPushButton* sbtEditorText_ = nullptr;
    QSpinBox* spnRepeat_ = nullptr;
    QComboBox* cboStreamMode_ = nullptr;
    QSpinBox* spnFromLine_ = nullptr;
    QCheckBox* chkCheckMode_ = nullptr;
    // Pause, Abort and the counter: in the file tab, or in the compact group.
    QWidget* streamBox_ = nullptr;
    QPushButton* sbtPause_ = nullptr;
    QPushButton* sbtAbort_ = nullptr;
    QLineEdit* txtCounter_ = nullptr;
    QLabel* lblAcked_ = nullptr;
    QWidget* streamBoxHome_ = nullptr;  // the file tab's place for it
    QGroupBox* grpCompactFile_ = nullptr;
    QLineEdit* txtMacro_[TGRBLCont::kMacroCount] = {};
    // Overrides
    QWidget* tabOverrides_ = nullptr;
    QLabel* lblFeedOv_ = nullptr;
    QLabel* lblRapidOv_ = nullptr;
    QLabel* lblPowerOv_ = nullptr;
    // Settings
    QWidget* tabSettings_ = nullptr;
    QTableWidget* tblSettings_ = nullptr;
    std::map<int, std::string> settings_;  // as the controller listed them
    int restoring_ = 0;                    // settings of a restore not answered yet
    int restoreTotal_ = 0;
    // Output
    QGroupBox* grpOutput_ = nullptr;
    QListWidget* lstOutput_ = nullptr;
    QCheckBox* chkVerbose_ = nullptr;
    // Bottom
    QPushButton* sbtCompact_ = nullptr;
    QPushButton* sbtExit_ = nullptr;
};

}  // namespace vornik
