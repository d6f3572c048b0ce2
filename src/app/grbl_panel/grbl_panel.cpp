#include "app/grbl_panel/grbl_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "app/apply_language.h"
#include "app/grbl_panel/grbl_texts.h"
#include "app/grbl_panel/port_messages.h"
#include "config/file_util.h"
#include "config/number_format.h"
#include "machine/grbl_settings.h"
#include "platform/serial_ports.h"
#include "simulation/machine_profile.h"

namespace vornik {

namespace {

// The window's client area in its two layouts.
constexpr QSize kExpandedSize(482, 536);
constexpr QSize kCompactSize(164, 416);
constexpr int kMargin = 6;
constexpr int kMacroFieldWidth = 241;
constexpr QSize kWorkCoordButton(28, 25);
constexpr int kOutputHeight = 80;
// How long news from the link may wait before the window shows it (ms).
constexpr int kNewsIntervalMs = 30;

const char* const kJogFeedItems[] = {"100", "300", "1000", "3000", "6000"};
const char* const kDefaultJogFeed = "1000";
// How long a jog button or key must be held before the jog goes on until
// its release (ms).
constexpr int kJogHoldMs = 350;
const char* const kStepItems[] = {"0.01", "0.1", "0.5", "1", "5", "10", "50", "100"};
const char* const kBaudItems[] = {"9600", "19200", "38400", "57600", "115200", "230400"};
const char* const kDefaultBaud = "115200";

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLabel* Label(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QGroupBox* Group(QWidget* parent, const char* name, const char* title) {
    auto* g = new QGroupBox(QString::fromUtf8(title), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// How a press of Send went.
enum class TSendStart { Started, NeedsReopen, Unreadable };

}  // namespace

TfrmGRBL::TfrmGRBL(TSession& session, IDialogs& dialogs, std::function<void(const QString&)> status,
                   IMachineMarker& marker, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      session_(session),
      dialogs_(dialogs),
      status_(std::move(status)),
      marker_(marker) {
    setObjectName("frmGRBL");
    setWindowTitle("GRBL");
    Build();
    ConnectControls();
    newsTimer_ = new QTimer(this);
    newsTimer_->setSingleShot(true);
    newsTimer_->setInterval(kNewsIntervalMs);
    connect(newsTimer_, &QTimer::timeout, this, [this] { ApplyNews(); });
    SetCompact(false);
    ShowConnected(false);
}

TfrmGRBL::~TfrmGRBL() {
    // The link's thread ends before the widgets it reports to go away.
    link_.reset();
}

QString TfrmGRBL::Text(const char* key, const char* fallback) const {
    return GrblCaption(session_.Language, key, fallback);
}

// ---- building --------------------------------------------------------------

void TfrmGRBL::Build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // The window has a fixed size in each layout; the groups share it.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);
    // The column the compact layout keeps: as wide as that layout.
    auto* leftColumn = new QWidget(this);
    leftColumn->setFixedWidth(kCompactSize.width() - 2 * kMargin);
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    top->addWidget(leftColumn);

    grpConnection_ = Group(this, "grpGRBLConnection", "Connection");
    auto* connection = new QGridLayout(grpConnection_);
    auto* port = new QHBoxLayout;
    port->addWidget(Label(grpConnection_, "lblGRBLPort", "Port:"));
    cboPort_ = new QComboBox(grpConnection_);
    cboPort_->setObjectName("cboGRBLPort");
    // Pseudo-terminals and unusual devices are not listed: the user types them.
    cboPort_->setEditable(true);
    cboPort_->setInsertPolicy(QComboBox::NoInsert);
    port->addWidget(cboPort_, 1);
    connection->addLayout(port, 0, 0, 1, 2);
    auto* baud = new QHBoxLayout;
    baud->addWidget(Label(grpConnection_, "lblGRBLBaud", "Baud:"));
    cboBaud_ = new QComboBox(grpConnection_);
    cboBaud_->setObjectName("cboGRBLBaud");
    for (const char* b : kBaudItems) cboBaud_->addItem(QString::fromLatin1(b));
    cboBaud_->setCurrentText(QString::fromLatin1(kDefaultBaud));
    baud->addWidget(cboBaud_, 1);
    connection->addLayout(baud, 1, 0, 1, 2);
    sbtRefresh_ = Button(grpConnection_, "sbtGRBLRefresh", "Refresh");
    sbtOpen_ = Button(grpConnection_, "sbtGRBLOpenPort", "Open");
    connection->addWidget(sbtRefresh_, 2, 0);
    connection->addWidget(sbtOpen_, 2, 1);
    left->addWidget(grpConnection_);

    sbtReset_ = Button(this, "sbtGRBLReset", "Reset");
    left->addWidget(sbtReset_);

    grpStatus_ = Group(this, "grpGRBLStatus", "Status");
    auto* status = new QGridLayout(grpStatus_);
    lblState_ = Label(grpStatus_, "lblGRBLStateValue", "Idle");
    lblState_->setAlignment(Qt::AlignCenter);
    status->addWidget(lblState_, 0, 0, 1, 2);
    QLabel** values[] = {&lblX_, &lblY_, &lblZ_};
    const char* names[] = {"lblGRBLX", "lblGRBLY", "lblGRBLZ"};
    const char* captions[][2] = {{"lblGRBLXCap", "X"}, {"lblGRBLYCap", "Y"}, {"lblGRBLZCap", "Z"}};
    for (int i = 0; i < 3; ++i) {
        status->addWidget(Label(grpStatus_, captions[i][0], captions[i][1]), i + 1, 0);
        QLabel* v = Label(grpStatus_, names[i], "0.000");
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setStyleSheet("background-color: black; color: lime; font-size: 14pt; font-weight: bold;");
        status->addWidget(v, i + 1, 1);
        *values[i] = v;
    }
    sbtPosMode_ = Button(grpStatus_, "sbtGRBLPosMode", "Work Coord's");
    sbtPosMode_->setCheckable(true);
    status->addWidget(sbtPosMode_, 4, 0, 1, 2);
    chkShowPos_ = new QCheckBox("Show in drawing", grpStatus_);
    chkShowPos_->setObjectName("chkGRBLShowPos");
    status->addWidget(chkShowPos_, 5, 0, 1, 2);
    left->addWidget(grpStatus_);

    // Pause, Abort and the counter, which the compact layout keeps.
    streamBox_ = new QWidget(this);
    streamBox_->setObjectName("pnlGRBLStream");
    auto* stream = new QGridLayout(streamBox_);
    stream->setContentsMargins(0, 0, 0, 0);
    sbtPause_ = Button(streamBox_, "sbtGRBLPause", "Pause");
    sbtPause_->setCheckable(true);
    sbtAbort_ = Button(streamBox_, "sbtGRBLAbort", "Abort");
    txtCounter_ = new QLineEdit(streamBox_);
    txtCounter_->setObjectName("txtGRBLCounter");
    txtCounter_->setReadOnly(true);
    stream->addWidget(sbtPause_, 0, 0);
    stream->addWidget(sbtAbort_, 0, 1);
    stream->addWidget(txtCounter_, 1, 0, 1, 2);
    // Where to go on from after a stop: the controller's answers, not the
    // lines sent, tell how far the job got.
    lblAcked_ = Label(streamBox_, "lblGRBLAcked", "");
    lblAcked_->setWordWrap(true);
    stream->addWidget(lblAcked_, 2, 0, 1, 2);

    grpCompactFile_ = Group(this, "grpGRBLCompactFile", "File");
    new QVBoxLayout(grpCompactFile_);
    left->addWidget(grpCompactFile_);
    left->addStretch(1);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("tabGRBL");
    tabs_->addTab(BuildMachineTab(), "Machine Control");
    tabs_->addTab(BuildFileTab(), "File");
    tabs_->addTab(BuildMacroTab(), "Macros");
    tabs_->addTab(BuildOverrideTab(), "Overrides");
    tabs_->addTab(BuildSettingsTab(), "Settings");
    top->addWidget(tabs_, 1);

    grpOutput_ = Group(this, "grpGRBLOutput", "Output");
    auto* output = new QVBoxLayout(grpOutput_);
    lstOutput_ = new QListWidget(grpOutput_);
    lstOutput_->setObjectName("lstGRBLOutput");
    lstOutput_->setUniformItemSizes(true);
    lstOutput_->setFixedHeight(kOutputHeight);
    output->addWidget(lstOutput_);
    chkVerbose_ = new QCheckBox("Verbose", grpOutput_);
    chkVerbose_->setObjectName("chkGRBLVerbose");
    output->addWidget(chkVerbose_);
    root->addWidget(grpOutput_);

    auto* bottom = new QHBoxLayout;
    sbtCompact_ = Button(this, "sbtGrblComp", "Compact");
    sbtExit_ = Button(this, "sbtGRBLExit", "Exit");
    bottom->addWidget(sbtCompact_);
    bottom->addStretch(1);
    bottom->addWidget(sbtExit_);
    root->addLayout(bottom);
}

QWidget* TfrmGRBL::BuildMachineTab() {
    auto* page = new QWidget;
    page->setObjectName("tabGrblMachine");
    auto* layout = new QVBoxLayout(page);

    grpCommand_ = Group(page, "grpGRBLCommand", "Command");
    auto* command = new QVBoxLayout(grpCommand_);
    const std::pair<const char*, const char*> commands[] = {{"sbtGRBLHoming", "[$H] Run homing cycle"},
                                                            {"sbtGRBLKillAlarm", "[$X] Kill Alarm"},
                                                            {"sbtGRBLParams", "[$#] View gcode parameters"},
                                                            {"sbtGRBLParser", "[$G] View parser state"}};
    void (TGRBLCnc::*actions[])() = {&TGRBLCnc::Homing, &TGRBLCnc::KillAlarm, &TGRBLCnc::ViewParameters,
                                     &TGRBLCnc::ViewParserState};
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = Button(grpCommand_, commands[i].first, commands[i].second);
        const auto action = actions[i];
        connect(b, &QPushButton::clicked, this,
                [this, action] { Do([action](TGRBLCnc& l) { (l.*action)(); }); });
        command->addWidget(b);
    }
    txtCommand_ = new QLineEdit(grpCommand_);
    txtCommand_->setObjectName("txtGRBLCommand");
    command->addWidget(txtCommand_);
    layout->addWidget(grpCommand_);

    grpJog_ = Group(page, "grpGRBLJog", "Jog");
    auto* jog = new QGridLayout(grpJog_);
    const std::pair<const char*, const char*> zeros[] = {{"sbtGRBLZeroAll", "Zero All"},
                                                         {"sbtGRBLZeroX", "X Zero"},
                                                         {"sbtGRBLZeroY", "Y Zero"},
                                                         {"sbtGRBLZeroZ", "Z Zero"}};
    const TZeroAxis zeroAxes[] = {TZeroAxis::All, TZeroAxis::X, TZeroAxis::Y, TZeroAxis::Z};
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = Button(grpJog_, zeros[i].first, zeros[i].second);
        const TZeroAxis axis = zeroAxes[i];
        connect(b, &QPushButton::clicked, this,
                [this, axis] { Do([axis](TGRBLCnc& l) { l.ZeroAxis(axis); }); });
        jog->addWidget(b, 0, i);
    }
    struct JogButton {
        const char* name;
        const char* text;
        TJogAxis axis;
        int row, column;
    };
    for (const JogButton& j : {JogButton{"sbtGRBLYPlus", "Y+", TJogAxis::YPlus, 1, 1},
                               JogButton{"sbtGRBLZPlus", "Z+", TJogAxis::ZPlus, 1, 3},
                               JogButton{"sbtGRBLXMinus", "X-", TJogAxis::XMinus, 2, 0},
                               JogButton{"sbtGRBLXPlus", "X+", TJogAxis::XPlus, 2, 2},
                               JogButton{"sbtGRBLYMinus", "Y-", TJogAxis::YMinus, 3, 1},
                               JogButton{"sbtGRBLZMinus", "Z-", TJogAxis::ZMinus, 3, 3}}) {
        QPushButton* b = Button(grpJog_, j.name, j.text);
        const TJogAxis axis = j.axis;
        connect(b, &QPushButton::pressed, this, [this, axis] { JogPressed(axis); });
        connect(b, &QPushButton::released, this, [this] { JogReleased(); });
        jog->addWidget(b, j.row, j.column);
    }
    jog->addWidget(Label(grpJog_, "lblGRBLStep", "Step:"), 4, 0);
    cboStep_ = new QComboBox(grpJog_);
    cboStep_->setObjectName("cboGRBLStep");
    cboStep_->setEditable(true);  // any step may be typed
    cboStep_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* s : kStepItems) cboStep_->addItem(QString::fromLatin1(s));
    cboStep_->setCurrentText("1");
    jog->addWidget(cboStep_, 4, 1);
    jog->addWidget(Label(grpJog_, "lblGRBLJogFeed", "Feed:"), 4, 2);
    cboJogFeed_ = new QComboBox(grpJog_);
    cboJogFeed_->setObjectName("cboGRBLJogFeed");
    cboJogFeed_->setEditable(true);
    cboJogFeed_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* f : kJogFeedItems) cboJogFeed_->addItem(QString::fromLatin1(f));
    cboJogFeed_->setCurrentText(QString::fromLatin1(kDefaultJogFeed));
    jog->addWidget(cboJogFeed_, 4, 3);
    jogHold_ = new QTimer(this);
    jogHold_->setSingleShot(true);
    jogHold_->setInterval(kJogHoldMs);
    connect(jogHold_, &QTimer::timeout, this, [this] { JogHeld(); });

    auto* coords = new QHBoxLayout;
    coords->setSpacing(2);
    workCoords_ = new QButtonGroup(this);
    workCoords_->setExclusive(true);  // none is marked until the first click
    for (int i = 0; i < TGRBLCont::kWorkCoordCount; ++i) {
        const std::string name = "sbtGRBLG" + std::to_string(54 + i);
        QPushButton* b = Button(grpJog_, name.c_str(), ("G" + std::to_string(54 + i)).c_str());
        b->setCheckable(true);
        b->setFixedSize(kWorkCoordButton);
        workCoords_->addButton(b, i);
        coords->addWidget(b);
    }
    coords->addStretch(1);
    jog->addLayout(coords, 5, 0, 1, 4);
    layout->addWidget(grpJog_);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmGRBL::BuildFileTab() {
    tabFile_ = new QWidget;
    tabFile_->setObjectName("tabGrblFile");
    auto* layout = new QVBoxLayout(tabFile_);

    auto* fileBox = Group(tabFile_, "grpGRBLFileName", "File:");
    auto* fileLayout = new QVBoxLayout(fileBox);
    lblFileName_ = Label(fileBox, "lblGRBLFileName", "");
    fileLayout->addWidget(lblFileName_);
    layout->addWidget(fileBox);

    auto* choose = new QHBoxLayout;
    sbtLastOutput_ = Button(tabFile_, "sbtGRBLLastOutput", "Last output");
    sbtOpenFile_ = Button(tabFile_, "sbtGRBLOpenFile", "Open...");
    sbtEditorText_ = Button(tabFile_, "sbtGRBLEditorText", "Editor text");
    choose->addWidget(sbtLastOutput_);
    choose->addWidget(sbtOpenFile_);
    choose->addWidget(sbtEditorText_);
    layout->addLayout(choose);

    auto* send = new QHBoxLayout;
    sbtSend_ = Button(tabFile_, "sbtGRBLSend", "Send");
    send->addWidget(sbtSend_);
    send->addWidget(Label(tabFile_, "lblGRBLRepeat", "Repetitions:"));
    spnRepeat_ = new QSpinBox(tabFile_);
    spnRepeat_->setObjectName("spnGRBLRepeat");
    spnRepeat_->setRange(1, 99);
    spnRepeat_->setValue(1);
    send->addWidget(spnRepeat_);
    layout->addLayout(send);

    auto* mode = new QHBoxLayout;
    mode->addWidget(Label(tabFile_, "lblGRBLStreamMode", "Streaming:"));
    cboStreamMode_ = new QComboBox(tabFile_);
    cboStreamMode_->setObjectName("cboGRBLStreamMode");
    // The order of TStreamMode.
    cboStreamMode_->addItems({"Buffered", "Send and wait"});
    mode->addWidget(cboStreamMode_, 1);
    layout->addLayout(mode);

    // After a stop the panel offers the line after the last one the
    // controller acknowledged; the lines before it set the state first.
    auto* from = new QHBoxLayout;
    from->addWidget(Label(tabFile_, "lblGRBLFromLine", "Start at line:"));
    spnFromLine_ = new QSpinBox(tabFile_);
    spnFromLine_->setObjectName("spnGRBLFromLine");
    spnFromLine_->setRange(1, 99'999'999);
    spnFromLine_->setValue(1);
    from->addWidget(spnFromLine_);
    from->addStretch(1);
    layout->addLayout(from);

    streamBoxHome_ = new QWidget(tabFile_);
    auto* home = new QVBoxLayout(streamBoxHome_);
    home->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(streamBoxHome_);

    chkCheckMode_ = new QCheckBox("Check mode", tabFile_);
    chkCheckMode_->setObjectName("chkGRBLCheckMode");
    layout->addWidget(chkCheckMode_);
    layout->addStretch(1);
    return tabFile_;
}

QWidget* TfrmGRBL::BuildMacroTab() {
    auto* page = new QWidget;
    page->setObjectName("tabGrblMacros");
    auto* layout = new QGridLayout(page);
    auto* help =
        Label(page, "lblGRBLMacroHelp",
              "End every command with \";\", e.g. G0X0Y0;G0Z5;\nA macro is saved when you leave its field.");
    help->setWordWrap(true);
    layout->addWidget(help, 0, 0, 1, 2);
    for (int k = 0; k < TGRBLCont::kMacroCount; ++k) {
        txtMacro_[k] = new QLineEdit(page);
        txtMacro_[k]->setObjectName(QString("txtGRBLMacro%1").arg(k));
        txtMacro_[k]->setFixedWidth(kMacroFieldWidth);
        const std::string name = "sbtGRBLMacro" + std::to_string(k);
        QPushButton* run = Button(page, name.c_str(), ("M" + std::to_string(k + 1)).c_str());
        layout->addWidget(txtMacro_[k], k + 1, 0);
        layout->addWidget(run, k + 1, 1);
        connect(txtMacro_[k], &QLineEdit::editingFinished, this, [this, k] { CommitMacro(k); });
        connect(run, &QPushButton::clicked, this, [this, k] {
            CommitMacro(k);  // what the field shows is what runs
            if (connected_) Do([k](TGRBLCnc& l) { l.RunMacro(k); });
        });
    }
    layout->setRowStretch(TGRBLCont::kMacroCount + 1, 1);
    return page;
}

QWidget* TfrmGRBL::BuildOverrideTab() {
    tabOverrides_ = new QWidget;
    tabOverrides_->setObjectName("tabGrblOverrides");
    auto* layout = new QVBoxLayout(tabOverrides_);
    struct TButton {
        const char* name;
        const char* text;
        TOverride o;
    };
    auto row = [&](const char* group, const char* title, const char* value, QLabel*& label,
                   std::initializer_list<TButton> buttons) {
        QGroupBox* box = Group(tabOverrides_, group, title);
        auto* line = new QHBoxLayout(box);
        label = Label(box, value, "100%");
        label->setMinimumWidth(48);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet("font-weight: bold;");
        line->addWidget(label);
        for (const TButton& b : buttons) {
            QPushButton* button = Button(box, b.name, b.text);
            const TOverride o = b.o;
            connect(button, &QPushButton::clicked, this, [this, o] { SendOverride(o); });
            line->addWidget(button);
        }
        layout->addWidget(box);
    };
    row("grpGRBLFeedOv", "Feed", "lblGRBLFeedOv", lblFeedOv_,
        {{"sbtGRBLFeedMinus10", "-10", TOverride::FeedMinus10},
         {"sbtGRBLFeedMinus1", "-1", TOverride::FeedMinus1},
         {"sbtGRBLFeedPlus1", "+1", TOverride::FeedPlus1},
         {"sbtGRBLFeedPlus10", "+10", TOverride::FeedPlus10},
         {"sbtGRBLFeedReset", "Reset", TOverride::FeedReset}});
    row("grpGRBLRapidOv", "Rapid", "lblGRBLRapidOv", lblRapidOv_,
        {{"sbtGRBLRapid25", "25%", TOverride::RapidQuarter},
         {"sbtGRBLRapid50", "50%", TOverride::RapidHalf},
         {"sbtGRBLRapid100", "100%", TOverride::RapidFull}});
    row("grpGRBLPowerOv", "Laser power", "lblGRBLPowerOv", lblPowerOv_,
        {{"sbtGRBLPowerMinus10", "-10", TOverride::PowerMinus10},
         {"sbtGRBLPowerMinus1", "-1", TOverride::PowerMinus1},
         {"sbtGRBLPowerPlus1", "+1", TOverride::PowerPlus1},
         {"sbtGRBLPowerPlus10", "+10", TOverride::PowerPlus10},
         {"sbtGRBLPowerReset", "Reset", TOverride::PowerReset}});
    auto* help = Label(tabOverrides_, "lblGRBLOverrideHelp",
                       "Changes act at once, also during a job. Feed and power: 10 to 200 %.");
    help->setWordWrap(true);
    layout->addWidget(help);
    layout->addStretch(1);
    return tabOverrides_;
}

QWidget* TfrmGRBL::BuildSettingsTab() {
    tabSettings_ = new QWidget;
    tabSettings_->setObjectName("tabGrblSettings");
    auto* layout = new QVBoxLayout(tabSettings_);
    tblSettings_ = new QTableWidget(0, 4, tabSettings_);
    tblSettings_->setObjectName("tblGRBLSettings");
    tblSettings_->setHorizontalHeaderLabels({"$", "Value", "Name", "Unit"});
    tblSettings_->verticalHeader()->hide();
    tblSettings_->horizontalHeader()->setStretchLastSection(true);
    tblSettings_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblSettings_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(tblSettings_, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* read = Button(tabSettings_, "sbtGRBLReadSettings", "Read");
    QPushButton* backup = Button(tabSettings_, "sbtGRBLBackupSettings", "Back up...");
    QPushButton* restore = Button(tabSettings_, "sbtGRBLRestoreSettings", "Restore...");
    buttons->addWidget(read);
    buttons->addWidget(backup);
    buttons->addWidget(restore);
    layout->addLayout(buttons);
    connect(read, &QPushButton::clicked, this, [this] { Do([](TGRBLCnc& l) { l.SendCommandLine("$$"); }); });
    connect(backup, &QPushButton::clicked, this, [this] { BackUpSettings(); });
    connect(restore, &QPushButton::clicked, this, [this] { RestoreSettings(); });
    connect(tblSettings_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 1) SettingEdited(item->row());
    });
    return tabSettings_;
}

void TfrmGRBL::ShowSettings(const std::map<int, std::string>& settings) {
    settings_ = settings;
    const QSignalBlocker block(tblSettings_);
    tblSettings_->setRowCount(static_cast<int>(settings.size()));
    int row = 0;
    for (const auto& [number, value] : settings) {
        const TGrblSettingInfo* info = FindGrblSetting(number);
        auto cell = [&](int column, const QString& text, bool editable) {
            auto* item = new QTableWidgetItem(text);
            if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (info) item->setToolTip(QString::fromUtf8(info->meaning));
            tblSettings_->setItem(row, column, item);
        };
        cell(0, QString::number(number), false);
        cell(1, Q(value), true);
        cell(2, info ? QString::fromUtf8(info->name) : QString(), false);
        cell(3, info ? QString::fromUtf8(info->unit) : QString(), false);
        ++row;
    }
    tblSettings_->resizeColumnsToContents();
}

void TfrmGRBL::SettingEdited(int row) {
    const int number = tblSettings_->item(row, 0)->text().toInt();
    const std::string value(TrimBlanks(tblSettings_->item(row, 1)->text().toStdString()));
    const auto old = settings_.find(number);
    auto undo = [&] {
        const QSignalBlocker block(tblSettings_);
        tblSettings_->item(row, 1)->setText(old != settings_.end() ? Q(old->second) : QString());
    };
    if (old != settings_.end() && old->second == value) return;
    const auto parsed = ParseDouble(value);
    if (!parsed || !std::isfinite(*parsed)) {
        undo();
        Message(GrblMessage(session_.Language, "msgBadSetting", "A setting's value must be a number."));
        return;
    }
    if (!link_ || !link_->Call<bool>([number, value](TGRBLCnc& l) {
            return l.WriteSettings({{number, value}});
        })) {
        undo();
        Message(GrblMessage(session_.Language, "msgSettingsBusy",
                            "Settings are written only while connected and no program or other setting is "
                            "being sent."));
    }
}

void TfrmGRBL::SettingAnswered(const TLinkNews::TSettingAnswer& answer) {
    const QString setting = QString("$%1=%2").arg(answer.number).arg(Q(answer.value));
    if (!answer.ok) {
        restoring_ = 0;
        ShowSettings(settings_);  // the refused value goes back to the listed one
        Message(GrblMessage(session_.Language, "msgSettingRefused", "The controller refused %1: %2")
                    .replace(QLatin1String("%1"), setting)
                    .replace(QLatin1String("%2"), Q(WithMeaning(answer.reply))));
        return;
    }
    if (restoring_ > 0) {
        if (--restoring_ == 0 && status_)
            status_(GrblMessage(session_.Language, "msgSettingsRestored", "Restored %1 settings.")
                        .replace(QLatin1String("%1"), QString::number(restoreTotal_)));
    } else if (status_) {
        status_(GrblMessage(session_.Language, "msgSettingWritten", "%1 written.")
                    .replace(QLatin1String("%1"), setting));
    }
}

void TfrmGRBL::BackUpSettings() {
    if (settings_.empty()) {
        Message(GrblMessage(session_.Language, "msgNoSettings", "Read the controller's settings first."));
        return;
    }
    const QString file =
        dialogs_.SaveFileName("grbl-settings.txt", "Text files (*.txt)|*.txt|All files (*.*)|*.*|", "txt");
    if (file.isEmpty()) return;
    std::vector<TGrblSetting> list;
    for (const auto& [number, value] : settings_) list.push_back({number, value});
    try {
        WriteFileAtomic(file.toStdString(), GrblSettingsBackup(list));
    } catch (const std::exception&) {
        Message(
            GrblMessage(session_.Language, "msgCannotWrite", "%1 cannot be written.").replace("%1", file));
        return;
    }
    if (status_)
        status_(GrblMessage(session_.Language, "msgSettingsSaved", "Saved %1 settings in %2.")
                    .replace(QLatin1String("%1"), QString::number(list.size()))
                    .replace(QLatin1String("%2"), file));
}

void TfrmGRBL::RestoreSettings() {
    const QString file = dialogs_.OpenFileName(QString(), "Text files (*.txt)|*.txt|All files (*.*)|*.*|");
    if (file.isEmpty()) return;
    const std::optional<std::string> text = ReadFileBytes(file.toStdString());
    if (!text) {
        Message(GrblMessage(session_.Language, "msgCannotRead", "%1 cannot be read.").replace("%1", file));
        return;
    }
    std::vector<std::pair<int, std::string>> list;
    try {
        for (const TGrblSetting& s : ReadGrblSettingsBackup(*text)) list.emplace_back(s.number, s.value);
    } catch (const std::invalid_argument& e) {
        Message(file + ": " + QString::fromStdString(e.what()));
        return;
    }
    const int count = static_cast<int>(list.size());
    if (!link_ || !link_->Call<bool>([list](TGRBLCnc& l) { return l.WriteSettings(list); })) {
        Message(GrblMessage(session_.Language, "msgSettingsBusy",
                            "Settings are written only while connected and no program or other setting is "
                            "being sent."));
        return;
    }
    restoring_ = restoreTotal_ = count;
}

void TfrmGRBL::SendOverride(TOverride o) {
    if (!link_ || !connected_) return;
    if (!link_->Call<bool>([o](TGRBLCnc& l) { return l.Override(o); }))
        Message(GrblMessage(session_.Language, "msgNoOverrides",
                            "The controller is no GRBL 1.1: it has no real-time overrides."));
}

void TfrmGRBL::ShowOverrides(const TGrblOverrides& ov) {
    lblFeedOv_->setText(QString::number(ov.feed) + QLatin1Char('%'));
    lblRapidOv_->setText(QString::number(ov.rapid) + QLatin1Char('%'));
    lblPowerOv_->setText(QString::number(ov.power) + QLatin1Char('%'));
}

void TfrmGRBL::ConnectControls() {
    connect(sbtRefresh_, &QPushButton::clicked, this, [this] { RefreshPorts(); });
    connect(sbtOpen_, &QPushButton::clicked, this, [this] { OpenOrClose(); });
    connect(sbtReset_, &QPushButton::clicked, this, [this] {
        Do([](TGRBLCnc& l) { l.Reset(); });
        // A reset ends a feed hold.
        const QSignalBlocker block(sbtPause_);
        sbtPause_->setChecked(false);
        sbtPause_->setText(Text("sbtGRBLPause", "Pause"));
    });
    connect(sbtPosMode_, &QPushButton::toggled, this, [this](bool on) {
        SetPositionMode(on);
        Do([on](TGRBLCnc& l) { l.SetMachinePositionReport(on); });
    });
    connect(chkShowPos_, &QCheckBox::toggled, this, [this](bool on) { SetShowPosition(on); });
    connect(txtCommand_, &QLineEdit::returnPressed, this, [this] {
        const std::string text = txtCommand_->text().toStdString();
        txtCommand_->clear();
        Do([text](TGRBLCnc& l) { l.SendCommandLine(text); });
    });
    connect(workCoords_, &QButtonGroup::idClicked, this,
            [this](int index) { Do([index](TGRBLCnc& l) { l.SelectWorkCoords(index); }); });
    connect(sbtLastOutput_, &QPushButton::clicked, this, [this] { ChooseLastOutput(); });
    connect(sbtEditorText_, &QPushButton::clicked, this, [this] { ChooseEditorText(); });
    connect(sbtOpenFile_, &QPushButton::clicked, this, [this] {
        const QString file = dialogs_.OpenFileName(
            Q(session_.Config.FilePath_Cnc),
            "GCode files (*.nc)|*.nc;*.ngc;*.gcode;*.gc;*.tap;*.cnc|All files (*.*)|*.*|");
        if (!file.isEmpty()) ChooseFile(file);
    });
    connect(sbtSend_, &QPushButton::clicked, this, [this] { Send(); });
    connect(cboStreamMode_, &QComboBox::activated, this, [this] {
        try {
            SaveStreamMode(session_.Config.ConfigFile, StreamMode());
        } catch (const std::exception&) {
            Message(GrblMessage(session_.Language, "msgStreamModeSave",
                                "The streaming mode cannot be saved in %1.")
                        .replace("%1", Q(session_.Config.ConfigFile.string())));
        }
    });
    connect(sbtPause_, &QPushButton::toggled, this, [this](bool on) {
        sbtPause_->setText(on ? Text("sbtGRBLResume", "Resume") : Text("sbtGRBLPause", "Pause"));
        Do([on](TGRBLCnc& l) { on ? l.Pause() : l.Resume(); });
    });
    connect(sbtAbort_, &QPushButton::clicked, this, [this] { Do([](TGRBLCnc& l) { l.Abort(); }); });
    connect(chkCheckMode_, &QCheckBox::clicked, this, [this](bool) {
        if (!connected_) {
            chkCheckMode_->setChecked(false);
            return;
        }
        Do([](TGRBLCnc& l) { l.ToggleCheckMode(); });
    });
    connect(chkVerbose_, &QCheckBox::toggled, this,
            [this](bool on) { Do([on](TGRBLCnc& l) { l.SetVerbose(on); }); });
    connect(sbtCompact_, &QPushButton::clicked, this, [this] { SetCompact(!compact_); });
    connect(sbtExit_, &QPushButton::clicked, this, [this] { hide(); });
}

// ---- showing and hiding ----------------------------------------------------

void TfrmGRBL::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || link_) return;  // restored with the main window
    ApplyLanguage({this}, session_.Language,
                  [this](const QString& m) { dialogs_.Message(IDialogs::Icon::Error, QString(), m); });
    link_ = std::make_unique<TGrblLinkThread>();
    // A fast stream brings news for every line; the window takes it at most
    // once a frame, so the list and the labels never keep it from painting.
    connect(link_.get(), &TGrblLinkThread::NewsArrived, link_.get(), [this] {
        if (!newsTimer_->isActive()) newsTimer_->start();
    });
    lstOutput_->clear();
    shownFirst_ = shownEnd_ = 0;
    lblState_->setText("Idle");
    for (QLabel* l : {lblX_, lblY_, lblZ_}) l->setText("0.000");
    macros_.LoadMacros(session_.Config.ConfigFile);
    for (int k = 0; k < TGRBLCont::kMacroCount; ++k) {
        const std::string text = macros_.Macro(k);
        txtMacro_[k]->setText(Q(text));
        Do([k, text](TGRBLCnc& l) { l.Controls().SetMacro(k, text); });
    }
    Do([verbose = chkVerbose_->isChecked()](TGRBLCnc& l) { l.SetVerbose(verbose); });
    SetShowPosition(chkShowPos_->isChecked());
    SetPositionMode(sbtPosMode_->isChecked());
    cboStreamMode_->setItemText(0, GrblMessage(session_.Language, "itemBuffered", "Buffered"));
    cboStreamMode_->setItemText(1, GrblMessage(session_.Language, "itemSendResponse", "Send and wait"));
    SetStreamMode(LoadStreamMode(session_.Config.ConfigFile));
    ShowAcknowledged(0, 0);
    ShowOverrides({});
    ShowSettings({});
    restoring_ = 0;
    RefreshPorts();
    SetCompact(false);
    ShowConnected(false);
}

void TfrmGRBL::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !link_) return;  // minimised with the main window
    for (int k = 0; k < TGRBLCont::kMacroCount; ++k) CommitMacro(k);
    jogHold_->stop();
    jogPressed_.reset();
    if (std::exchange(jogContinuous_, false)) Do([](TGRBLCnc& l) { l.JogStop(); });
    link_.reset();  // closes the port and ends any stream
    streaming_ = false;
    if (markerOn_) marker_.Stop();
    markerOn_ = false;
    ShowConnected(false);
}

// ---- connection ------------------------------------------------------------

QStringList TfrmGRBL::PortList() const {
    QStringList ports;
    for (int i = 0; i < cboPort_->count(); ++i) ports << cboPort_->itemText(i);
    return ports;
}

void TfrmGRBL::RefreshPorts() {
    const QString typed = cboPort_->currentText();
    cboPort_->clear();
    for (const std::string& port : SystemSerialPorts()) cboPort_->addItem(Q(port));
    // Keep what the user typed (a pseudo-terminal is never in the list).
    if (!typed.isEmpty())
        cboPort_->setCurrentText(typed);
    else if (cboPort_->count() > 0)
        cboPort_->setCurrentIndex(0);
}

void TfrmGRBL::OpenOrClose() {
    if (!link_) return;
    if (connected_) {
        link_->Call<bool>([](TGRBLCnc& l) {
            l.Close();
            return true;
        });
        ApplyNews();
        return;
    }
    const QString port = cboPort_->currentText().trimmed();
    if (port.isEmpty()) return;
    bool ok = false;
    const int baud = cboBaud_->currentText().toInt(&ok);
    const TSerialSettings settings{port.toStdString(), ok && baud > 0 ? baud : 115200};
    const TLinkError error = link_->Call<TLinkError>([settings](TGRBLCnc& l) { return l.Open(settings); });
    if (error != TLinkError::None) {
        Message(PortErrorText(session_.Language, error, port, CheckPortAccess(port.toStdString())));
        return;
    }
    port_ = port;
    {
        // The opening text asks the controller for work positions.
        const QSignalBlocker block(sbtPosMode_);
        sbtPosMode_->setChecked(false);
        SetPositionMode(false);
    }
    ApplyNews();
}

void TfrmGRBL::ShowConnected(bool connected) {
    connected_ = connected;
    sbtOpen_->setText(connected ? Text("sbtGRBLClosePort", "Close") : Text("sbtGRBLOpenPort", "Open"));
    if (!connected) {
        streaming_ = false;
        const QSignalBlocker blockPause(sbtPause_);
        sbtPause_->setChecked(false);
        sbtPause_->setText(Text("sbtGRBLPause", "Pause"));
        chkCheckMode_->setChecked(false);
    }
    UpdateEnabling();
}

void TfrmGRBL::UpdateEnabling() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{sbtReset_, grpStatus_, grpOutput_, tabFile_, grpCommand_, grpJog_,
                                         grpCompactFile_, tabOverrides_, tabSettings_})
        w->setEnabled(connected_);
    sbtSend_->setEnabled(connected_ && !streaming_ && !fileName_.isEmpty());
    cboStreamMode_->setEnabled(!streaming_);
    for (QPushButton* b : {sbtLastOutput_, sbtOpenFile_, sbtEditorText_}) b->setEnabled(!streaming_);
    sbtAbort_->setEnabled(connected_ && streaming_);
}

void TfrmGRBL::Do(std::function<void(TGRBLCnc&)> f) {
    if (link_) link_->Post(std::move(f));
}

void TfrmGRBL::Message(const QString& text) {
    dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText("450")), text);
}

// ---- what the link reports -------------------------------------------------

void TfrmGRBL::ApplyNews() {
    if (!link_) return;
    TLinkNews news = link_->Take(shownEnd_);

    const long long drop = std::min<long long>(news.outputFirst - shownFirst_, lstOutput_->count());
    if (drop > 0) lstOutput_->model()->removeRows(0, static_cast<int>(drop));
    shownFirst_ = std::max(shownFirst_, news.outputFirst);
    if (!news.newLines.empty()) {
        QStringList lines;
        for (const std::string& line : news.newLines) lines << Q(line);
        lstOutput_->addItems(lines);
        lstOutput_->scrollToBottom();
        if (machineText_) MachineReplies(news.newLines);
    }
    shownEnd_ = news.outputEnd;

    if (news.status) {
        lblState_->setText(Q(news.status->state));
        lblX_->setText(Q(news.status->x));
        lblY_->setText(Q(news.status->y));
        lblZ_->setText(Q(news.status->z));
    }
    if (news.counter) txtCounter_->setText(Q(*news.counter));
    if (news.acknowledged) ShowAcknowledged(news.acknowledged->line, news.acknowledged->pass);
    if (news.overrides) ShowOverrides(*news.overrides);
    if (news.settings) ShowSettings(*news.settings);
    for (const auto& answer : news.settingAnswers) SettingAnswered(answer);
    if (news.position && markerOn_) marker_.Move(news.position->x, news.position->y, news.position->z);
    if (news.connected != connected_) ShowConnected(news.connected);
    for (const auto& event : news.events) {
        if (const auto* result = std::get_if<TStreamResult>(&event))
            StreamEnded(*result);
        else
            PortLost(std::get<TLinkError>(event));
    }
}

void TfrmGRBL::StreamEnded(const TStreamResult& result) {
    streaming_ = false;
    UpdateEnabling();
    // Lines answered after the end (an abort leaves some in the controller)
    // move the label on later; it never goes back.
    if (result.acknowledged > 0 && (result.acknowledgedPass > ackPass_ ||
                                    (result.acknowledgedPass == ackPass_ && result.acknowledged > ackLine_)))
        ShowAcknowledged(result.acknowledged, result.acknowledgedPass);
    const QString sent = QString::number(result.sent);
    auto text = [&](const char* key, const char* fallback) {
        return GrblMessage(session_.Language, key, fallback)
            .replace(QLatin1String("%1"), sent)
            .replace(QLatin1String("%2"), QString::number(result.errors));
    };
    // The stream box's label shows it too, but a message box hides the panel.
    auto withAcknowledged = [&](const QString& message) {
        return message + QLatin1Char(' ') + AcknowledgedText();
    };
    // Where to go on from: offered in the start line field.
    if (result.end == TStreamEnd::Completed || result.end == TStreamEnd::LineTooLong)
        spnFromLine_->setValue(1);
    else if (ackLine_ > 0 && ackPass_ == 1)
        spnFromLine_->setValue(ackLine_ + 1);
    switch (result.end) {
        case TStreamEnd::Completed:
            if (status_) status_(text("msgStreamDone", "Sent %1 lines, %2 error replies."));
            return;
        case TStreamEnd::Aborted:
            if (status_) status_(text("msgStreamAborted", "Stream aborted after %1 lines."));
            return;
        case TStreamEnd::Stopped:
            if (status_) status_(text("msgStreamStopped", "Stream stopped after %1 lines."));
            return;
        case TStreamEnd::Lost:
            // The port-lost message that follows says what happened.
            if (status_) status_(text("msgStreamStopped", "Stream stopped after %1 lines."));
            return;
        case TStreamEnd::FileError:
            Message(withAcknowledged(text("msgStreamFileError",
                                          "The file could not be read to its end: the stream stopped after "
                                          "%1 lines.")));
            return;
        case TStreamEnd::LineTooLong:
            Message(GrblMessage(session_.Language, "msgStreamLineTooLong",
                                "Line %1 is longer than the controller's input buffer: nothing was sent.")
                        .replace(QLatin1String("%1"), QString::number(result.line)));
            return;
        case TStreamEnd::ControllerReset:
            // Its position and modes are gone: the user must look at the
            // machine before anything more is sent.
            link_->Call<bool>([](TGRBLCnc& l) {
                l.Close();
                return true;
            });
            ShowConnected(false);
            Message(withAcknowledged(
                text("msgStreamReset",
                     "The controller restarted during the stream, after %1 lines. The port is closed: check "
                     "the machine, then open the port again.")));
            return;
    }
}

void TfrmGRBL::PortLost(TLinkError error) {
    ShowConnected(false);
    Message(PortErrorText(session_.Language, error, port_, {}));
}

// ---- streaming -------------------------------------------------------------

bool TfrmGRBL::ChooseFile(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        Message(GrblMessage(session_.Language, "msgCannotRead", "%1 cannot be read.").replace("%1", file));
        return false;
    }
    if (fileName_ != info.absoluteFilePath()) spnFromLine_->setValue(1);
    fileName_ = info.absoluteFilePath();
    fromEditor_ = false;
    ShowFileName();
    if (link_) {
        const std::string path = fileName_.toStdString();
        txtCounter_->setText(Q(link_->Call<std::string>([path](TGRBLCnc& l) {
            l.SetFileName(path);
            l.CountLines();
            return l.LineCounterText();
        })));
    }
    UpdateEnabling();
    return true;
}

bool TfrmGRBL::ChooseLastOutput() {
    const QString file = LastOutput ? LastOutput() : QString();
    if (file.isEmpty()) {
        Message(GrblMessage(session_.Language, "msgNoOutput", "No G-code program has been written yet."));
        return false;
    }
    return ChooseFile(file);
}

bool TfrmGRBL::ChooseEditorText() {
    const std::optional<std::string> text = EditorText ? EditorText() : std::nullopt;
    if (!text) {
        Message(GrblMessage(session_.Language, "msgNoEditor", "The G-code editor has no program open."));
        return false;
    }
    // The link streams from a file: a private copy of the text as it is now.
    const QString copy = editorCopyDir_.filePath("editor.nc");
    QFile out(copy);
    if (!editorCopyDir_.isValid() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(text->data(), static_cast<qint64>(text->size())) != static_cast<qint64>(text->size())) {
        Message(GrblMessage(session_.Language, "msgCannotRead", "%1 cannot be read.").replace("%1", copy));
        return false;
    }
    out.close();
    if (!ChooseFile(copy)) return false;
    fromEditor_ = true;
    ShowFileName();
    return true;
}

void TfrmGRBL::ShowFileName() {
    if (fromEditor_) {
        lblFileName_->setText(GrblMessage(session_.Language, "lblEditorText", "(the G-code editor's text)"));
        lblFileName_->setToolTip(QString());
        return;
    }
    const int width = std::max(lblFileName_->width(), 250);
    lblFileName_->setText(lblFileName_->fontMetrics().elidedText(fileName_, Qt::ElideMiddle, width));
    lblFileName_->setToolTip(fileName_);
}

void TfrmGRBL::SaveMachineProfile() {
    if (!link_ || !connected_ || streaming_) {
        Message(GrblMessage(session_.Language, "msgMachineNotConnected",
                            "Open the controller's port first: its settings are read from it."));
        return;
    }
    machineText_ = std::string();
    // "ok" is not listed: the parser state asked last marks the end, as the
    // controller answers in order. Three errors end it too.
    machineAnswers_ = 3;
    Do([](TGRBLCnc& l) {
        l.SendCommandLine("$I");
        l.SendCommandLine("$$");
        l.SendCommandLine("$G");
    });
}

void TfrmGRBL::MachineReplies(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        *machineText_ += line + "\n";
        if (line.rfind("[GC:", 0) == 0) machineAnswers_ = 0;
        if (line.rfind("error", 0) == 0) --machineAnswers_;
    }
    if (machineAnswers_ > 0) return;
    const std::string text = std::exchange(machineText_, std::nullopt).value_or("");
    try {
        const TMachineProfile profile = ParseGrblListing(text);
        QString name = QStringLiteral("machine");
        if (!dialogs_.InputText(GrblMessage(session_.Language, "capSaveMachine", "Machine profile"),
                                GrblMessage(session_.Language, "lblMachineName", "Name of the machine:"),
                                name, false))
            return;
        vornik::SaveMachineProfile(session_.Config.DataFolder, name.trimmed().toStdString(), profile);
        if (status_)
            status_(GrblMessage(session_.Language, "msgMachineSaved", "Machine profile %1 saved")
                        .replace(QLatin1String("%1"), name.trimmed()));
    } catch (const std::exception& e) {
        Message(QString::fromStdString(e.what()));
    }
}

void TfrmGRBL::Send() {
    if (!link_ || !connected_ || streaming_ || fileName_.isEmpty()) return;
    // The editor's text streams as it is now, not as it was when chosen.
    if (fromEditor_ && !ChooseEditorText()) return;
    const int repeat = spnRepeat_->value();
    const TStreamMode mode = StreamMode();
    const int fromLine = spnFromLine_->value();
    const TSendStart start = link_->Call<TSendStart>([repeat, mode, fromLine](TGRBLCnc& l) {
        l.SetStreamMode(mode);
        l.SetStartLine(fromLine);
        if (l.StartStream(repeat)) return TSendStart::Started;
        return l.Stopped() ? TSendStart::NeedsReopen : TSendStart::Unreadable;
    });
    if (start == TSendStart::NeedsReopen) {
        Message(GrblMessage(session_.Language, "msgReopen",
                            "The controller was reset: close the port and open it again before sending."));
        return;
    }
    if (start == TSendStart::Unreadable) {
        Message(
            GrblMessage(session_.Language, "msgCannotRead", "%1 cannot be read.").replace("%1", fileName_));
        return;
    }
    streaming_ = true;
    streamRepeat_ = repeat;
    ShowAcknowledged(0, 0);
    UpdateEnabling();
    ApplyNews();
}

TStreamMode TfrmGRBL::StreamMode() const {
    return cboStreamMode_->currentIndex() == 1 ? TStreamMode::SendResponse : TStreamMode::Buffered;
}

void TfrmGRBL::SetStreamMode(TStreamMode mode) {
    cboStreamMode_->setCurrentIndex(mode == TStreamMode::SendResponse ? 1 : 0);
}

QString TfrmGRBL::AcknowledgedText() const {
    if (ackLine_ <= 0) return GrblMessage(session_.Language, "msgAckedNone", "No line acknowledged yet.");
    if (streamRepeat_ > 1)
        return GrblMessage(session_.Language, "msgAckedPass", "Last acknowledged: line %1 (pass %2).")
            .replace(QLatin1String("%1"), QString::number(ackLine_))
            .replace(QLatin1String("%2"), QString::number(ackPass_));
    return GrblMessage(session_.Language, "msgAcked", "Last acknowledged: line %1.")
        .replace(QLatin1String("%1"), QString::number(ackLine_));
}

void TfrmGRBL::ShowAcknowledged(int line, int pass) {
    ackLine_ = line;
    ackPass_ = pass;
    lblAcked_->setText(AcknowledgedText());
}

// ---- the other controls ----------------------------------------------------

void TfrmGRBL::Jog(TJogAxis axis) {
    const std::string step = cboStep_->currentText().toStdString();
    const auto value = ParseDouble(TrimBlanks(step));
    if (!value || !std::isfinite(*value) || *value <= 0) {
        Message(GrblMessage(session_.Language, "msgBadStep", "The step size must be a positive number."));
        return;
    }
    if (!ApplyJogFeed()) return;
    Do([axis, step](TGRBLCnc& l) { l.Jog(axis, step); });
}

bool TfrmGRBL::ApplyJogFeed() {
    const auto feed = ParseDouble(TrimBlanks(cboJogFeed_->currentText().toStdString()));
    if (!feed || !std::isfinite(*feed) || *feed <= 0) {
        Message(GrblMessage(session_.Language, "msgBadJogFeed", "The jog feed must be a positive number."));
        return false;
    }
    Do([f = *feed](TGRBLCnc& l) { l.SetJogFeed(f); });
    return true;
}

void TfrmGRBL::JogPressed(TJogAxis axis) {
    if (!connected_ || jogPressed_) return;
    jogPressed_ = axis;
    jogContinuous_ = false;
    jogHold_->start();
}

void TfrmGRBL::JogHeld() {
    if (!jogPressed_ || !link_ || !connected_ || !ApplyJogFeed()) return;
    const TJogAxis axis = *jogPressed_;
    // False for GRBL 0.9 (the release then jogs a step) and at a limit.
    jogContinuous_ = link_->Call<bool>([axis](TGRBLCnc& l) { return l.JogStart(axis); });
    if (!jogContinuous_) jogPressed_.reset();
}

void TfrmGRBL::JogReleased() {
    if (jogHold_->isActive()) {
        jogHold_->stop();
        const auto axis = jogPressed_;
        jogPressed_.reset();
        if (axis) Jog(*axis);
        return;
    }
    jogPressed_.reset();
    if (std::exchange(jogContinuous_, false)) Do([](TGRBLCnc& l) { l.JogStop(); });
}

namespace {

std::optional<TJogAxis> JogKey(int key) {
    switch (key) {
        case Qt::Key_Left:
            return TJogAxis::XMinus;
        case Qt::Key_Right:
            return TJogAxis::XPlus;
        case Qt::Key_Down:
            return TJogAxis::YMinus;
        case Qt::Key_Up:
            return TJogAxis::YPlus;
        case Qt::Key_PageDown:
            return TJogAxis::ZMinus;
        case Qt::Key_PageUp:
            return TJogAxis::ZPlus;
        default:
            return std::nullopt;
    }
}

}  // namespace

void TfrmGRBL::keyPressEvent(QKeyEvent* event) {
    const auto axis = JogKey(event->key());
    if (!axis || !connected_ || compact_) return QWidget::keyPressEvent(event);
    // A held key repeats its press; only the first one counts.
    if (!event->isAutoRepeat()) JogPressed(*axis);
    event->accept();
}

void TfrmGRBL::keyReleaseEvent(QKeyEvent* event) {
    const auto axis = JogKey(event->key());
    if (!axis) return QWidget::keyReleaseEvent(event);
    if (!event->isAutoRepeat()) JogReleased();
    event->accept();
}

void TfrmGRBL::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A key let go in another window never reaches this one: a continuous
    // jog must not outlive the focus.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && jogContinuous_) JogReleased();
}

void TfrmGRBL::SetPositionMode(bool machine) {
    sbtPosMode_->setText(machine ? Text("sbtGRBL_MPos", "Machine Coord's")
                                 : Text("sbtGRBL_WPos", "Work Coord's"));
    if (machine) {
        auto* glow = new QGraphicsDropShadowEffect(sbtPosMode_);
        glow->setColor(Qt::red);
        glow->setBlurRadius(12);
        glow->setOffset(0, 0);
        sbtPosMode_->setGraphicsEffect(glow);
    } else {
        sbtPosMode_->setGraphicsEffect(nullptr);
    }
}

void TfrmGRBL::SetShowPosition(bool on) {
    Do([on](TGRBLCnc& l) { l.SetShowPosition(on); });
    if (on == markerOn_ || !link_) return;
    markerOn_ = on;
    on ? marker_.Start() : marker_.Stop();
}

void TfrmGRBL::CommitMacro(int k) {
    const std::string text = txtMacro_[k]->text().toStdString();
    if (text == macros_.Macro(k)) return;
    macros_.SetMacro(k, text);
    Do([k, text](TGRBLCnc& l) { l.Controls().SetMacro(k, text); });
    try {
        macros_.SaveMacros(session_.Config.ConfigFile);
    } catch (const std::exception&) {
        Message(GrblMessage(session_.Language, "msgMacroSave", "The macros cannot be saved in %1.")
                    .replace("%1", Q(session_.Config.ConfigFile.string())));
    }
}

// ---- layout ----------------------------------------------------------------

void TfrmGRBL::SetCompact(bool compact) {
    compact_ = compact;
    grpConnection_->setHidden(compact);
    tabs_->setHidden(compact);
    grpOutput_->setHidden(compact);
    grpCompactFile_->setHidden(!compact);
    grpCompactFile_->setTitle(Text("tabGrblFile", "File"));
    if (compact)
        grpCompactFile_->layout()->addWidget(streamBox_);
    else
        streamBoxHome_->layout()->addWidget(streamBox_);
    streamBox_->show();  // a widget given a new parent is hidden until shown again
    sbtCompact_->setText(compact ? Text("sbtGrblExp", "Expand") : Text("sbtGrblComp", "Compact"));
    setFixedSize(compact ? kCompactSize : kExpandedSize);
}

QStringList TfrmGRBL::OutputLines() const {
    QStringList lines;
    for (int i = 0; i < lstOutput_->count(); ++i) lines << lstOutput_->item(i)->text();
    return lines;
}

}  // namespace vornik
