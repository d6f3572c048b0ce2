/*
 * Paints only the lines inside the viewport, reading each one straight from the TLineBuffer it
 * owns and colouring G-code words as they are drawn, and turns keys and the mouse into caret moves
 * and buffer edits. The view works in QString character columns while the buffer works in bytes,
 * so every edit goes through ToBuffer, FromBuffer and Encode. The vertical scroll bar counts whole
 * lines; the horizontal one counts pixels and follows widestSeen_, the widest line painted so far.
 * Each edit ends in AfterEdit, which clamps the caret, refreshes the scroll ranges, scrolls to the
 * caret and emits the signals.
 */
#include "app/gcode_editor/gcode_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace vornik {

namespace {

constexpr int kMargin = 4;    // pixels left of the text
constexpr int kTabWidth = 4;  // columns a tab character takes on screen

// A tab advances to the next multiple of kTabWidth counted from the start of s, so "G1\tX" becomes
// "G1  X" with two blanks, while a tab at column 4 takes a full four; text without tabs is
// returned as it is.
QString ExpandTabs(const QString& s) {
    if (!s.contains(QLatin1Char('\t'))) return s;
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        if (c == QLatin1Char('\t'))
            out += QString(kTabWidth - out.size() % kTabWidth, QLatin1Char(' '));
        else
            out += c;
    }
    return out;
}

// The colour of a G-code word by its letter.
QColor WordColour(QChar letter) {
    // Case is folded, so "g1" is coloured like "G1".
    switch (letter.toUpper().toLatin1()) {
        case 'G':
            return QColor(0, 0, 200);
        case 'M':
            return QColor(140, 0, 140);
        case 'F':
        case 'S':
            return QColor(170, 90, 0);
        case 'N':
            return QColor(128, 128, 128);
        case 'T':
        case 'P':
        case 'Q':
        case 'L':
        case 'H':
        case 'D':
        case 'O':
            return QColor(0, 120, 120);
        default:
            return QColor(0, 110, 0);  // axes and arc words
    }
}

// One coloured stretch of a line: From and To are QString indices, and To is exclusive.
struct TRun {
    int From, To;
    QColor Colour;
    bool Italic = false;
};

// Comments in brackets or after ';', words (a letter and its number), the rest plain.
std::vector<TRun> Colourise(const QString& s) {
    // The runs cover the line end to end without gaps, so painting every run draws the whole text
    // once.
    std::vector<TRun> runs;
    const int n = static_cast<int>(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('(')) {
            // A bracket comment runs through its ')' inclusive; an unclosed '(' colours the rest
            // of the line.
            int j = s.indexOf(QLatin1Char(')'), i);
            j = j < 0 ? n : j + 1;
            runs.push_back({i, j, QColor(120, 120, 120), true});
            i = j;
        } else if (c == QLatin1Char(';')) {
            runs.push_back({i, n, QColor(120, 120, 120), true});
            i = n;
        } else if (c.isLetter() && c.unicode() < 128) {
            // A word takes the digits, signs, points and blanks after its letter, then gives back
            // trailing blanks: in "G1 X10.5" the G run stops before the blank and "X10.5" follows
            // as its own run, while "G 1" stays one run.
            int j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.') || s[j] == QLatin1Char('-') ||
                             s[j] == QLatin1Char('+') || s[j] == QLatin1Char(' ')))
                ++j;
            while (j > i + 1 && s[j - 1] == QLatin1Char(' ')) --j;
            // A letter with no number after it is drawn black.
            runs.push_back({i, j, j > i + 1 ? WordColour(c) : QColor(Qt::black)});
            i = j;
        } else {
            // Everything else, including non-ASCII letters, runs plain up to the next ASCII
            // letter, '(' or ';'.
            int j = i + 1;
            while (j < n && !(s[j].isLetter() && s[j].unicode() < 128) && s[j] != QLatin1Char('(') &&
                   s[j] != QLatin1Char(';'))
                ++j;
            runs.push_back({i, j, QColor(Qt::black)});
            i = j;
        }
    }
    return runs;
}

}  // namespace

TGCodeView::TGCodeView(QWidget* parent) : QAbstractScrollArea(parent) {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    setFont(font);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Reset comes last, so the caret, scroll positions and ranges match the buffer from the start.
    Reset();
}

// Taking wasModified_ from the buffer means Modified is emitted only for the first change after
// this call; widestSeen_ restarts at 0 because the old width belonged to another text.
void TGCodeView::Reset() {
    caret_ = anchor_ = {};
    widestSeen_ = 0;
    wasModified_ = buffer_.Modified();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
    emit CaretMoved();
}

// Latin-1 for a buffer that is not valid UTF-8 keeps one character per byte, so byte and character
// columns coincide and ToBuffer and FromBuffer return positions unchanged.
QString TGCodeView::LineText(std::size_t line) const {
    const std::string_view bytes = buffer_.Line(line);
    const auto size = static_cast<qsizetype>(bytes.size());
    return buffer_.SingleByte() ? QString::fromLatin1(bytes.data(), size)
                                : QString::fromUtf8(bytes.data(), size);
}

std::string TGCodeView::Encode(const QString& text) const {
    const QByteArray b = buffer_.SingleByte() ? text.toLatin1() : text.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Re-encodes the part of the line before the column: in "Ä1", column 1 becomes byte 2, because Ä
// takes two bytes in UTF-8. Columns are UTF-16 units, as QString counts them.
TTextPos TGCodeView::ToBuffer(TTextPos pos) const {
    if (buffer_.SingleByte()) return pos;
    const QString line = LineText(pos.Line);
    return {pos.Line,
            static_cast<std::size_t>(line.left(static_cast<qsizetype>(pos.Column)).toUtf8().size())};
}

// The reverse: decodes the first Column bytes and counts the QString units they make.
TTextPos TGCodeView::FromBuffer(TTextPos pos) const {
    if (buffer_.SingleByte()) return pos;
    const std::string_view bytes = buffer_.Line(pos.Line).substr(0, pos.Column);
    return {pos.Line, static_cast<std::size_t>(
                          QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).size())};
}

int TGCodeView::LineHeight() const {
    return fontMetrics().height();
}

// At least one, so paging and the scroll ranges still work on a viewport shorter than one line;
// 300 px over 15 px lines gives 20.
int TGCodeView::VisibleLines() const {
    return std::max(1, viewport()->height() / LineHeight());
}

// The vertical bar's value is a line number, not pixels.
std::size_t TGCodeView::FirstVisibleLine() const {
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

// X in viewport pixels: tabs are expanded so the width matches what paintEvent draws, and the
// horizontal scroll offset is subtracted.
int TGCodeView::XOf(const QString& line, std::size_t column) const {
    return kMargin + fontMetrics().horizontalAdvance(ExpandTabs(line.left(static_cast<qsizetype>(column)))) -
           horizontalScrollBar()->value();
}

// A y above the viewport counts as the first visible line and one below the text as the last line;
// the buffer always holds at least one line, so LineCount() - 1 cannot wrap.
TTextPos TGCodeView::PosAt(QPoint p) const {
    const std::size_t line =
        std::min(buffer_.LineCount() - 1,
                 FirstVisibleLine() + static_cast<std::size_t>(std::max(0, p.y()) / LineHeight()));
    const QString text = LineText(line);
    std::size_t best = 0;
    // Keeps the last column whose x lies no more than half a character right of the click, which
    // is the nearest boundary: with 8 px characters and boundaries at 28 and 36, a click at 31
    // gives the column at 28 and a click at 33 the column at 36.
    for (std::size_t c = 0; c <= static_cast<std::size_t>(text.size()); ++c) {
        if (XOf(text, c) - p.x() > fontMetrics().averageCharWidth() / 2) break;
        best = c;
    }
    return {line, best};
}

void TGCodeView::UpdateScrollBars() {
    // Capped so the count fits the scroll bar's int; the maximum leaves the last page full, so 100
    // lines with 20 visible scroll from 0 to 80.
    const int lines = static_cast<int>(std::min<std::size_t>(buffer_.LineCount(), 2'000'000'000));
    verticalScrollBar()->setRange(0, std::max(0, lines - VisibleLines()));
    verticalScrollBar()->setPageStep(VisibleLines());
    // The horizontal range is in pixels, from the widest line painted so far plus some room past
    // its end; it only grows as wider lines come into view.
    horizontalScrollBar()->setRange(0, std::max(0, widestSeen_ + 4 * kMargin - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void TGCodeView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateScrollBars();
        viewport()->update();
    }
}

void TGCodeView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// paintEvent computes every position from the scroll bar values, so a scroll needs a full repaint
// instead of moved pixels.
void TGCodeView::scrollContentsBy(int, int) {
    viewport()->update();
}

void TGCodeView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int h = LineHeight();
    const int ascent = fontMetrics().ascent();
    const std::size_t first = FirstVisibleLine();
    // One line more than fits, so a partly shown last line is drawn too; LineCount caps it at the
    // end of the text.
    const std::size_t last =
        std::min(buffer_.LineCount(), first + static_cast<std::size_t>(VisibleLines()) + 1);
    // TTextPos orders by line, then column, so selFrom is the earlier end whichever way the
    // selection was made.
    const TTextPos selFrom = std::min(caret_, anchor_), selTo = std::max(caret_, anchor_);
    QFont italic = font();
    italic.setItalic(true);
    int widest = widestSeen_;
    for (std::size_t i = first; i < last; ++i) {
        const int y = static_cast<int>(i - first) * h;
        const QString text = LineText(i);
        if (HasSelection() && i >= selFrom.Line && i <= selTo.Line) {
            const int x1 = i == selFrom.Line ? XOf(text, selFrom.Column) : XOf(text, 0);
            // A line whose end lies inside the selection is highlighted 6 px past its text, to
            // show that the line break is selected.
            const int x2 = i == selTo.Line ? XOf(text, selTo.Column)
                                           : XOf(text, static_cast<std::size_t>(text.size())) + 6;
            p.fillRect(QRect(x1, y, std::max(1, x2 - x1), h), QColor(173, 214, 255));
        }
        for (const TRun& run : Colourise(text)) {
            p.setPen(run.Colour);
            p.setFont(run.Italic ? italic : font());
            p.drawText(XOf(text, static_cast<std::size_t>(run.From)), y + ascent,
                       ExpandTabs(text.mid(run.From, run.To - run.From)));
        }
        // The scroll offset is added back so the width is in content pixels, independent of where
        // the view is scrolled.
        widest = std::max(widest,
                          XOf(text, static_cast<std::size_t>(text.size())) + horizontalScrollBar()->value());
        // The caret is a 2 px bar, drawn only while the widget has focus.
        if (i == caret_.Line && hasFocus()) p.fillRect(QRect(XOf(text, caret_.Column), y, 2, h), Qt::black);
    }
    // The scroll range only grows here, once a wider line has been painted.
    if (widest > widestSeen_) {
        widestSeen_ = widest;
        UpdateScrollBars();
    }
}

// Both ends are clamped because edits and line moves can leave either one past the end of a
// shorter text or line; columns count characters of the shown line.
void TGCodeView::ClampCaret() {
    auto clamp = [this](TTextPos& pos) {
        pos.Line = std::min(pos.Line, buffer_.LineCount() - 1);
        pos.Column = std::min(pos.Column, static_cast<std::size_t>(LineText(pos.Line).size()));
    };
    clamp(caret_);
    clamp(anchor_);
}

// With keepAnchor the anchor stays where it was, which extends the selection (Shift with keys or
// mouse); otherwise both ends meet and the selection is gone.
void TGCodeView::SetCaret(TTextPos pos, bool keepAnchor) {
    caret_ = pos;
    if (!keepAnchor) anchor_ = pos;
    ClampCaret();
    EnsureCaretVisible();
    viewport()->update();
    emit CaretMoved();
}

// anchor_ takes from and caret_ takes to, so the caret and the scrolling go to `to`.
void TGCodeView::Select(TTextPos from, TTextPos to) {
    anchor_ = from;
    caret_ = to;
    ClampCaret();
    EnsureCaretVisible();
    viewport()->update();
    emit CaretMoved();
}

void TGCodeView::SelectAll() {
    const std::size_t last = buffer_.LineCount() - 1;
    Select({0, 0}, {last, static_cast<std::size_t>(LineText(last).size())});
}

// Both ends become byte positions; Text accepts them in either order and joins lines with "\n"
// whatever the file's line ends are.
QString TGCodeView::SelectedText() const {
    const std::string bytes = buffer_.Text(ToBuffer(anchor_), ToBuffer(caret_));
    const auto size = static_cast<qsizetype>(bytes.size());
    return buffer_.SingleByte() ? QString::fromLatin1(bytes.data(), size)
                                : QString::fromUtf8(bytes.data(), size);
}

void TGCodeView::EnsureCaretVisible() {
    const auto first = FirstVisibleLine();
    const auto visible = static_cast<std::size_t>(VisibleLines());
    if (caret_.Line < first)
        verticalScrollBar()->setValue(static_cast<int>(caret_.Line));
    else if (caret_.Line >= first + visible)
        verticalScrollBar()->setValue(static_cast<int>(caret_.Line + 1 - visible));
    const int x = XOf(LineText(caret_.Line), caret_.Column);
    // Too far left: the view scrolls left by the shortfall.
    if (x < kMargin)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - kMargin);
    else if (x > viewport()->width() - 2 * kMargin) {
        // The range is widened first because setValue is clamped to the range; the new value puts
        // the caret 8 * kMargin (32 px) left of the right edge.
        widestSeen_ = std::max(widestSeen_, x + horizontalScrollBar()->value());
        UpdateScrollBars();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - viewport()->width() +
                                        8 * kMargin);
    }
}

// SetCaret alone would only bring a line below the view to the bottom row.
void TGCodeView::GoToLine(std::size_t line) {
    SetCaret({std::min(line, buffer_.LineCount() - 1), 0});
    // The line comes to the top of the view, as far as the text allows.
    verticalScrollBar()->setValue(static_cast<int>(caret_.Line));
}

// Clamping comes first because the edit may have shortened or removed the caret's lines, and the
// scroll range must be up to date before EnsureCaretVisible sets a value in it.
void TGCodeView::AfterEdit() {
    ClampCaret();
    UpdateScrollBars();
    EnsureCaretVisible();
    viewport()->update();
    // Modified is emitted once; it comes again only after Reset reads the buffer's flag anew.
    if (!wasModified_ && buffer_.Modified()) {
        wasModified_ = true;
        emit Modified();
    }
    emit CaretMoved();
}

void TGCodeView::DeleteSelection() {
    if (readOnly_ || !HasSelection()) return;
    // Erase takes either order; the caret lands on the earlier end.
    const TTextPos from = std::min(caret_, anchor_);
    buffer_.Erase(ToBuffer(anchor_), ToBuffer(caret_));
    caret_ = anchor_ = from;
    AfterEdit();
}

void TGCodeView::InsertText(const QString& text) {
    if (readOnly_) return;
    // One group, so undo takes back the replaced selection and the typed text together.
    buffer_.BeginGroup();
    if (HasSelection()) {
        const TTextPos from = std::min(caret_, anchor_);
        buffer_.Erase(ToBuffer(anchor_), ToBuffer(caret_));
        caret_ = anchor_ = from;
    }
    QString normal = text;
    // CRLF pairs become "\n"; lines that Insert creates get the buffer's Eol.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const TTextPos end = buffer_.Insert(ToBuffer(caret_), Encode(normal));
    buffer_.EndGroup();
    // Insert returns a byte position, which is turned back into characters.
    caret_ = anchor_ = FromBuffer(end);
    AfterEdit();
}

void TGCodeView::NewLine() {
    const QString line = LineText(caret_.Line);
    // Copies the leading blanks and tabs of the text before the earlier selection end: at column 4
    // of "  G1 X0" the new line starts with two blanks.
    const QString before = line.left(static_cast<qsizetype>(std::min(caret_, anchor_).Column));
    qsizetype n = 0;
    while (n < before.size() && (before[n] == QLatin1Char(' ') || before[n] == QLatin1Char('\t'))) ++n;
    InsertText(QLatin1Char('\n') + before.left(n));
}

void TGCodeView::Copy() const {
    if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void TGCodeView::Cut() {
    // Read-only refuses the copy as well as the deletion.
    if (readOnly_) return;
    Copy();
    DeleteSelection();
}

void TGCodeView::Paste() {
    // InsertText refuses while read-only and replaces any selection.
    InsertText(QApplication::clipboard()->text());
}

void TGCodeView::Undo() {
    if (readOnly_) return;
    // The caret goes to the start of the line of the oldest step undone; nothing moves when there
    // is no step.
    if (auto where = buffer_.Undo()) {
        caret_ = anchor_ = FromBuffer({where->Line, 0});
        AfterEdit();
    }
}

void TGCodeView::keyPressEvent(QKeyEvent* e) {
    // The standard shortcuts are checked before the key switch, so they win over the plain keys.
    if (e == QKeySequence::Copy) return Copy();
    if (e == QKeySequence::Cut) return Cut();
    if (e == QKeySequence::Paste) return Paste();
    if (e == QKeySequence::Undo) return Undo();
    if (e == QKeySequence::SelectAll) return SelectAll();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    TTextPos c = caret_;
    const std::size_t lineLength = static_cast<std::size_t>(LineText(c.Line).size());
    const std::size_t page = static_cast<std::size_t>(VisibleLines());
    switch (e->key()) {
        case Qt::Key_Left:
            // At column 0 the caret wraps to the end of the previous line; Right likewise wraps to
            // the start of the next line.
            if (c.Column > 0)
                --c.Column;
            else if (c.Line > 0)
                c = {c.Line - 1, static_cast<std::size_t>(LineText(c.Line - 1).size())};
            return SetCaret(c, shift);
        case Qt::Key_Right:
            if (c.Column < lineLength)
                ++c.Column;
            else if (c.Line + 1 < buffer_.LineCount())
                c = {c.Line + 1, 0};
            return SetCaret(c, shift);
        case Qt::Key_Up:
            // Up and Down keep the column number; SetCaret clamps it to a shorter line, so it is
            // not remembered past that line.
            if (c.Line > 0) --c.Line;
            return SetCaret(c, shift);
        case Qt::Key_Down:
            if (c.Line + 1 < buffer_.LineCount()) ++c.Line;
            return SetCaret(c, shift);
        case Qt::Key_PageUp:
            c.Line = c.Line > page ? c.Line - page : 0;
            return SetCaret(c, shift);
        case Qt::Key_PageDown:
            // May pass the last line; ClampCaret in SetCaret brings it back.
            c.Line += page;
            return SetCaret(c, shift);
        case Qt::Key_Home:
            if (ctrl)
                c = {0, 0};
            else
                c.Column = 0;
            return SetCaret(c, shift);
        case Qt::Key_End:
            // Ctrl+End goes to the end of the last line, End alone to the end of the caret's line.
            if (ctrl) c.Line = buffer_.LineCount() - 1;
            c.Column = static_cast<std::size_t>(LineText(c.Line).size());
            return SetCaret(c, shift);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return NewLine();
        case Qt::Key_Backspace:
            if (readOnly_) return;
            // Without a selection, the anchor is placed one character back (or at the end of the
            // previous line), making a one-character selection for DeleteSelection; at the very
            // start of the text the anchor stays on the caret and nothing is deleted.
            if (!HasSelection()) {
                if (c.Column > 0)
                    anchor_ = {c.Line, c.Column - 1};
                else if (c.Line > 0)
                    anchor_ = {c.Line - 1, static_cast<std::size_t>(LineText(c.Line - 1).size())};
            }
            return DeleteSelection();
        case Qt::Key_Delete:
            if (readOnly_) return;
            // The same forward: one character ahead or the start of the next line; at the end of
            // the text nothing is deleted.
            if (!HasSelection()) {
                if (c.Column < lineLength)
                    anchor_ = {c.Line, c.Column + 1};
                else if (c.Line + 1 < buffer_.LineCount())
                    anchor_ = {c.Line + 1, 0};
            }
            return DeleteSelection();
        default:
            break;
    }
    const QString text = e->text();
    // Only printable text or a tab without Ctrl is typed; other keys go to the scroll area.
    if (!text.isEmpty() && !ctrl && (text[0].isPrint() || text[0] == QLatin1Char('\t')))
        return InsertText(text);
    QAbstractScrollArea::keyPressEvent(e);
}

void TGCodeView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    // Shift+click extends the selection from the existing anchor.
    SetCaret(PosAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
}

void TGCodeView::mouseMoveEvent(QMouseEvent* e) {
    // Dragging keeps the anchor set by the press and moves only the caret.
    if (e->buttons() & Qt::LeftButton) SetCaret(PosAt(e->position().toPoint()), true);
}

}  // namespace vornik
