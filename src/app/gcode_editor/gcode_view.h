#pragma once
// TGCodeView: the text widget of one editor tab. It paints only the lines on
// screen straight from the tab's line buffer, so a program of millions of
// lines opens at once and scrolls, jumps and searches without delay; G-code
// words are coloured as they are painted (no pass over the whole text).
// No word wrap, a fixed-pitch font, caret and selection by keys and mouse,
// the clipboard, undo, and auto indent on Enter.
#include <QAbstractScrollArea>
#include <QString>
#include <functional>

#include "app/gcode_editor/line_buffer.h"

namespace vornik {

class TGCodeView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TGCodeView(QWidget* parent = nullptr);

    TLineBuffer& Buffer() { return buffer_; }
    const TLineBuffer& Buffer() const { return buffer_; }
    // After the buffer was loaded or changed behind the view's back.
    void Reset();

    // Positions are in characters of the shown text (QString units).
    TTextPos Caret() const { return caret_; }
    TTextPos Anchor() const { return anchor_; }
    void SetCaret(TTextPos pos, bool keepAnchor = false);
    bool HasSelection() const { return caret_ != anchor_; }
    QString SelectedText() const;
    void Select(TTextPos from, TTextPos to);
    void SelectAll();

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }

    // Editing commands (refused while read-only).
    void InsertText(const QString& text);
    void DeleteSelection();
    void Cut();
    void Copy() const;
    void Paste();
    void Undo();
    // Enter: a new line starting with the current line's indent up to the caret.
    void NewLine();

    // The line as shown, and back.
    QString LineText(std::size_t line) const;
    std::string Encode(const QString& text) const;

    // Moves the caret to the start of `line` (from 0) and shows it.
    void GoToLine(std::size_t line);
    void EnsureCaretVisible();
    std::size_t FirstVisibleLine() const;

signals:
    void CaretMoved();
    // The first change since the buffer was loaded or saved.
    void Modified();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A new font changes the line height: the scroll ranges follow.
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is text

private:
    int LineHeight() const;
    int VisibleLines() const;
    int XOf(const QString& line, std::size_t column) const;
    TTextPos PosAt(QPoint p) const;
    void UpdateScrollBars();
    // Buffer positions are bytes; the view's are characters.
    TTextPos ToBuffer(TTextPos pos) const;
    TTextPos FromBuffer(TTextPos pos) const;
    void AfterEdit();
    void ClampCaret();

    TLineBuffer buffer_;
    TTextPos caret_, anchor_;
    bool readOnly_ = false;
    bool wasModified_ = false;
    int widestSeen_ = 0;  // pixels of the widest line painted so far
};

}  // namespace vornik
