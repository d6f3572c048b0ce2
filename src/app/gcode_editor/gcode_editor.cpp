/*
 * Implements the editor window as a tab widget of TGCodeView pages, the menus that drive them, and
 * two modal calculator dialogs. Each tab's file path lives in the widget property kFileProperty,
 * and a tab counts as unsaved only through a trailing "*" on its tab text: MarkModified adds it,
 * and OpenFile and WriteTab set the plain path as the text. Every question, message and file
 * chooser goes through IDialogs. Commands act on Current(), and whenever the last tab goes, the
 * code below creates a fresh untitled tab.
 */
#include "app/gcode_editor/gcode_editor.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/gcode_editor/editor_tools.h"
#include "app/gcode_editor/gcode_view.h"

namespace vornik {

namespace {

// Dynamic property holding a tab's absolute file path; it reads as empty for a tab never opened
// from or saved to a file.
constexpr const char* kFileProperty = "editorFile";
const QString kCaption = QStringLiteral("G-code editor");

QString Str(const std::string& s) {
    return QString::fromStdString(s);
}

// The feed and speed calculator's window ("Speed and Feed").
class TFeedSpeedDialog final : public QDialog {
public:
    explicit TFeedSpeedDialog(QWidget* parent) : QDialog(parent) {
        setObjectName("frmSpeedFeed");
        setWindowTitle("Speed and Feed");
        auto* form = new QFormLayout(this);
        // Allows only digits, dots and commas; Number reads a comma as a decimal point.
        const QRegularExpression number(QStringLiteral("[0-9.,]*"));
        // Creates a validated edit with its label in a new form row; labelOut returns the label so
        // the V and F captions can change with the units.
        auto field = [&](const char* name, const QString& label, QLabel** labelOut = nullptr) {
            auto* e = new QLineEdit(this);
            e->setObjectName(name);
            e->setValidator(new QRegularExpressionValidator(number, e));
            auto* l = new QLabel(label, this);
            form->addRow(l, e);
            if (labelOut) *labelOut = l;
            return e;
        };
        d_ = field("txtD", "Diameter (D):");
        z_ = field("txtZ", "Flutes (Z):");
        fz_ = field("txtFz", "Feed per tooth (Fz):");
        // The label starts empty; Show sets the caption with the unit of the current system.
        v_ = field("txtV", "", &vLabel_);
        rpm_ = field("txtRPM", "RPM:");
        f_ = field("txtF", "", &fLabel_);
        units_ = new QComboBox(this);
        units_->setObjectName("cboUnits");
        units_->addItems({"mm", "inch"});
        form->addRow(new QLabel("Units:", this), units_);
        result_ = new QLineEdit(this);
        result_->setObjectName("txtResult");
        result_->setReadOnly(true);
        form->addRow(new QLabel("Result:", this), result_);
        auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
        form->addRow(close);
        connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // At this point RPM and F are still 0, so Show derives them from the default D, V, Fz and
        // Z before showing anything.
        Show();
        // Each edit rereads every field into calc_, calls the member function that derives the
        // other values from the edited one, and redisplays. textEdited fires only on user typing,
        // so the setText calls in Show do not start the cycle again.
        auto on = [this](QLineEdit* e, auto compute) {
            connect(e, &QLineEdit::textEdited, this, [this, compute] {
                Read();
                (calc_.*compute)();
                Show();
            });
        };
        on(d_, &TFeedSpeed::FromCuttingSpeed);
        on(v_, &TFeedSpeed::FromCuttingSpeed);
        on(fz_, &TFeedSpeed::FromFeedPerTooth);
        on(z_, &TFeedSpeed::FromFeedPerTooth);
        on(rpm_, &TFeedSpeed::FromRpm);
        on(f_, &TFeedSpeed::FromFeed);
        // A unit change recomputes RPM and F from the unchanged D and V with the new k.
        connect(units_, &QComboBox::currentIndexChanged, this, [this] {
            Read();
            calc_.FromCuttingSpeed();
            Show();
        });
    }

private:
    static double Number(const QLineEdit* e) {
        // A "," typed is taken as ".".
        return e->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    }
    void Read() {
        calc_.Diameter = Number(d_);
        // A fractional flute count is truncated toward zero.
        calc_.Flutes = static_cast<int>(Number(z_));
        calc_.FeedPerTooth = Number(fz_);
        calc_.CuttingSpeed = Number(v_);
        calc_.Rpm = static_cast<long>(Number(rpm_));
        calc_.Feed = Number(f_);
        calc_.Inch = units_->currentIndex() == 1;
    }
    void Show() {
        // When RPM and F are both zero, as at the start or after clearing them, both are derived
        // from V again.
        if (calc_.Rpm == 0 && calc_.Feed == 0) calc_.FromCuttingSpeed();
        auto set = [](QLineEdit* e, const std::string& t) {
            // The field being typed in keeps its text, so partial input such as "0." and the caret
            // position survive.
            if (!e->hasFocus()) e->setText(Str(t));
        };
        set(d_, ShortNumber(calc_.Diameter));
        set(z_, std::to_string(calc_.Flutes));
        set(fz_, ShortNumber(calc_.FeedPerTooth));
        set(v_, ShortNumber(calc_.CuttingSpeed));
        set(rpm_, std::to_string(calc_.Rpm));
        set(f_, std::to_string(std::lround(calc_.Feed)));
        vLabel_->setText(calc_.Inch ? "Cutting Speed (V) feet/min.:" : "Cutting Speed (V) m/min.:");
        fLabel_->setText(calc_.Inch ? "Feedrate(F) inches/min.:" : "Feedrate(F) mm/min.:");
        result_->setText(Str(calc_.Result()));
    }
    TFeedSpeed calc_;
    QLineEdit *d_, *z_, *fz_, *v_, *rpm_, *f_, *result_;
    QLabel *vLabel_ = nullptr, *fLabel_ = nullptr;
    QComboBox* units_;
};

// The base converter ("Base convert").
class TBaseDialog final : public QDialog {
public:
    explicit TBaseDialog(QWidget* parent) : QDialog(parent) {
        setObjectName("frmBaseConvert");
        setWindowTitle("Base convert");
        auto* form = new QFormLayout(this);
        QLineEdit* fields[3];
        const struct {
            const char* label;
            const char* digits;
            int base;
        } rows[] = {{"Dec", "[0-9]*", 10}, {"Bin", "[01]*", 2}, {"Hex", "[0-9A-Fa-f]*", 16}};
        for (int i = 0; i < 3; ++i) {
            fields[i] = new QLineEdit(this);
            fields[i]->setObjectName(QString("txt") + rows[i].label);
            fields[i]->setValidator(
                new QRegularExpressionValidator(QRegularExpression(rows[i].digits), fields[i]));
            auto* convert = new QPushButton("&Convert", this);
            auto* row = new QHBoxLayout;
            row->addWidget(fields[i]);
            row->addWidget(convert);
            form->addRow(rows[i].label, row);
            // The lambda takes a copy of fields while later entries are still unset, but it reads
            // only entry i, which is already set. It writes all three results through fields_,
            // which is filled after the loop.
            connect(convert, &QPushButton::clicked, this, [fields, i, base = rows[i].base, this] {
                const auto r = ConvertBase(fields[i]->text().toStdString(), base);
                // Empty, invalid or overflowing text leaves all three fields as they are.
                if (!r) return;
                fields_[0]->setText(Str(r->Dec));
                fields_[1]->setText(Str(r->Bin));
                fields_[2]->setText(Str(r->Hex));
            });
        }
        std::copy(std::begin(fields), std::end(fields), fields_);
    }

private:
    QLineEdit* fields_[3] = {};
};

}  // namespace

TfrmGCodeEditor::TfrmGCodeEditor(IDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window), dialogs_(dialogs) {
    setObjectName("frmGCodeEditor");
    setWindowTitle(kCaption);
    setAcceptDrops(true);
    resize(760, 560);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("pgcEditor");
    tabs_->setDocumentMode(true);
    setCentralWidget(tabs_);
    // Switching tabs refreshes the line and column label for the new current view.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { UpdateCaret(); });
    caretLabel_ = new QLabel(this);
    statusLabel_ = new QLabel(this);
    statusBar()->addWidget(caretLabel_);
    statusBar()->addWidget(statusLabel_, 1);
    BuildMenus();
    // The window opens with one untitled tab.
    NewTab();
    SetStatus("ready...");
}

TfrmGCodeEditor::~TfrmGCodeEditor() = default;

void TfrmGCodeEditor::BuildMenus() {
    // Adds an action that calls run when triggered, with the shortcut only when one is given.
    auto add = [this](QMenu* menu, const char* text, std::function<void()> run, QKeySequence keys = {}) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        if (!keys.isEmpty()) a->setShortcut(keys);
        connect(a, &QAction::triggered, this, [run] { run(); });
        return a;
    };
    QMenu* file = menuBar()->addMenu("&File");
    add(
        file, "&New", [this] { NewTab(); }, QKeySequence::New);
    add(
        file, "&Open...",
        [this] {
            // The filter is passed to IDialogs in its pipe-separated form of description and
            // pattern pairs.
            const QString f =
                dialogs_.OpenFileName({},
                                      "All files (*.*)|*.*|GCode files (*.nc;*.gcode;*.ngc;*.tap;*.cnc)|"
                                      "*.nc;*.gcode;*.ngc;*.tap;*.cnc|Text files (*.txt, *.asc, *.ini)|"
                                      "*.txt;*.asc;*.ini|");
            if (!f.isEmpty()) OpenFile(f);
        },
        QKeySequence::Open);
    add(
        file, "Open &Read-Only",
        [this] {
            const QString f = dialogs_.OpenFileName({}, "All files (*.*)|*.*|");
            if (!f.isEmpty()) OpenFile(f, true);
        },
        QKeySequence(Qt::CTRL | Qt::Key_R));
    add(
        file, "&Save", [this] { Save(); }, QKeySequence::Save);
    add(file, "Save &As...", [this] { SaveAs(); });
    add(
        file, "&Close", [this] { CloseTab(); }, QKeySequence(Qt::CTRL | Qt::Key_W));
    add(file, "&Toggle Read-Only", [this] { ToggleReadOnly(); });
    file->addSeparator();
    add(
        file, "&Print", [this] { Print(); }, QKeySequence::Print);
    add(file, "Printer Setup...", [this] { PrinterSetup(); });
    file->addSeparator();
    add(
        file, "E&xit", [this] { close(); }, QKeySequence(Qt::Key_F10));

    QMenu* edit = menuBar()->addMenu("&Edit");
    // The view answers the clipboard keys itself; the menu items act on it too.
    add(edit, "Cu&t", [this] { Current()->Cut(); });
    add(edit, "&Copy", [this] { Current()->Copy(); });
    add(edit, "&Paste", [this] { Current()->Paste(); });
    add(edit, "&Undo", [this] { Current()->Undo(); });
    add(edit, "De&lete", [this] { Current()->DeleteSelection(); });
    add(edit, "Select &all", [this] { Current()->SelectAll(); });
    edit->addSeparator();
    add(
        edit, "&Move to Next Tab", [this] { NextTab(); }, QKeySequence(Qt::Key_F4));
    edit->addSeparator();
    add(edit, "&Font...", [this] { ChooseFont(); });

    QMenu* search = menuBar()->addMenu("&Search");
    add(
        search, "&Search", [this] { Search(); }, QKeySequence::Find);
    add(
        search, "Search &Again", [this] { SearchAgain(); }, QKeySequence(Qt::Key_F3));
    add(
        search, "&Replace", [this] { Replace(); }, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    add(
        search, "&Go to Line", [this] { GoToLine(); }, QKeySequence(Qt::CTRL | Qt::Key_G));
    // The toggle sets CaseSensitive, which FindNext and Replace read.
    QAction* matchCase = search->addAction("Match &case");
    matchCase->setCheckable(true);
    connect(matchCase, &QAction::toggled, this, [this](bool on) { CaseSensitive = on; });

    // Kept in toolsMenu_ so that ToolsMenu() can hand it to other windows.
    QMenu* tools = toolsMenu_ = menuBar()->addMenu("&Tools");
    add(tools, "&Word Count", [this] { WordCount(); });
    add(tools, "&Add Line Numbers", [this] { AddLineNumbers(); });
    add(tools, "Feed and Speed Calculator", [this] { FeedSpeedCalculator(); });
    add(tools, "Base Converter", [this] { BaseConverter(); });
    add(tools, "&Insert Date and Time", [this] { InsertDateTime(); });
    add(tools, "&Keyboard Shortcuts", [this] { ShowShortcuts(); });
}

TGCodeView* TfrmGCodeEditor::AddTab(const QString& caption) {
    auto* view = new TGCodeView(tabs_);
    // A new tab writes in the font of the current one.
    if (TGCodeView* current = Current()) view->setFont(current->font());
    // Caret moves in background tabs are ignored; only the current view updates the label.
    connect(view, &TGCodeView::CaretMoved, this, [this, view] {
        if (view == Current()) UpdateCaret();
    });
    // Each change in the view puts a "*" on its tab.
    connect(view, &TGCodeView::Modified, this, [this, view] { MarkModified(view); });
    // setCurrentIndex fires currentChanged when the index changes, which refreshes the caret label
    // for the new view.
    tabs_->setCurrentIndex(tabs_->addTab(view, caption));
    view->setFocus();
    return view;
}

void TfrmGCodeEditor::ChooseFont() {
    TGCodeView* view = Current();
    if (!view) return;
    QFont font = view->font();
    if (dialogs_.ChooseFont(font)) view->setFont(font);
}

void TfrmGCodeEditor::NewTab() {
    // The number follows the tab count, so names can repeat. With tabs Untitled1 and Untitled2,
    // closing the first and adding a tab gives a second Untitled2.
    AddTab("Untitled" + QString::number(tabs_->count() + 1));
}

TGCodeView* TfrmGCodeEditor::Current() const {
    return qobject_cast<TGCodeView*>(tabs_->currentWidget());
}

int TfrmGCodeEditor::TabCount() const {
    return tabs_->count();
}

QString TfrmGCodeEditor::TabCaption(int i) const {
    return tabs_->tabText(i);
}

QString TfrmGCodeEditor::TabFile(int i) const {
    // Empty for a tab that never had a file.
    return tabs_->widget(i)->property(kFileProperty).toString();
}

int TfrmGCodeEditor::IndexOf(const TGCodeView* view) const {
    // Returns -1 when the view is not among the tabs.
    return tabs_->indexOf(const_cast<TGCodeView*>(view));
}

QString TfrmGCodeEditor::StatusText() const {
    return statusLabel_->text();
}

QString TfrmGCodeEditor::CaretText() const {
    return caretLabel_->text();
}

void TfrmGCodeEditor::SetStatus(const QString& text) {
    statusLabel_->setText(text);
}

void TfrmGCodeEditor::UpdateCaret() {
    if (TGCodeView* v = Current())
        caretLabel_->setText(QString("  ln %1 col %2").arg(v->Caret().Line + 1).arg(v->Caret().Column + 1));
}

void TfrmGCodeEditor::MarkModified(TGCodeView* view) {
    const int i = IndexOf(view);
    if (i < 0) return;
    // The "*" is added only once. Save, CloseTab and closeEvent treat it as the only sign of
    // unsaved changes.
    if (!tabs_->tabText(i).endsWith('*')) tabs_->setTabText(i, tabs_->tabText(i) + "*");
    SetStatus("Modified");
}

bool TfrmGCodeEditor::OpenFile(const QString& file, bool readOnly) {
    // Paths are compared in absolute form, so relative and absolute names of one file match.
    const QString full = QFileInfo(file).absoluteFilePath();
    // A file already open is opened again from the disk, without a question.
    for (int i = tabs_->count() - 1; i >= 0; --i)
        if (TabFile(i) == full) delete tabs_->widget(i);
    // An untitled tab without changes takes the file itself.
    TGCodeView* view = Current();
    // Only a fresh New tab is reused: untitled, unmodified, and holding a single empty line.
    const bool reuse = view && TabFile(tabs_->currentIndex()).isEmpty() && !view->Buffer().Modified() &&
                       view->Buffer().LineCount() == 1 && view->Buffer().Line(0).empty();
    // The file goes into a separate buffer first, so a failed read leaves the reusable tab
    // untouched; tabs showing the same file are already gone by then.
    TLineBuffer loaded;
    try {
        loaded.LoadFile(std::filesystem::path(full.toStdString()));
    } catch (const std::exception& e) {
        dialogs_.Message(IDialogs::Icon::Error, kCaption, QString::fromUtf8(e.what()));
        // The deletions above may have removed the last tab, so a fresh untitled tab keeps the
        // window from being empty.
        if (tabs_->count() == 0) NewTab();
        return false;
    }
    // A reused tab is retitled with the path; a new tab gets the path as its caption. Either way
    // the text has no "*".
    TGCodeView* target = reuse ? view : AddTab(full);
    if (reuse) tabs_->setTabText(tabs_->currentIndex(), full);
    target->Buffer() = std::move(loaded);
    target->setProperty(kFileProperty, full);
    target->SetReadOnly(readOnly);
    target->Reset();
    target->setFocus();
    // Clears any earlier status unless the tab is read-only.
    SetStatus(readOnly ? QStringLiteral("Read-only is ON") : QString());
    return true;
}

bool TfrmGCodeEditor::WriteTab(int index, const QString& file) {
    auto* view = qobject_cast<TGCodeView*>(tabs_->widget(index));
    try {
        // SaveFile may throw; on failure the tab keeps its "*", its path and its caption.
        view->Buffer().SaveFile(std::filesystem::path(file.toStdString()));
    } catch (const std::exception& e) {
        dialogs_.Message(IDialogs::Icon::Error, kCaption, QString::fromUtf8(e.what()));
        return false;
    }
    // Only after a successful write is the buffer marked saved and the tab retitled with the path,
    // which drops the "*".
    view->Buffer().MarkSaved();
    view->Reset();
    const QString full = QFileInfo(file).absoluteFilePath();
    view->setProperty(kFileProperty, full);
    tabs_->setTabText(index, full);
    SetStatus("Wrote " + full);
    return true;
}

bool TfrmGCodeEditor::Save() {
    const int i = tabs_->currentIndex();
    // A tab without a path goes through Save As.
    if (TabFile(i).isEmpty()) return SaveAs();
    if (!tabs_->tabText(i).endsWith('*')) return true;  // nothing changed
    return WriteTab(i, TabFile(i));
}

bool TfrmGCodeEditor::SaveAs() {
    const int i = tabs_->currentIndex();
    // Suggests the tab's current file; an empty answer means the user cancelled.
    const QString file = dialogs_.SaveFileName(TabFile(i), "All files (*.*)|*.*|", QString());
    if (file.isEmpty()) return false;
    return WriteTab(i, file);
}

bool TfrmGCodeEditor::CloseTab() {
    const int i = tabs_->currentIndex();
    if (tabs_->tabText(i).endsWith('*')) {
        // The question names the tab without its "*".
        QString name = tabs_->tabText(i);
        name.chop(1);
        switch (dialogs_.QuestionYesNoCancel(kCaption, QString("Save changes to %1?").arg(name))) {
            case IDialogs::Answer::Cancel:
                return false;
            case IDialogs::Answer::Yes:
                // A Yes whose save fails, or whose Save As is cancelled, keeps the tab open and
                // returns false.
                if (!(TabFile(i).isEmpty() ? SaveAs() : WriteTab(i, TabFile(i)))) return false;
                break;
            case IDialogs::Answer::No:
                break;
        }
    }
    // Deleting the page widget also removes its tab from the tab widget.
    delete tabs_->widget(i);
    // The last tab is never removed: an empty untitled one takes its place.
    if (tabs_->count() == 0) NewTab();
    return true;
}

void TfrmGCodeEditor::closeEvent(QCloseEvent* event) {
    // Tab by tab from the active one; Cancel keeps the window open.
    while (tabs_->count() > 1 || tabs_->tabText(0).endsWith('*')) {
        if (!tabs_->tabText(tabs_->currentIndex()).endsWith('*')) {
            int modified = -1;
            for (int i = 0; i < tabs_->count() && modified < 0; ++i)
                if (tabs_->tabText(i).endsWith('*')) modified = i;
            if (modified < 0) break;
            tabs_->setCurrentIndex(modified);
        }
        if (!CloseTab()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void TfrmGCodeEditor::dragEnterEvent(QDragEnterEvent* event) {
    // Accepts any drag that carries URLs; dropEvent filters further.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmGCodeEditor::dropEvent(QDropEvent* event) {
    const auto urls = event->mimeData()->urls();
    if (urls.isEmpty()) return;
    // Only the first file counts; names of 255 characters or more are ignored.
    const QString file = urls.front().toLocalFile();
    if (file.isEmpty() || file.size() >= 255) return;
    OpenFile(file);
    event->acceptProposedAction();
}

bool TfrmGCodeEditor::FindNext(bool report) {
    TGCodeView* v = Current();
    // With no search text there is nothing to find.
    if (LastSearch.isEmpty()) return false;
    // From the end of the selection (or the caret) to the end of the text.
    const TTextPos from = std::max(v->Caret(), v->Anchor());
    // The buffer holds encoded bytes, so the needle and the start column are converted from
    // characters to bytes. In UTF-8, a caret after "Ä1" is character 2 but byte 3.
    const std::string needle = v->Encode(LastSearch);
    const QString lineText = v->LineText(from.Line);
    const TTextPos fromBytes{
        from.Line,
        static_cast<std::size_t>(v->Encode(lineText.left(static_cast<qsizetype>(from.Column))).size())};
    const auto hit = v->Buffer().Find(needle, fromBytes, CaseSensitive);
    if (!hit) {
        // report is false when called from Replace, which shows its own message.
        if (report)
            dialogs_.Message(IDialogs::Icon::Information, kCaption, "Unable to find \"" + LastSearch + "\"");
        return false;
    }
    const std::string_view hitLine = v->Buffer().Line(hit->Line);
    // The hit column is a byte offset. For a multi-byte encoding it is turned back into a
    // character count by decoding the line up to the hit.
    const auto charsBefore =
        v->Buffer().SingleByte()
            ? hit->Column
            : static_cast<std::size_t>(
                  QString::fromUtf8(hitLine.data(), static_cast<qsizetype>(hit->Column)).size());
    // The selection runs from the hit for LastSearch's length in characters.
    v->Select({hit->Line, charsBefore},
              {hit->Line, charsBefore + static_cast<std::size_t>(LastSearch.size())});
    return true;
}

void TfrmGCodeEditor::Search() {
    QString text = LastSearch;
    // Cancel or an empty answer leaves LastSearch as it was.
    if (!dialogs_.InputText("Find", "Text to find:", text, false) || text.isEmpty()) return;
    LastSearch = text;
    FindNext(true);
}

void TfrmGCodeEditor::SearchAgain() {
    // Without earlier text, it asks for some first.
    if (LastSearch.isEmpty()) return Search();
    FindNext(true);
}

void TfrmGCodeEditor::Replace() {
    QString find = LastSearch, with = LastReplace;
    // Cancelling either prompt changes nothing, not even the remembered texts.
    if (!dialogs_.InputText("Replace", "Text to find:", find, false) || find.isEmpty()) return;
    if (!dialogs_.InputText("Replace", "Replace with:", with, false)) return;
    LastSearch = find;
    LastReplace = with;
    TGCodeView* v = Current();
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Only a selection that already equals the search text under the case setting is replaced,
    // such as the hit FindNext left selected. Then the next match is selected, so each Replace
    // handles one match.
    if (v->HasSelection() && v->SelectedText().compare(find, cs) == 0) v->InsertText(with);
    if (!FindNext(false))
        dialogs_.Message(IDialogs::Icon::Information, kCaption, "\"" + find + "\" not found");
}

void TfrmGCodeEditor::GoToLine() {
    QString text;
    if (!dialogs_.InputText("Go to Line", "Go to line number:", text, true)) return;
    bool ok = false;
    // Non-numbers and 0 are ignored; the one-based input becomes the view's zero-based line.
    const qulonglong line = text.toULongLong(&ok);
    if (!ok || line == 0) return;
    Current()->GoToLine(static_cast<std::size_t>(line - 1));
}

void TfrmGCodeEditor::WordCount() {
    TGCodeView* v = Current();
    QString text;
    // With a selection, only its encoded text is counted, through the buffer's static word
    // counter; otherwise the whole buffer's lines and words are counted.
    if (v->HasSelection()) {
        text = "Words in selected text: " +
               QString::number(TLineBuffer::CountWords(v->Encode(v->SelectedText())));
    } else {
        text =
            QString("Lines: %1, words: %2.").arg(v->Buffer().TextLineCount()).arg(v->Buffer().CountWords());
    }
    dialogs_.Message(IDialogs::Icon::Information, kCaption, text);
}

void TfrmGCodeEditor::AddLineNumbers() {
    TGCodeView* v = Current();
    // Read-only tabs are left alone. The buffer is changed directly, then the view is reset and
    // the tab is marked modified here.
    if (v->ReadOnly()) return;
    v->Buffer().AddLineNumbers();
    v->Reset();
    MarkModified(v);
}

void TfrmGCodeEditor::FeedSpeedCalculator() {
    // The dialog is modal and keeps its values only while it is open.
    TFeedSpeedDialog dlg(this);
    dlg.exec();
}

void TfrmGCodeEditor::BaseConverter() {
    TBaseDialog dlg(this);
    dlg.exec();
}

void TfrmGCodeEditor::InsertDateTime() {
    // The current date and time go in through InsertText, in the system locale's short format.
    Current()->InsertText(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

void TfrmGCodeEditor::ToggleReadOnly() {
    TGCodeView* v = Current();
    v->SetReadOnly(!v->ReadOnly());
    SetStatus(v->ReadOnly() ? "Read-only is ON" : "Read-only is OFF");
}

void TfrmGCodeEditor::NextTab() {
    // Wraps from the last tab back to the first.
    tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % tabs_->count());
}

void TfrmGCodeEditor::ShowShortcuts() {
    QString text;
    // Lists every action in the window that has a shortcut, with "&" markers removed, one per line
    // as name, tab, key.
    for (QAction* a : findChildren<QAction*>())
        if (!a->shortcut().isEmpty())
            text += a->text().remove('&') + "\t" + a->shortcut().toString(QKeySequence::NativeText) + "\n";
    QDialog dlg(this);
    dlg.setWindowTitle("Keyboard Shortcuts");
    auto* layout = new QVBoxLayout(&dlg);
    auto* list = new QPlainTextEdit(text, &dlg);
    list->setReadOnly(true);
    layout->addWidget(list);
    dlg.resize(360, 300);
    dlg.exec();
}

static QPrinter& PrinterOf(std::unique_ptr<QPrinter>& printer) {
    // The printer is created on first use in high resolution and kept in printer_, so settings
    // from Printer Setup carry over to Print.
    if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

void TfrmGCodeEditor::PrinterSetup() {
    QPageSetupDialog dlg(&PrinterOf(printer_), this);
    dlg.exec();
}

void TfrmGCodeEditor::Print() {
    QPrinter& printer = PrinterOf(printer_);
    // The tab caption names the print job.
    printer.setDocName(TabCaption(tabs_->currentIndex()));
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted) PrintTo(printer);
}

void TfrmGCodeEditor::PrintTo(QPrinter& printer) const {
    const TGCodeView* view = Current();
    QPainter p;
    if (!p.begin(&printer)) {
        dialogs_.Message(IDialogs::Icon::Error, kCaption, "The printer could not be started.");
        return;
    }
    QFont font = view->font();
    p.setFont(font);
    const QFontMetrics fm(font, &printer);
    // Paint area in device pixels at the printer's resolution; all positions below are relative to
    // it.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int h = fm.height();
    const int header = 2 * h, footer = 2 * h;
    // Two line heights are reserved for the header and two for the footer, and at least one text
    // line fits on a page. Example: a 6000-pixel page with 100-pixel lines holds (6000 − 200 −
    // 200) / 100 = 56 lines.
    const int perPage = std::max(1, (page.height() - header - footer) / h);
    QString file = TabFile(tabs_->currentIndex());
    if (file.isEmpty()) file = TabCaption(tabs_->currentIndex());
    const std::size_t lines = view->Buffer().TextLineCount();
    int pageNumber = 1;
    // An empty buffer still prints one page, with its header and footer.
    for (std::size_t first = 0; first < std::max<std::size_t>(lines, 1);
         first += static_cast<std::size_t>(perPage)) {
        // Each page after the first starts with newPage; if that fails, printing stops.
        if (first > 0 && !printer.newPage()) break;
        auto place = [&](TPrintPlace where, const QString& text, Qt::Alignment align) {
            if (where == TPrintPlace::None) return;
            // The header takes the top line height of the page and the footer the bottom one.
            const int y = where == TPrintPlace::Header ? 0 : page.height() - h;
            p.drawText(QRect(0, y, page.width(), h), static_cast<int>(align), text);
        };
        // The page number is right-aligned and the file name left-aligned, so both can share the
        // same line.
        place(PageNumberPlace, "Page: " + QString::number(pageNumber), Qt::AlignRight);
        place(FileNamePlace, file, Qt::AlignLeft);
        for (std::size_t i = first; i < std::min(lines, first + static_cast<std::size_t>(perPage)); ++i)
            p.drawText(0, header + static_cast<int>(i - first) * h + fm.ascent(), view->LineText(i));
        ++pageNumber;
    }
    p.end();
}

}  // namespace vornik
