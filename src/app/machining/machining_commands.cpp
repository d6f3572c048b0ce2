/*
 * Runs the laser machining commands on the command panel. It registers the laser sheets, owns the
 * lead, tab, chain and toolpath-to-geometry dialogs, and wires their buttons and callbacks. The
 * operation on the panel is current_. For a new operation current_ points at pending_, which this
 * object owns; otherwise it points into the operation manager. NewOperation or EditParams binds
 * current_. The chaining and tab commands then edit it. Calculate runs the generator through calc_
 * on a copy. CalculationDone writes the toolpath back only if that operation is still on the
 * panel, and then closes the panel, which reaches Release through OnHidden. A second TCalculation,
 * estimate_, replays toolpaths to show a time estimate.
 */
#include "app/machining/machining_commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/dialogs.h"
#include "app/machining/chain_dialog.h"
#include "app/machining/cnc_tree.h"
#include "app/machining/laser_sheets.h"
#include "app/machining/lead_dialog.h"
#include "app/machining/machining_display.h"
#include "app/machining/machining_tasks.h"
#include "app/machining/points_along.h"
#include "app/machining/tab_dialog.h"
#include "app/machining/tp2geo_dialog.h"
#include "app/progress_bar.h"
#include "app/session.h"
#include "config/number_format.h"
#include "drafting/prog.h"
#include "drafting/view_port.h"
#include "machining/chain_drawing.h"
#include "model/bitmap_object.h"
#include "model/drawing.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "nc/operation_view.h"
#include "simulation/machine_profile.h"
#include "simulation/simulator.h"
#include "toolpath/generator.h"
#include "toolpath/laser_cut.h"
#include "toolpath/laser_engrave.h"
#include "toolpath/laser_pocket.h"
#include "toolpath/new_operation.h"
#include "toolpath/tabs.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

// The panel's client size of every laser operation.
constexpr int kPanelWidth = 494, kPanelHeight = 418;

// Maps an operation kind to its caption key. Every kind other than pocket and engrave, kOpLabels
// included, gets the laser cut caption.
const char* CaptionKeyOf(std::uint8_t kind) {
    switch (kind) {
        case kOpLaserPocket:
            return "twLaserPocket";
        case kOpLaserEngrave:
            return "twLaserEng";
        default:
            return "twLaserCut";
    }
}

}  // namespace

// The panel is the QObject parent, so Qt destroys this object along with the panel. calc_ runs the
// toolpath generator and estimate_ runs the time replay, so an estimate can run during a
// calculation.
TMachiningCommands::TMachiningCommands(TSession& session, IDialogs& dialogs,
                                       std::function<void(const QString&)> status, TfrmToolWin& panel,
                                       TCncTree& tree, TPZ_00Prog& prog, QWidget* dialogParent)
    : QObject(&panel),
      session_(session),
      dialogs_(dialogs),
      status_(std::move(status)),
      panel_(panel),
      tree_(tree),
      prog_(prog),
      sheets_(std::make_unique<TLaserSheets>(session.Config, session.Language, dialogs)),
      display_(std::make_unique<TMachiningDisplay>(session)),
      calc_(std::make_unique<TCalculation>()),
      estimate_(std::make_unique<TCalculation>()) {
    // Adds the five sheets to the panel under fixed object names, the library sheet first.
    // OpenPanel later picks which of them to show.
    for (auto [sheet, name] : {std::pair{sheets_->Library().Sheet(), "sheetLaserLib"},
                               {sheets_->SheetChain, "sheetChain"},
                               {sheets_->SheetLaserCut, "sheetLaserCut"},
                               {sheets_->SheetLaserPocket, "sheetLaserPocket"},
                               {sheets_->SheetLaserEng, "sheetLaserEng"}})
        panel_.AddSheet(sheet, QString::fromLatin1(name));
    // The dialogs are plain pointers parented to dialogParent; the destructor deletes them
    // explicitly.
    leadDlg_ = new TFresaEntryExit(dialogParent, session_.Config, session_.Language, dialogs_);
    tabDlg_ = new TfrmCncTab(dialogParent, session_.Config, session_.Language);
    chainDlg_ = new TfrmChainSet(dialogParent, session_.Language);
    tp2geoDlg_ = new TfrmTp2Geo(session_, dialogs_, dialogParent);
    ptAlong_ = std::make_unique<TPointsAlongSheet>(session_, panel_, prog_, dialogs_);
    // Runs after the dialogs exist, because ConnectSheets assigns callbacks on tabDlg_ and
    // chainDlg_.
    ConnectSheets();
    // Only calc_ reports progress to the bar; estimate_ is given no OnProgress, so estimates run
    // without moving it.
    calc_->OnProgress = [this](int position) {
        if (session_.Progress) session_.Progress->ShowPosition(position);
    };
    // However the panel closes (Cancel, a finished calculation, DrawingReplaced), the operation on
    // it is forgotten through Release.
    panel_.OnHidden = [this] { Release(); };
}

TMachiningCommands::~TMachiningCommands() {
    // The dialogs call back into this object: they go first.
    delete leadDlg_;
    delete tabDlg_;
    delete chainDlg_;
    delete tp2geoDlg_;
    // Cleared so a later hide of the panel cannot call Release on this destroyed object.
    panel_.OnHidden = nullptr;
    // The bar may still hold a pointer to calc_'s token, set in Calculate, and calc_ is destroyed
    // right after this body.
    if (session_.Progress) session_.Progress->SetRunningToken(nullptr);
}

void TMachiningCommands::ConnectSheets() {
    TLaserSheets& s = *sheets_;
    // Wraps a member function in a lambda. Passing this as the context object makes Qt drop each
    // connection when this object is destroyed.
    auto on = [this](QPushButton* b, void (TMachiningCommands::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { (this->*f)(); });
    };
    on(s.sbtChainAll, &TMachiningCommands::ChainAll);
    on(s.sbtChain, &TMachiningCommands::ChainByPicking);
    // The same command with two selection modes: clicks for false, a window for true.
    connect(s.sbtChainSel, &QPushButton::clicked, this, [this] { ChainSelection(false); });
    connect(s.sbtChainWSel, &QPushButton::clicked, this, [this] { ChainSelection(true); });
    on(s.sbtDelLastChain, &TMachiningCommands::DeleteLastChain);
    on(s.sbtDelAllChains, &TMachiningCommands::DeleteAllChains);
    on(s.sbtChainRev, &TMachiningCommands::ReverseChains);
    on(s.sbtChainLast, &TMachiningCommands::CopyPreviousChains);
    on(s.sbtChainsSet, &TMachiningCommands::OpenChainDialog);
    // The cut and pocket sheets each have a lead button, and both edit the current operation's
    // Params through one dialog.
    on(s.sbtCutEntExi, &TMachiningCommands::OpenLeadDialog);
    on(s.sbtLasPocEntExi, &TMachiningCommands::OpenLeadDialog);
    on(s.sbtLasCncTab, &TMachiningCommands::OpenTabDialog);
    // One Calculate button per sheet. All three go to Calculate, which takes the kind from
    // current_ rather than from the button.
    for (QPushButton* b : {s.sbtlasCutCalculate, s.sbtLasPocCalculate, s.sbtLasEngCal})
        on(b, &TMachiningCommands::Calculate);
    // Cancel only hides the panel. OnHidden then calls Release, which drops a new, never
    // calculated operation.
    for (QPushButton* b : {s.sbtLasCutCancel, s.sbtLasPocCancel, s.sbtLasEngCancel})
        connect(b, &QPushButton::clicked, this, [this] { panel_.HidePanel(); });
    // The compensation side moves the side marks of the chains.
    connect(s.cboCCDir, &QComboBox::currentIndexChanged, this, [this] { ChainsChanged(); });
    // Unchecking only hides the dialog; the tabs already placed stay in Params.
    connect(s.chkLasMakeTab, &QCheckBox::toggled, this, [this](bool checked) {
        if (!checked) tabDlg_->hide();
    });
    // The library sheet's comment edit goes straight into the operation on the panel, or nowhere
    // when none is open.
    s.Library().CommentEdited = [this](const std::string& comment) {
        if (current_) current_->Comment = comment;
    };

    tabDlg_->OnPlace = [this] { PlaceTabs(); };
    tabDlg_->OnEndPlacement = [this] {
        // The placement task is halted only when it is the one running, so ending placement never
        // stops another view task.
        if (prog_.CurrentOperation == TMuoveDinamico::StaticClass()) prog_.HaltOperation();
        ShowTabsOfCurrent();
    };
    tabDlg_->OnChanged = [this] { ShowTabsOfCurrent(); };
    // Centres the view on one tab's chain point. Out-of-range indices do nothing: with three tabs,
    // index 3 or -1 is ignored.
    tabDlg_->OnCentre = [this](int index) {
        if (!current_) return;
        const auto& tabs = current_->Params->Tabs.Tabs;
        if (index < 0 || index >= static_cast<int>(tabs.size())) return;
        const TPlanePoint& p = tabs[static_cast<std::size_t>(index)].ChainPoint;
        if (ICADViewPort* view = prog_.ViewPort()) view->SetViewCentre(Point2D(p.X, p.Y));
    };
    chainDlg_->OnChanged = [this](int selected) { ChainsChanged(selected); };
    // Removing a chain removes every tab whose ChainId matches it. The dialog's list and the
    // markers are then rebuilt from what is left.
    chainDlg_->OnDeleted = [this](std::int32_t id) {
        if (!current_) return;
        std::erase_if(current_->Params->Tabs.Tabs, [id](const TDatiTab& t) { return t.ChainId == id; });
        tabDlg_->Fill();
        ShowTabsOfCurrent();
    };
}

// Both keys are looked up with StringText. The engraving messages use a tool-window caption
// instead, so they call dialogs_ directly.
void TMachiningCommands::Message(const std::string& captionKey, const std::string& textKey) {
    dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText(captionKey)),
                     Q(session_.Language.StringText(textKey)));
}

// ---- operations on the panel ----

TBitmap2D* TMachiningCommands::FindBitmap() const {
    // The selected bitmap, else the drawing's first one.
    for (TGraphicObject* o : session_.Scene->SelectionList)
        if (auto* b = dynamic_cast<TBitmap2D*>(o)) return b;
    // Next the remembered bitmap, if its ID still names an object and that object is still a
    // bitmap; otherwise the cast gives null and the search goes on.
    if (bitmapId_ >= 0)
        if (auto* b = dynamic_cast<TBitmap2D*>(session_.Drawing->GetObject(bitmapId_))) return b;
    // ForEach cannot stop early, so found is set only while still null, which keeps the first
    // bitmap in drawing order.
    TBitmap2D* found = nullptr;
    session_.Drawing->Objects.ForEach([&](TGraphicObject& o) {
        if (!found) found = dynamic_cast<TBitmap2D*>(&o);
    });
    return found;
}

// Pixel size is the box extent over the pixel count. A box 100 wide holding a 400-pixel-wide image
// shows X=0.25. A zero pixel count shows 0 instead of dividing by zero.
void TMachiningCommands::ShowPixelSize(const TBitmap2D& b) {
    const TRect2D& box = b.Box;
    const double w = std::fabs(box.SecondEdge.X - box.FirstEdge.X),
                 h = std::fabs(box.SecondEdge.Y - box.FirstEdge.Y);
    const TAppConfig& c = session_.Config;
    sheets_->lblPixelDim->setText(Q(session_.Language.StringText("strPixelDim")) +
                                  " X=" + Q(c.FormatNumber(b.Image.Width > 0 ? w / b.Image.Width : 0)) +
                                  ", Y=" + Q(c.FormatNumber(b.Image.Height > 0 ? h / b.Image.Height : 0)));
}

// The library sheet always comes first. Cut and labels share the chain and cut sheets, pocket uses
// the chain and pocket sheets, and engraving gets no chain sheet because it works from a bitmap.
void TMachiningCommands::OpenPanel(std::uint8_t kind) {
    QList<QWidget*> sheets{sheets_->Library().Sheet()};
    if (kind == kOpLaserCut || kind == kOpLabels) sheets << sheets_->SheetChain << sheets_->SheetLaserCut;
    if (kind == kOpLaserPocket) sheets << sheets_->SheetChain << sheets_->SheetLaserPocket;
    if (kind == kOpLaserEngrave) sheets << sheets_->SheetLaserEng;
    // The letters sheet is added only when the window has provided it and an operation is bound.
    // OnLabelsOperation then ties that sheet to the operation.
    if (kind == kOpLabels && SheetLetters && current_) {
        sheets << SheetLetters;
        if (OnLabelsOperation) OnLabelsOperation(*current_);
    }
    // Width is the base size plus a per-kind extra from the sheets.
    panel_.OpenSheets(sheets, kPanelWidth + sheets_->ExtraPanelWidth(kind), kPanelHeight, CaptionKeyOf(kind));
}

bool TMachiningCommands::NewOperation(std::uint8_t kind) {
    // One command at a time: a showing panel or a running calculation refuses the new operation.
    if (panel_.IsShowing() || Calculating()) return false;
    if (kind == kOpLaserEngrave) {
        TBitmap2D* bitmap = FindBitmap();
        if (!bitmap) {
            dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.ToolWinText("twLaserEng")),
                             Q(session_.Language.StringText("407")));
            return false;
        }
        // Remembered so later FindBitmap calls (Calculate, EditParams) find this bitmap even after
        // the selection changes.
        bitmapId_ = bitmap->ID;
        ShowPixelSize(*bitmap);
    }
    // Clears the tab markers of whatever operation was shown before.
    display_->ClearTabs();
    TLaserLibrarySheet& library = sheets_->Library();
    // The configured library is loaded before FirstLaserSetting reads its first setting for the
    // new operation.
    library.LoadConfigured();
    // pending_ owns the new operation until a successful calculation moves it into the manager;
    // current_ only aliases it.
    pending_ = NewLaserOperation(kind, *FirstLaserSetting(library.Library()));
    current_ = pending_.get();
    if (ShowCncTab) ShowCncTab();
    sheets_->ShowOnPanel(*current_);
    // The tab dialog edits this operation's tab list in place, so it is bound before the panel
    // opens.
    tabDlg_->Bind(&current_->Params->Tabs);
    // Draws the (empty) chain overlay and count, so nothing from an earlier operation stays shown.
    ChainsChanged();
    OpenPanel(kind);
    return true;
}

bool TMachiningCommands::EditParams(TOpManagerField& op) {
    // Only laser kinds open here; any other kind returns false and leaves the panel untouched.
    if (panel_.IsShowing() || Calculating() || !IsLaserKind(op.Kind)) return false;
    // Unlike NewOperation, an engraving with no bitmap still opens for editing; only Calculate
    // later insists on the bitmap.
    if (op.Kind == kOpLaserEngrave) {
        TBitmap2D* bitmap = FindBitmap();
        if (bitmap) {
            bitmapId_ = bitmap->ID;
            ShowPixelSize(*bitmap);
        }
    }
    display_->ClearTabs();
    // The edited operation belongs to the manager, so no pending operation may be kept alongside
    // it.
    pending_.reset();
    current_ = &op;
    // Marked computed and not new, since it already sits in the manager with a toolpath.
    op.Computed = 1;
    op.IsNew = 0;
    sheets_->Library().LoadConfigured();
    sheets_->ShowOnPanel(op);
    tabDlg_->Bind(&op.Params->Tabs);
    ChainsChanged();
    // Markers appear at once only when the operation already has tabs; otherwise they wait for the
    // tab dialog.
    if (!op.Params->Tabs.Tabs.empty()) ShowTabsOfCurrent();
    OpenPanel(op.Kind);
    return true;
}

void TMachiningCommands::Release() {
    // releasing_ stops nested calls, since halting a task or hiding a dialog could reach Release
    // again. CalculationDone also reads it to discard a result that arrives during the release.
    if (releasing_) return;
    releasing_ = true;
    // A run for an operation that is no longer on the panel is of no use.
    if (Calculating()) CancelCalculation();
    // A running view task (picking, tab placement) would otherwise keep calling back into an
    // operation that is about to go.
    if (prog_.Busy()) prog_.HaltOperation();
    // Unbound before pending_ is reset, so the dialog keeps no pointer into the tab list of a
    // dropped operation.
    tabDlg_->Bind(nullptr);
    tabDlg_->hide();
    chainDlg_->hide();
    leadDlg_->hide();
    display_->ClearChains();
    display_->ClearTabs();
    ptAlong_->Release();
    // Destroys a new operation that was never calculated. A calculated one was moved into the
    // manager earlier, leaving pending_ empty.
    pending_.reset();
    current_ = nullptr;
    releasing_ = false;
}

bool TMachiningCommands::ToolpathToGeometry(const TOpManagerField& op) {
    return tp2geoDlg_->Open(op);
}

bool TMachiningCommands::OpenPointsAlong() {
    // Same busy rule as NewOperation: the points-along sheet shares the panel.
    if (panel_.IsShowing() || Calculating()) return false;
    return ptAlong_->Open();
}

void TMachiningCommands::DrawingReplaced() {
    // Hides first and then calls Release directly, so the operation is forgotten even if the panel
    // was not showing. IDs of the old drawing mean nothing now, so the remembered bitmap is
    // forgotten too.
    panel_.HidePanel();
    Release();
    bitmapId_ = -1;
}

// ---- chaining ----

void TMachiningCommands::ChainsChanged(int highlight) {
    if (!current_) return;
    sheets_->ShowChainCount(current_->Chains);
    // Combo index 1 gives side -1, index 2 gives +1, and anything else (including 0 or -1) gives
    // 0, which draws no compensation tick.
    const std::int32_t side = sheets_->cboCCDir->currentIndex() == 1   ? -1
                              : sheets_->cboCCDir->currentIndex() == 2 ? 1
                                                                       : 0;
    // highlight defaults to -1, which matches no chain index, so no chain is drawn in the marked
    // colour.
    display_->ShowChains(current_->Chains, side, highlight);
}

void TMachiningCommands::ChainAll() {
    if (!current_) return;
    // Each chaining command takes its ID generator from ChainIdsAfter on the existing chains
    // before adding to them.
    TGestioneID ids = ChainIdsAfter(current_->Chains);
    // Chains the whole drawing into the operation's list, with the layer-priority checkbox as the
    // second argument.
    ChainDrawing(*session_.Drawing, sheets_->chkLayerPriority->isChecked(), current_->Chains, ids);
    ChainsChanged();
}

void TMachiningCommands::ChainByPicking() {
    if (!current_) return;
    auto param = std::make_unique<TPZ_50SelectObjectsParam>();
    param->OnSelected = [this](TPZ_50SelectObjectsParam&, TGraphicObject* o, bool added, int) {
        auto* picked = dynamic_cast<TObject2D*>(o);
        // Deselections, objects that are not 2D, and picks arriving after the panel closed are
        // ignored.
        if (!current_ || !added || !picked) return;
        const TDrawingChainSource source(*session_.Drawing);
        TGestioneID ids = ChainIdsAfter(current_->Chains);
        // A pick that yields no chain shows keys "450"/"463"; the overlay is refreshed either way.
        if (!ChainFromObject(*picked, source.Source(), current_->Chains, ids)) Message("450", "463");
        ChainsChanged();
    };
    prog_.LaunchOperation(TPZ_50Seleziona1Ogg::StaticClass(), std::move(param));
}

void TMachiningCommands::ChainSelection(bool window) {
    if (!current_) return;
    // The main window's select state is set before the task launches, so the selection runs in the
    // requested mode.
    if (SetWindowSelect) SetWindowSelect(window);
    auto param = std::make_unique<TChainSelectParam>();
    param->AfterState = TSelezioneInCatena::StaticClass();
    param->OnChain = [this](const std::vector<TGraphicObject*>& selected) {
        if (!current_) return;
        std::vector<const TObject2D*> objects;
        for (TGraphicObject* o : selected)
            if (auto* o2 = dynamic_cast<const TObject2D*>(o)) objects.push_back(o2);
        TGestioneID ids = ChainIdsAfter(current_->Chains);
        // Qualified so it calls the free chaining function rather than this member of the same
        // name.
        vornik::ChainSelection(objects, current_->Chains, ids);
        ChainsChanged();
    };
    prog_.LaunchOperation(window ? TPZ_51WinSelectObjects::StaticClass() : TPZ_50SelectObjects::StaticClass(),
                          std::move(param));
}

void TMachiningCommands::DeleteLastChain() {
    if (!current_) return;
    current_->Chains.DeleteLast();
    ChainsChanged();
}

void TMachiningCommands::DeleteAllChains() {
    if (!current_) return;
    current_->Chains.DeleteAll();
    // Tabs belong to chains: they go with them.
    current_->Params->Tabs.Tabs.clear();
    tabDlg_->Fill();
    ShowTabsOfCurrent();
    ChainsChanged();
}

void TMachiningCommands::ReverseChains() {
    if (!current_) return;
    current_->Chains.ToggleReverseAll();
    ChainsChanged();
}

void TMachiningCommands::CopyPreviousChains() {
    if (!current_) return;
    // Copies from the manager's last operation. Nothing happens when there is none, or when that
    // operation is the one being edited.
    const TOpManagerField* previous = session_.Operations->Last();
    if (!previous || previous == current_) return;
    // Both kinds are passed so the copy can take the change from one operation kind to another
    // into account.
    current_->Chains.CopyFromPrevious(previous->Chains, previous->Kind, current_->Kind);
    ChainsChanged();
}

void TMachiningCommands::OpenChainDialog() {
    if (!current_) return;
    chainDlg_->Edit(current_->Chains);
}

// ---- leads and tabs ----

void TMachiningCommands::OpenLeadDialog() {
    if (!current_) return;
    // The callback runs after the dialog's edit and checks current_ because the panel may have
    // closed meanwhile.
    leadDlg_->Edit(*current_->Params, [this] {
        if (current_) sheets_->ShowLeadButton(*current_->Params);
    });
    // The button shows the leads' state, not its own.
    sheets_->ShowLeadButton(*current_->Params);
}

void TMachiningCommands::OpenTabDialog() {
    if (!current_) return;
    // Rebound here in case the dialog was unbound by a Release since NewOperation or EditParams.
    tabDlg_->Bind(&current_->Params->Tabs);
    tabDlg_->show();
    tabDlg_->raise();
    // The dialog is now visible, so ShowTabsOfCurrent keeps the marker layer live even with no
    // tabs yet, ready for placement previews.
    ShowTabsOfCurrent();
}

void TMachiningCommands::ShowTabsOfCurrent() {
    // Markers stay while tabs exist or the dialog is open; otherwise the marker layer is cleared.
    if (current_ && (!current_->Params->Tabs.Tabs.empty() || tabDlg_->isVisible()))
        display_->ShowTabs(current_->Params->Tabs);
    else
        display_->ClearTabs();
}

void TMachiningCommands::PlaceTabs() {
    if (!current_) return;
    // Tabs sit on chains, so placement without chains shows keys "450"/"459" instead of starting.
    if (current_->Chains.Chains.empty()) {
        Message("450", "459");
        return;
    }
    auto param = std::make_unique<TMuoveDinamicoParam>();
    // Snaps the cursor to a tab at the nearest chain point. Each callback checks current_ because
    // the task can outlive the panel.
    param->Nearest = [this](const TPlanePoint& cursor) -> std::optional<TDatiTab> {
        if (!current_) return std::nullopt;
        return TabAtNearestChainPoint(current_->Chains, cursor);
    };
    // Redraws the committed tabs plus the candidate under the cursor.
    param->Preview = [this](const TDatiTab* pending) {
        if (current_) display_->ShowTabs(current_->Params->Tabs, pending);
    };
    // A committed tab goes into Params, the dialog's list and the display; the display is redrawn
    // without the candidate.
    param->Commit = [this](const TDatiTab& tab) {
        if (!current_) return;
        current_->Params->Tabs.Tabs.push_back(tab);
        tabDlg_->AddTabLine(tab);
        display_->ShowTabs(current_->Params->Tabs);
    };
    prog_.LaunchOperation(TMuoveDinamico::StaticClass(), std::move(param));
}

// ---- calculating ----

bool TMachiningCommands::Calculating() const {
    return calc_->Running();
}

void TMachiningCommands::CancelCalculation() {
    calc_->Cancel();
}

void TMachiningCommands::Calculate() {
    // Ignored with nothing on the panel, or while a run is going; the buttons are disabled then as
    // well.
    if (!current_ || Calculating()) return;
    const std::uint8_t kind = current_->Kind;
    // Engraving works from a bitmap, so only the other kinds need at least one chain.
    if (kind != kOpLaserEngrave && current_->Chains.Chains.empty()) {
        Message("450", "459");
        return;
    }
    std::shared_ptr<const TBitmap2D> image;
    if (kind == kOpLaserEngrave) {
        const TBitmap2D* bitmap = FindBitmap();
        if (!bitmap) {
            dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.ToolWinText("twLaserEng")),
                             Q(session_.Language.StringText("407")));
            return;
        }
        // The generator reads its own copy: the drawing stays free meanwhile.
        auto copy = std::make_shared<TBitmap2D>(-1);
        // The copy carries only the image and box; its ID of -1 leaves it outside the drawing.
        copy->Image = bitmap->Image;
        copy->Box = bitmap->Box;
        image = copy;
    }
    // An edit of the operation's own sheet that is not a number stops here.
    if (!sheets_->ReadFromPanel(*current_)) return;

    // The worker gets its own operation built from current_'s params, chains and comment, so edits
    // on the panel cannot touch the one being computed.
    auto job = std::make_unique<TOpManagerField>(kind);
    *job->Params = *current_->Params;
    job->Chains = current_->Chains;
    job->Comment = current_->Comment;
    // Tolerances and look are captured by value, so the worker never reads session_.Config.
    const double systemTol = session_.Config.SystemTol, chainTol = session_.Config.ChainTol;
    // The worker draws the new toolpath too, so the window only shows it.
    auto display = std::make_shared<TDisplayContainer>();
    const TToolpathLook look = TToolpathLook::From(session_.Config);
    TCalculation::TWork work = [kind, image, systemTol, chainTol, display, look](TOpManagerField& op,
                                                                                 IProgress& progress) {
        TToolpathReport report;
        // The default branch covers laser cut and labels.
        switch (kind) {
            case kOpLaserPocket:
                report = TLaserPocket(op, progress, systemTol, chainTol).Run();
                break;
            case kOpLaserEngrave:
                report = TLaserEng(op, image->Image, image->Box, progress, systemTol).Run();
                break;
            default:
                report = TLaserCut(op, progress, systemTol, chainTol).Run();
        }
        // Drawing happens only on success, so a failed run leaves the container empty.
        if (report.Ok) EmitToolpath(op.Toolpath, look, *display);
        return report;
    };
    // The buttons go first: showing the progress bar lets pending events run.
    for (QPushButton* b : {sheets_->sbtlasCutCalculate, sheets_->sbtLasPocCalculate, sheets_->sbtLasEngCal})
        b->setEnabled(false);
    TUserBreak_ProgBar* bar = session_.Progress.get();
    if (bar) {
        bar->Begin();
        // Gives the bar the run's token; CalculationDone clears it again.
        bar->SetRunningToken(&calc_->Token());
    }
    // Every return path of CalculationDone starts by restoring this cursor, so the override stack
    // stays balanced.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    calc_->Start(std::move(job), std::move(work), [this, kind, display](TCalculation::TResult result) {
        CalculationDone(std::move(result), kind, display);
    });
}

void TMachiningCommands::CalculationDone(TCalculation::TResult result, std::uint8_t kind,
                                         std::shared_ptr<const TDisplayContainer> display) {
    // The undoing of Calculate's UI state comes first, for every outcome: cancelled, discarded,
    // failed or applied.
    QApplication::restoreOverrideCursor();
    for (QPushButton* b : {sheets_->sbtlasCutCalculate, sheets_->sbtLasPocCalculate, sheets_->sbtLasEngCal})
        b->setEnabled(true);
    TUserBreak_ProgBar* bar = session_.Progress.get();
    if (bar) {
        bar->SetRunningToken(nullptr);
        bar->Finish();
    }
    const TToolpathReport& report = result.Report;
    // The operation may have left the panel while the run went on.
    const bool stillHere = current_ && current_->Kind == kind && !releasing_;
    // A cancel applies nothing. The stop message appears only if the operation is still on the
    // panel.
    if (report.Cancelled) {
        if (bar && stillHere) bar->ShowStopMessage();
        emit CalculationFinished();
        return;
    }
    // The operation is gone, or another kind took its place. Example: the user pressed Cancel
    // during a run, so Release cleared current_ and the result is dropped.
    if (!stillHere) {
        emit CalculationFinished();
        return;
    }
    if (!report.Notice.empty())
        dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText(report.NoticeCaptionKey)),
                         Q(report.Notice));
    // Each warning is a string key shown as its own error box.
    for (const std::string& w : report.Warnings)
        dialogs_.Message(IDialogs::Icon::Error, Q(session_.Language.StringText("450")),
                         Q(session_.Language.StringText(w)));
    if (!result.Exception.empty() || !report.Ok) {
        // The operation keeps the toolpath it had; a new one stays unadded.
        const std::string caption = result.Exception.empty() ? report.CaptionKey : "450";
        const std::string text = result.Exception.empty() ? report.TextKey : "465";
        // The engraving caption is a tool-window key, so it is looked up with ToolWinText rather
        // than StringText.
        if (caption == "twLaserEng")
            dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.ToolWinText(caption)),
                             Q(session_.Language.StringText(text)));
        else
            Message(caption.empty() ? "450" : caption, text.empty() ? "465" : text);
        emit CalculationFinished();
        return;
    }
    TOpManagerField& op = *current_;
    // Only the toolpath comes back from the job. current_'s params were already written by
    // ReadFromPanel before the run.
    op.Toolpath = std::move(result.Op->Toolpath);
    op.Computed = 1;
    op.NeedsRecalc = 0;
    op.PathShown = 1;
    // A first success moves the new operation into the manager and rebuilds the tree. Release,
    // called on the panel's OnHidden below, resets pending_, so the move must come before
    // HidePanel.
    if (pending_) {
        session_.Operations->Add(std::move(pending_));
        tree_.Rebuild();
    } else {
        tree_.Refresh(op);
    }
    // The worker's drawing is cached against this operation, so ShowToolpaths appends it instead
    // of drawing again.
    display_->SetToolpathDisplay(op, std::move(display));
    display_->ShowToolpaths();
    // The job is done: the panel closes (and forgets the operation).
    panel_.HidePanel();
    // The estimate copies the toolpath: the window shows the result first.
    QTimer::singleShot(0, this, [this, shown = &op] {
        // Runs after the window has repainted. The operation may have been removed by then, so it
        // is estimated only if its pointer is still held by the manager.
        for (const auto& held : session_.Operations->Operations)
            if (held.get() == shown) ShowEstimate(*shown);
    });
    emit CalculationFinished();
}

// ---- toolpaths ----

void TMachiningCommands::ShowToolpath(TOpManagerField& op) {
    // Toggles visibility; the estimate is shown only when the path becomes visible.
    op.PathShown = op.PathShown ? 0 : 1;
    display_->ShowToolpaths();
    if (op.PathShown) ShowEstimate(op);
}

bool TMachiningCommands::Estimating() const {
    return estimate_->Running();
}

void TMachiningCommands::ShowEstimate(const TOpManagerField& op) {
    // Only the latest request made during a run is kept. Three requests during one estimate lead
    // to one rerun, for the last operation.
    if (estimate_->Running()) {
        estimateAgain_ = &op;
        return;
    }
    // The replay of the toolpath runs on copies: the window may change the
    // operation, the settings or the post while it runs.
    auto job = std::make_unique<TOpManagerField>(op.Kind);
    *job->Params = *op.Params;
    job->Toolpath = op.Toolpath;
    job->Comment = op.Comment;
    auto config = std::make_shared<const TAppConfig>(session_.Config);
    // The writer starts a fresh run and the reader is copied, so the replay shares no parser state
    // with the window.
    auto writer = std::make_shared<TScriveGCode>(session_.Writer->NewRun());
    auto reader = std::make_shared<TLeggeGCode>(*session_.Reader);
    // The worker writes the time and the completion lambda reads it; the shared pointer keeps the
    // string alive between the two threads.
    auto time = std::make_shared<std::string>();
    // Cut and pocket operations add their rapid travel and cut order.
    std::string travel;
    if (op.Kind == kOpLaserCut || op.Kind == kOpLabels || op.Kind == kOpLaserPocket) {
        // The names the sheets' order box shows.
        static const char* const kOrderNames[] = {"cboLasCutOrder.items[0]", "cboLasCutOrder.items[1]",
                                                  "cboLasCutOrder.items[2]", "cboLasCutOrder.items[3]"};
        // CutOrder values above 3 use the last of the four names.
        const int order = std::min<int>(op.Params->CutOrder, 3);
        travel = "  " + session_.Language.StringText("strCutTravel") + " " +
                 FormatFixed(ToolpathTravel(op.Toolpath, {0, 0}), 1) + " (" +
                 session_.Language.ToolWinText(kOrderNames[order]) + ")";
    }
    // Timed on the post's machine when one is chosen for it; a profile that
    // cannot be read leaves the plain estimate (the simulation says why).
    std::shared_ptr<const TMachineProfile> machine;
    try {
        if (auto m = LoadPostMachine(session_.Config.DataFolder, session_.Config.Pst))
            machine = std::make_shared<const TMachineProfile>(*m);
    } catch (const std::exception&) {
    }
    // The simulator draws into a display that discards everything; only TotalSeconds is used.
    TCalculation::TWork work = [config, writer, reader, time, machine](TOpManagerField& replayed, IProgress&) {
        struct TNoDisplay final : ISimDisplay {
            void Polyline(TSimLineKind, const TSimStyle&, std::span<const TSpacePoint>) override {}
        } none;
        TSimulatore2D sim(*config, nullptr, *writer, *reader, none);
        sim.SetMachine(machine.get());
        sim.DrawToolpath(ProgramView(replayed));
        *time = FormatDuration(sim.TotalSeconds());
        return TToolpathReport{};
    };
    estimate_->Start(std::move(job), std::move(work), [this, time, travel](TCalculation::TResult result) {
        // The status line is updated only for a successful replay with no exception, and only if a
        // status sink was given.
        if (result.Report.Ok && result.Exception.empty() && status_)
            status_(Q(session_.Language.StringText("754") + *time + travel));
        // The pending request is cleared before the rerun, so the rerun's own completion does not
        // queue it again. It reruns only if the operation is still in the manager.
        if (const TOpManagerField* again = std::exchange(estimateAgain_, nullptr)) {
            for (const auto& held : session_.Operations->Operations)
                if (held.get() == again) ShowEstimate(*again);
        }
        // Emitted after every estimate run finishes, whether or not a time was shown.
        emit EstimateShown();
    });
}

void TMachiningCommands::ShowHideAll() {
    TOpManager& ops = *session_.Operations;
    for (auto& op : ops.Operations) {
        // The net result of these two lines: disabled operations end hidden. When ShowAll is true,
        // every operation ends hidden. When ShowAll is false, enabled ones end shown.
        op->PathShown = op->Disabled ? 1 : (ops.ShowAll ? 1 : 0);
        op->PathShown = op->PathShown ? 0 : 1;
    }
    // Flipped after the loop. From false, one call shows the enabled operations and sets it to
    // true; the next call hides all and sets it back.
    ops.ShowAll = !ops.ShowAll;
    display_->ShowToolpaths();
}

}  // namespace vornik
