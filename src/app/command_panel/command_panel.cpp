/*
 * Runs the floating tool panel, a Qt::Tool child of the main window whose tab widget holds a
 * settings sheet, a post-selection sheet, a simulation sheet and any sheets added later.
 * OpenSheets shows a chosen set of sheets, hides the rest and disables the main tool bars while
 * the panel is up; HidePanel stores the panel's position in the configuration, turns the bars back
 * on and runs the OnHiddenOnce and OnHidden callbacks. The settings widgets write straight into
 * the configuration as they are edited, and the Fill methods copy the configuration back into
 * them. Those handlers check filling_ so that the Fill methods do not write back what they
 * display. The widgets are found again by their object names, so a name given at build time must
 * match the name a Fill method looks up.
 */
#include "app/command_panel/command_panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/machining/cnc_tree.h"
#include "app/main_window.h"
#include "app/post_editor/post_editor.h"
#include "app/progress_bar.h"
#include "config/number_format.h"
#include "config/paths.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "simulation/machine_profile.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

// Sets the widget's object name and returns the same widget; `parent` is not used.
template <typename T>
T* Named(QWidget* parent, const char* name, T* w) {
    w->setObjectName(QString::fromLatin1(name));
    (void)parent;
    return w;
}

// Six decimals, as the tolerance edits show them: 0.01 becomes "0.010000".
QString Fixed6(double v) {
    return Q(FormatC("%0.6f", v));
}

// The colour boxes: control name and configuration field.
struct ColorBox {
    // The first three letters are a prefix, and the widget's label is the rest: "clbGrid" is
    // labelled "Grid".
    const char* name;
    std::int32_t TAppConfig::*field;
};
// The same table is used to build the buttons and to fill them, so an entry added here gets both.
constexpr ColorBox kColorBoxes[] = {
    {"clbBackGround", &TAppConfig::BackGround},
    {"clbDefLayers", &TAppConfig::DefLayers},
    {"clbGrid", &TAppConfig::Grid},
    {"clbRapid", &TAppConfig::ToolPathG0},
    {"clbFeed", &TAppConfig::ToolPathG1},
    {"clbArc", &TAppConfig::ToolPathG2},
    {"clbChain", &TAppConfig::Chain},
};
struct WidthSpin {
    const char* name;
    std::int32_t TAppConfig::*field;
};
// Line widths of the tool-path and chain drawing, shown in spin boxes that allow 1 to 10.
constexpr WidthSpin kWidthSpins[] = {{"speG0LW", &TAppConfig::ToolPathG0LW},
                                     {"speG1LW", &TAppConfig::ToolPathG1LW},
                                     {"speG2LW", &TAppConfig::ToolPathG2LW},
                                     {"speChainLW", &TAppConfig::ChainLW}};
// Tool-bar check boxes 1 to 6.
constexpr const char* kToolbarNames[] = {"tbrFile", "tbrView", "tbrCreate",
                                         "tbrEdit", "toolWin", "tbrRecentCmd"};

// The low byte is red, the next is green and the third is blue; the top byte is ignored. For
// example, 0x00FF8000 paints rgb(0,128,255).
void PaintColorButton(QPushButton* b, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    b->setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3)")
                         .arg(v & 0xFF)
                         .arg((v >> 8) & 0xFF)
                         .arg((v >> 16) & 0xFF));
}

}  // namespace

// Builds every sheet up front, fills the settings from the configuration and starts hidden. The
// panel appears only through OpenSheets.
TfrmToolWin::TfrmToolWin(TfrmMain& main)
    : QWidget(&main, Qt::Tool), ProgramFolder(vornik::ProgramFolder()), main_(main) {
    setObjectName("frmToolWin");
    setWindowTitle("frmToolWin");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("pgcToolWin");
    layout->addWidget(pages_);
    sheetSettings_ = BuildSettingsSheet();
    sheetPostSel_ = BuildPostSheet();
    sheetSim_ = new QWidget;
    sheetSim_->setObjectName("sheetSim");
    pages_->addTab(sheetSettings_, "sheetSettings");
    pages_->addTab(sheetPostSel_, "sheetPostSel");
    pages_->addTab(sheetSim_, "sheetSim");
    // OpenSheets runs this when the post sheet comes first in the requested list, so the post list
    // is read fresh each time the sheet opens.
    TabClick[sheetPostSel_] = [this] { FillPostSheet(); };
    FillSettings();
    hide();
}

// ---- the mechanism ----

bool TfrmToolWin::IsShowing() const {
    // A visible panel that shows YieldingSheet counts as free, so another command may take the
    // panel over.
    return isVisible() && !(YieldingSheet && pages_->currentWidget() == YieldingSheet);
}

bool TfrmToolWin::OpenSheets(const QList<QWidget*>& sheets, int width, int height, const char* captionKey) {
    // The sheet giving way cleans up; the panel's own OnHidden is for the
    // command coming in, which has set itself up already.
    if (isVisible() && YieldingSheet && pages_->currentWidget() == YieldingSheet) HidePanel(false);
    // Returns false, and changes nothing, when a command already holds the panel or no sheet is
    // asked for.
    if (IsShowing() || sheets.isEmpty()) return false;
    pages_->tabBar()->hide();
    setWindowTitle(Q(main_.Language().ToolWinText(captionKey)));
    // All tabs are hidden first, then only the requested ones are shown; the tabs stay in the
    // widget.
    for (int i = 0; i < pages_->count(); ++i) pages_->setTabVisible(i, false);
    for (QWidget* s : sheets) pages_->setTabVisible(pages_->indexOf(s), true);
    {
        // Signals are blocked so the current-tab handlers do not run while the sheet is switched;
        // the TabClick call below does the sheet's setup instead.
        const QSignalBlocker block(pages_);
        pages_->setCurrentWidget(sheets.front());
    }
    // The tab strip is shown only when more than one sheet is open.
    pages_->tabBar()->setVisible(sheets.size() > 1);
    if (auto it = TabClick.find(sheets.front()); it != TabClick.end() && it->second) it->second();
    resize(width, height);
    ShowPanel();
    return true;
}

// A sheet added here stays hidden until some command passes it to OpenSheets.
void TfrmToolWin::AddSheet(QWidget* sheet, const QString& tabText) {
    pages_->setTabVisible(pages_->addTab(sheet, tabText), false);
}

// Only four of the six tool bars named in kToolbarNames, plus the tree tabs, are switched. The
// view bar and the panel's own bar stay usable, and a name not found is skipped.
void TfrmToolWin::SetToolbarsEnabled(bool on) {
    for (const char* name : {"tbrFile", "tbrCreate", "tbrEdit", "tbrRecentCmd"})
        if (auto* bar = main_.findChild<QToolBar*>(name)) bar->setEnabled(on);
    if (auto* tabs = main_.findChild<QTabWidget*>("tabsTree")) tabs->setEnabled(on);
}

// The first showing is placed 40 by 80 pixels from the main window's top-left corner; later
// showings use the position HidePanel saved.
void TfrmToolWin::ShowPanel() {
    SetToolbarsEnabled(false);
    auto& c = main_.Config();
    if (hasPosition_)
        move(c.PanelLeft, c.PanelTop);
    else
        move(main_.geometry().topLeft() + QPoint(40, 80));
    show();
    raise();
    activateWindow();
}

void TfrmToolWin::HidePanel() {
    HidePanel(true);
}

// Does nothing when the panel is already hidden, so the callbacks run only once for each showing.
void TfrmToolWin::HidePanel(bool notify) {
    if (!isVisible()) return;
    auto& c = main_.Config();
    c.PanelLeft = x();
    c.PanelTop = y();
    // From now on ShowPanel puts the panel back where the user left it.
    hasPosition_ = true;
    hide();
    SetToolbarsEnabled(true);
    // The overlay drawn for the panel's command is cleared before the callbacks run.
    main_.Scene().ClearOverlay();
    if (OnHiddenOnce) {
        // The callback is moved out and cleared before it is called, so it fires only once and may
        // set a new OnHiddenOnce or reopen the panel without that being undone here.
        const auto once = std::move(OnHiddenOnce);
        OnHiddenOnce = nullptr;
        once();
    }
    // OpenSheets passes false when it displaces a yielding sheet, so OnHidden, which belongs to
    // the incoming command, is not fired.
    if (notify && OnHidden) OnHidden();
}

void TfrmToolWin::closeEvent(QCloseEvent* event) {
    // The close box only hides the panel.
    HidePanel();
    // Ignoring the event keeps the panel alive, so its widgets and position survive for the next
    // OpenSheets.
    event->ignore();
}

void TfrmToolWin::keyPressEvent(QKeyEvent* event) {
    // Escape stops the running progress work through the main window and does not close the panel.
    if (event->key() == Qt::Key_Escape) {
        main_.Progress().Break();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmToolWin::RefreshTexts() {
    // The unit list keeps its two fixed names; the language list is refilled
    // when the settings sheet opens.
}

// ---- settings sheet ----

QWidget* TfrmToolWin::BuildSettingsSheet() {
    // The sheet is built without a parent; the QTabWidget takes ownership when the constructor
    // adds it as a tab.
    auto* sheet = new QWidget;
    sheet->setObjectName("sheetSettings");
    auto* layout = new QVBoxLayout(sheet);
    auto* tabs = new QTabWidget(sheet);
    tabs->setObjectName("pgcSettings");
    layout->addWidget(tabs);
    // Each settings page is a tab whose form layout is returned, so the rows below go onto that
    // page.
    auto page = [tabs](const char* name, const char* caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        tabs->addTab(w, QString::fromLatin1(caption));
        return new QFormLayout(w);
    };
    auto& c = main_.Config();

    // General: tolerances, units, language.
    QFormLayout* g = page("tabSetGeneral", "sheetSetGeneral");
    // The label's object name is "lbl" plus the edit's name without its three-letter prefix:
    // "txtSysTol" gives "lblSysTol".
    auto addEdit = [&](QFormLayout* f, const char* label, const char* name) {
        auto* l = new QLabel(QString::fromLatin1(label));
        l->setObjectName(QStringLiteral("lbl%1").arg(QLatin1String(name + 3)));
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        f->addRow(l, e);
        return e;
    };
    auto* sysTol = addEdit(g, "System tolerance", "txtSysTol");
    auto* chainTol = addEdit(g, "Chain tolerance", "txtChainTol");
    auto* unit = new QComboBox;
    unit->setObjectName("cboUnit");
    // Index 0 is mm and index 1 is inch, the same mapping used by SetUnit(i == 0) and by
    // FillTolerances.
    unit->addItems({"mm", "inch"});
    g->addRow(new QLabel("Units"), unit);
    auto* simTol = addEdit(g, "Simulation tolerance", "txtSimulTol");
    auto* maxSeg = addEdit(g, "Maximum curve segments", "txtMaxCurveSeg");
    auto* maxArc = addEdit(g, "Maximum arc fit", "txtMaxArcFit");
    auto* update = new QCheckBox("Check for updates");
    update->setObjectName("chkUpdate");
    g->addRow(update);
    auto* lang = new QComboBox;
    lang->setObjectName("cboLanguage");
    g->addRow(new QLabel("Language"), lang);

    // Only positive numbers are accepted, and they are published to the rest of the program. The
    // edit is then always rewritten from the configuration, so input such as "-1" or "abc" snaps
    // back to the stored value.
    auto onTol = [this](QLineEdit* e, double TAppConfig::*field) {
        connect(e, &QLineEdit::editingFinished, this, [this, e, field] {
            if (filling_) return;
            if (auto v = ParseDouble(e->text().toStdString()); v && *v > 0) {
                main_.Config().*field = *v;
                main_.Config().PublishTolerances();
            }
            e->setText(Fixed6(main_.Config().*field));
        });
    };
    onTol(sysTol, &TAppConfig::SystemTol);
    onTol(chainTol, &TAppConfig::ChainTol);
    onTol(simTol, &TAppConfig::SimulTol);
    connect(maxSeg, &QLineEdit::editingFinished, this, [this, maxSeg] {
        if (filling_) return;
        if (auto v = ParseInteger(maxSeg->text().toStdString()); v && *v > 0) {
            // Capped at 1000: typing 5000 stores 1000, and the edit then shows 1000.
            main_.Config().MaxCurveSeg = static_cast<std::int32_t>(std::min<long long>(*v, 1000));
            main_.Config().PublishTolerances();
        }
        maxSeg->setText(QString::number(main_.Config().MaxCurveSeg));
    });
    connect(maxArc, &QLineEdit::editingFinished, this, [this, maxArc] {
        if (filling_) return;
        // MaxArcFit is stored, but unlike the other numbers it is not published.
        if (auto v = ParseDouble(maxArc->text().toStdString()); v && *v > 0) main_.Config().MaxArcFit = *v;
        maxArc->setText(Q(FormatShortest(main_.Config().MaxArcFit)));
    });
    // A change of unit republishes the tolerances, renames the scene's unit and refills the
    // tolerance edits from the configuration as SetUnit left it.
    connect(unit, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        main_.Config().SetUnit(i == 0);
        main_.Config().PublishTolerances();
        main_.Scene().UnitName = Q(main_.Config().UnitName);
        FillTolerances();
        main_.Scene().Repaint();
    });
    connect(update, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) main_.Config().CheckForUpdate = on;
    });
    // `activated` fires only on a user's choice, so the index that OpenSettings sets does not
    // reload the language.
    connect(lang, &QComboBox::activated, this, [this, lang](int) { ChangeLanguage(lang->currentText()); });

    // Aspect: colours, widths, hints, skin.
    QFormLayout* a = page("tabSetAspect", "sheetSetAspect");
    // Each colour button opens the colour dialog; the label drops the "clb" prefix.
    for (const ColorBox& cb : kColorBoxes) {
        auto* b = new QPushButton;
        b->setObjectName(QString::fromLatin1(cb.name));
        b->setFixedWidth(60);
        auto* l = new QLabel(QString::fromLatin1(cb.name + 3));
        l->setObjectName(QStringLiteral("lbl%1").arg(QLatin1String(cb.name + 3)));
        a->addRow(l, b);
        const auto field = cb.field;
        // The captured name decides whether the scene also changes now. Only the background and
        // the grid are pushed to the scene; the other colours are only stored.
        connect(b, &QPushButton::clicked, this, [this, b, field, name = QString::fromLatin1(cb.name)] {
            auto value = static_cast<std::uint32_t>(main_.Config().*field);
            // The dialog edits `value` in place and returns false on cancel, which leaves the
            // configuration untouched.
            if (!main_.Dialogs().ChooseColor(value)) return;
            main_.Config().*field = static_cast<std::int32_t>(value);
            PaintColorButton(b, main_.Config().*field);
            if (name == "clbBackGround") main_.Scene().SetBackground(value);
            if (name == "clbGrid") main_.Scene().SetGridColor(value);
        });
    }
    for (const WidthSpin& ws : kWidthSpins) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(ws.name));
        s->setRange(1, 10);
        a->addRow(new QLabel(QString::fromLatin1(ws.name + 3)), s);
        const auto field = ws.field;
        connect(s, &QSpinBox::valueChanged, this, [this, field](int v) {
            if (!filling_) main_.Config().*field = v;
        });
    }
    auto* hints = new QCheckBox("Show hints");
    hints->setObjectName("chkShowHints");
    a->addRow(hints);
    connect(hints, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        main_.Config().ShowInt = on;
        main_.ApplyHints();
    });
    // "Default" is index 0, and FillSettings falls back to it when the saved skin name is not in
    // the list.
    auto* skin = new QComboBox;
    skin->setObjectName("cboSkin");
    skin->addItem("Default");
    skin->addItems(QStyleFactory::keys());
    a->addRow(new QLabel("Skin"), skin);
    // No filling_ check is needed, because `activated` does not fire for programmatic changes.
    connect(skin, &QComboBox::activated, this, [this, skin](int) {
        main_.Config().SkinName = skin->currentText().toStdString();
        TfrmMain::ApplySkin(skin->currentText());
    });
    auto* reset = new QPushButton("Reset");
    reset->setObjectName("sbtReset");
    a->addRow(reset);
    // Restores the defaults, pushes both scene colours and the tolerances, and then refills every
    // widget.
    connect(reset, &QPushButton::clicked, this, [this] {
        main_.Config().ResetDefaults();
        main_.Config().PublishTolerances();
        main_.Scene().SetBackground(static_cast<std::uint32_t>(main_.Config().BackGround));
        main_.Scene().SetGridColor(static_cast<std::uint32_t>(main_.Config().Grid));
        FillSettings();
    });

    // Tool bars.
    QFormLayout* t = page("tabSetTbr", "sheetSetToolbar");
    // Box i+1 shows or hides the widget named kToolbarNames[i] in the main window, when one
    // exists.
    for (int i = 0; i < 6; ++i) {
        auto* chk = new QCheckBox(QString::fromLatin1(kToolbarNames[i]));
        chk->setObjectName(QStringLiteral("chkTbr%1").arg(i + 1));
        t->addRow(chk);
        connect(chk, &QCheckBox::toggled, this, [this, i](bool on) {
            if (filling_) return;
            if (auto* w = main_.findChild<QWidget*>(QString::fromLatin1(kToolbarNames[i]))) w->setVisible(on);
        });
    }
    auto* style = new QGroupBox("Style");
    style->setObjectName("grpTbrStyle");
    style->setProperty("radioGroup", true);
    auto* sl = new QVBoxLayout(style);
    auto* imagesOnly = new QRadioButton("Images only");
    imagesOnly->setObjectName("rbImagesOnly");
    auto* withCaption = new QRadioButton("Images and captions");
    withCaption->setObjectName("rbImagesCaption");
    sl->addWidget(imagesOnly);
    sl->addWidget(withCaption);
    t->addRow(style);
    // Only this button is connected. The two radio buttons share a parent and are exclusive, so
    // choosing the other one unchecks this one, and the handler runs with false.
    connect(imagesOnly, &QRadioButton::toggled, this, [this](bool on) {
        if (filling_) return;
        main_.Config().TbrImagesOnly = on;
        main_.ApplyToolbarStyle();
    });

    // Editor.
    QFormLayout* e = page("tabSetEditor", "sheetSetEditor");
    auto* useExt = new QCheckBox("Use an external editor");
    useExt->setObjectName("chkExtEditor");
    auto* extButton = new QPushButton;
    extButton->setObjectName("sbtExtEditor");
    e->addRow(useExt);
    e->addRow(extButton);
    // The browse button follows the check box even while filling; only the configuration write is
    // guarded.
    connect(useExt, &QCheckBox::toggled, this, [this, extButton](bool on) {
        extButton->setEnabled(on);
        if (!filling_) main_.Config().UseExtEditor = on;
    });
    connect(extButton, &QPushButton::clicked, this, [this, extButton] {
        // Programs have no extension here: any file can be chosen.
        const QString f = main_.Dialogs().OpenFileName(QString(), "Executable files (*)|*|");
        // An empty name means the dialog was cancelled, and the stored editor is kept.
        if (f.isEmpty()) return;
        main_.Config().ExtEditor = f.toStdString();
        extButton->setText(f);
    });

    // Directories (read-only).
    QFormLayout* d = page("tabSetDir", "sheetSetDir");
    auto* grp = new QGroupBox("grpDir");
    grp->setObjectName("grpDir");
    auto* gl = new QFormLayout(grp);
    // Five read-only edits, filled by FillSettings from its dirs array in the same order.
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(QStringLiteral("lblDir%1").arg(i));
        l->setObjectName(QStringLiteral("lblDir%1").arg(i));
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("txtDir%1").arg(i));
        edit->setReadOnly(true);
        gl->addRow(l, edit);
    }
    d->addRow(grp);

    // DXF.
    QFormLayout* x = page("tabSetDxf", "sheetSetDxf");
    auto* poly = new QCheckBox("Light-weight polylines as lines and arcs");
    poly->setObjectName("chkDxfPolyInLA");
    x->addRow(poly);
    connect(poly, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) main_.Config().DxfPolyInLA = on;
    });

    auto* ok = new QPushButton("OK");
    ok->setObjectName("sbtSetOk");
    layout->addWidget(ok);
    // OK only hides the panel, because each setting was already stored when it was edited.
    connect(ok, &QPushButton::clicked, this, [this] { HidePanel(); });
    (void)c;
    return sheet;
}

// Saves and restores filling_, so it works inside FillSettings, which already holds the flag, and
// alone from the unit handler. In both cases the handlers do not write back.
void TfrmToolWin::FillTolerances() {
    const bool was = filling_;
    filling_ = true;
    auto& c = main_.Config();
    // The lookups depend on the object names given in BuildSettingsSheet.
    findChild<QLineEdit*>("txtSysTol")->setText(Fixed6(c.SystemTol));
    findChild<QLineEdit*>("txtChainTol")->setText(Fixed6(c.ChainTol));
    findChild<QLineEdit*>("txtSimulTol")->setText(Fixed6(c.SimulTol));
    findChild<QLineEdit*>("txtMaxCurveSeg")->setText(QString::number(c.MaxCurveSeg));
    findChild<QLineEdit*>("txtMaxArcFit")->setText(Q(FormatShortest(c.MaxArcFit)));
    findChild<QComboBox*>("cboUnit")->setCurrentIndex(c.Unit ? 0 : 1);
    filling_ = was;
}

void TfrmToolWin::FillColors() {
    for (const ColorBox& cb : kColorBoxes)
        PaintColorButton(findChild<QPushButton*>(QString::fromLatin1(cb.name)), main_.Config().*cb.field);
}

// The whole fill runs with filling_ set, and the flag is cleared at the end, not restored.
void TfrmToolWin::FillSettings() {
    filling_ = true;
    auto& c = main_.Config();
    FillTolerances();
    FillColors();
    findChild<QCheckBox*>("chkUpdate")->setChecked(c.CheckForUpdate);
    for (const WidthSpin& ws : kWidthSpins)
        findChild<QSpinBox*>(QString::fromLatin1(ws.name))->setValue(c.*ws.field);
    findChild<QCheckBox*>("chkShowHints")->setChecked(c.ShowInt);
    auto* skin = findChild<QComboBox*>("cboSkin");
    // findText gives -1 for an unknown name, which is clamped to 0, the "Default" item.
    skin->setCurrentIndex(std::max(0, skin->findText(Q(c.SkinName))));
    // Each tool-bar box mirrors the bar's current visibility; a bar not found leaves its box
    // unchanged.
    for (int i = 0; i < 6; ++i)
        if (auto* w = main_.findChild<QWidget*>(QString::fromLatin1(kToolbarNames[i])))
            findChild<QCheckBox*>(QStringLiteral("chkTbr%1").arg(i + 1))->setChecked(!w->isHidden());
    findChild<QRadioButton*>(c.TbrImagesOnly ? "rbImagesOnly" : "rbImagesCaption")->setChecked(true);
    findChild<QCheckBox*>("chkExtEditor")->setChecked(c.UseExtEditor);
    findChild<QPushButton*>("sbtExtEditor")->setEnabled(c.UseExtEditor);
    findChild<QPushButton*>("sbtExtEditor")->setText(Q(c.ExtEditor));
    findChild<QCheckBox*>("chkDxfPolyInLA")->setChecked(c.DxfPolyInLA);
    // Geometry path, CNC path, post folder, tools folder and samples folder, in that order; the
    // two folders built from DataFolder get a trailing slash.
    const QString dirs[5] = {Q(c.FilePath_Geo), Q(c.FilePath_Cnc), Q((c.DataFolder / "pst").string() + "/"),
                             Q(c.ToolsFolder.string()), Q((c.DataFolder / "samples").string() + "/")};
    for (int i = 0; i < 5; ++i) findChild<QLineEdit*>(QStringLiteral("txtDir%1").arg(i))->setText(dirs[i]);
    filling_ = false;
}

// The language list is rebuilt from the available language files each time the sheet opens. An
// unknown configured language leaves the list with no current item.
void TfrmToolWin::OpenSettings() {
    auto* lang = findChild<QComboBox*>("cboLanguage");
    lang->clear();
    for (const std::string& name : TLanguage::Available(ProgramFolder)) lang->addItem(Q(name));
    lang->setCurrentIndex(lang->findText(Q(main_.Config().Language)));
    FillSettings();
    // The widgets are refilled even when OpenSheets then declines because another command holds
    // the panel.
    OpenSheets({sheetSettings_}, 332, 388, "twSettings");
}

// Loads the language file from the program folder, stores the name in the configuration and
// reapplies the texts to the windows; the caption is refreshed only when the panel is showing.
void TfrmToolWin::ChangeLanguage(const QString& name) {
    auto& language = main_.Language();
    language.Open(ProgramFolder, "languages/" + name.toStdString());
    main_.Config().Language = name.toStdString();
    main_.ApplyLanguageToWindows();
    if (IsShowing())
        setWindowTitle(Q(language.ToolWinText(main_.Config().Language.empty() ? "" : "twSettings")));
}

// ---- post-selection sheet ----

QWidget* TfrmToolWin::BuildPostSheet() {
    auto* sheet = new QWidget;
    sheet->setObjectName("sheetPostSel");
    auto* f = new QFormLayout(sheet);
    auto* posts = new QListWidget;
    posts->setObjectName("lstPost");
    f->addRow(posts);
    auto* comments = new QListWidget;
    comments->setObjectName("lstComment");
    f->addRow(comments);
    // Kept as a member so FillPostSheet can set it without a name lookup.
    auto* ext = txtExtension_ = new QLineEdit;
    ext->setObjectName("txtExtension");
    auto* extLabel = new QLabel("Extension");
    extLabel->setObjectName("lblExtension");
    f->addRow(extLabel, ext);
    auto* units = new QGroupBox("Units");
    units->setObjectName("grpPostUnit");
    units->setProperty("radioGroup", true);
    auto* ul = new QHBoxLayout(units);
    auto* mm = new QRadioButton("mm");
    mm->setObjectName("rbPostMM");
    auto* inch = new QRadioButton("inch");
    inch->setObjectName("rbPostInch");
    // Display only: the radios show the configured unit and cannot be changed here.
    mm->setEnabled(false);
    inch->setEnabled(false);
    ul->addWidget(mm);
    ul->addWidget(inch);
    f->addRow(units);
    // The machine whose planner times this post's programs.
    cmbPostMachine = new QComboBox;
    cmbPostMachine->setObjectName("cmbPostMachine");
    auto* machineLabel = new QLabel("Machine");
    machineLabel->setObjectName("lblPostMachine");
    f->addRow(machineLabel, cmbPostMachine);
    // Choosing a machine stores it for the current post; item 0 stands for none.
    connect(cmbPostMachine, &QComboBox::activated, this, [this](int index) { ChoosePostMachine(index); });
    auto* rapid = new QLineEdit("10000");
    rapid->setObjectName("txtRapidFeed");
    auto* rapidLabel = new QLabel("Rapid feed");
    rapidLabel->setObjectName("lblRapidFeed");
    f->addRow(rapidLabel, rapid);
    auto* edit = new QPushButton("Edit");
    edit->setObjectName("sbtEditPost");
    auto* ok = new QPushButton("OK");
    ok->setObjectName("sbtPostOk");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit);
    buttons->addWidget(ok);
    f->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { HidePanel(); });
    // The post editor is created on its first use; see PostEditor.
    connect(edit, &QPushButton::clicked, this, [this] { PostEditor().Run(); });
    // A click loads the clicked post at once.
    connect(posts, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { ChoosePost(it->text()); });
    // The edited extension goes straight to the writer; FillPostSheet reads it back from there.
    connect(ext, &QLineEdit::editingFinished, this,
            [this, ext] { main_.Writer().SetFileExtension(ext->text().toStdString()); });
    return sheet;
}

void TfrmToolWin::OpenPostSelection() {
    OpenSheets({sheetPostSel_}, 274, 382, "twPostSel");
}

// Created lazily as a child of the panel, so it is deleted with the panel and reused after that.
TfrmPstEditor& TfrmToolWin::PostEditor() {
    if (!postEditor_) {
        postEditor_ = new TfrmPstEditor(this, main_.Session(), main_.Dialogs());
        // A saved post may have a new name, comments or extension.
        postEditor_->PostSaved = [this] {
            // After a save, the tree's post name and this sheet are refreshed from the
            // configuration and the writer.
            main_.CncTree().SetPostName(Q(main_.Config().Pst));
            FillPostSheet();
        };
    }
    return *postEditor_;
}

void TfrmToolWin::FillPostSheet() {
    auto& c = main_.Config();
    auto* posts = findChild<QListWidget*>("lstPost");
    posts->clear();
    for (const std::string& p : TPostProcessor::ListPosts(c.DataFolder)) posts->addItem(Q(p));
    // MatchFixedString compares without regard to case; if no post matches, the list keeps no
    // current item.
    const auto found = posts->findItems(Q(c.Pst), Qt::MatchFixedString);
    if (!found.isEmpty()) posts->setCurrentItem(found.front());
    auto* comments = findChild<QListWidget*>("lstComment");
    comments->clear();
    // The comments and the extension come from the post the writer has loaded, not from the list's
    // selection.
    for (const std::string& line : main_.Writer().Post().Comments) comments->addItem(Q(line));
    txtExtension_->setText(Q(main_.Writer().FileExtension()));
    findChild<QRadioButton*>(c.Unit ? "rbPostMM" : "rbPostInch")->setChecked(true);
    // The first item is the plain estimate; then the saved profiles.
    cmbPostMachine->clear();
    cmbPostMachine->addItem(Q(main_.Language().ToolWinText("cmbPostMachine.None")));
    for (const std::string& m : ListMachineProfiles(c.DataFolder)) cmbPostMachine->addItem(Q(m));
    // findText gives -1 when the saved machine is missing, and that falls to 0, "None". Index 0 is
    // already "None", so only a real profile (index 1 or more) is selected.
    const int chosen = cmbPostMachine->findText(Q(PostMachine(c.DataFolder, c.Pst)), Qt::MatchFixedString);
    cmbPostMachine->setCurrentIndex(chosen > 0 ? chosen : 0);
}

// Index 0 stores an empty machine name. On failure the error is shown and the sheet is refilled,
// so the combo shows the choice that is actually stored.
void TfrmToolWin::ChoosePostMachine(int index) {
    auto& c = main_.Config();
    try {
        SetPostMachine(c.DataFolder, c.Pst, index > 0 ? cmbPostMachine->itemText(index).toStdString() : "");
    } catch (const std::exception& e) {
        main_.Dialogs().Message(IDialogs::Icon::Error, QString(), QString::fromStdString(e.what()));
        FillPostSheet();
    }
}

// Stores the post's name, has the session load it, renames it in the CNC tree and then refills the
// sheet from the newly loaded post.
void TfrmToolWin::ChoosePost(const QString& name) {
    auto& c = main_.Config();
    c.Pst = name.toStdString();
    main_.Session().LoadPost();
    main_.CncTree().SetPostName(name);
    // A post may bring captions of its own for the panel.
    if (auto captions = TPostProcessor::CaptionFile(c.DataFolder, c.Pst)) {
        TLanguage postTexts;
        if (postTexts.Open(captions->parent_path(), captions->stem().string()))
            ApplyLanguage({this}, postTexts);
    }
    FillPostSheet();
}

}  // namespace vornik
