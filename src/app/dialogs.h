#pragma once
// Every message box and file dialog of the main window and the command
// panel goes through this interface, so GUI tests can answer them.
#include <QString>
#include <cstdint>

class QFont;
class QWidget;

namespace vornik {

class IDialogs {
public:
    enum class Icon { Information, Warning, Error };
    virtual ~IDialogs() = default;
    virtual void Message(Icon icon, const QString& caption, const QString& text) = 0;
    // A warning with Yes and No; true for Yes.
    virtual bool Question(const QString& caption, const QString& text) = 0;
    // A warning with Yes and No and a tick box under the text; `checked` is in
    // and out. True for Yes.
    virtual bool QuestionWithCheck(const QString& caption, const QString& text, const QString& check,
                                   bool& checked) = 0;
    // The chosen file, or empty when cancelled. Filters are in the
    // "Description|patterns|..." form of the program's texts.
    virtual QString OpenFileName(const QString& folder, const QString& filter) = 0;
    // With the overwrite prompt; a name without extension gets `defaultExt`.
    virtual QString SaveFileName(const QString& name, const QString& filter, const QString& defaultExt) = 0;
    // A colour (0x00BBGGRR); false when cancelled.
    virtual bool ChooseColor(std::uint32_t& bgr) = 0;
    enum class Answer { Yes, No, Cancel };
    // A question with Yes, No and Cancel.
    virtual Answer QuestionYesNoCancel(const QString& caption, const QString& text) = 0;
    // One line of text, `value` in and out; false when cancelled. With
    // `digitsOnly` only digits can be typed and OK waits for one.
    virtual bool InputText(const QString& caption, const QString& label, QString& value, bool digitsOnly) = 0;
    // A font, `font` in and out; false when cancelled.
    virtual bool ChooseFont(QFont& font) = 0;
    // The same among the fonts that have outlines (text turned into geometry).
    virtual bool ChooseScalableFont(QFont& font) { return ChooseFont(font); }
};

// "Tarvel files (*.tvd)|*.TVD|Dxf files (*.dxf)|*.DXF|" -> "Tarvel files (*.tvd);;Dxf files (*.dxf)", with
// the patterns matched without regard to case.
QString QtFilterFromPipes(const QString& pipes);

// The real dialogs, parented to `parent`.
class TQtDialogs final : public IDialogs {
public:
    explicit TQtDialogs(QWidget* parent) : parent_(parent) {}
    void Message(Icon icon, const QString& caption, const QString& text) override;
    bool Question(const QString& caption, const QString& text) override;
    bool QuestionWithCheck(const QString& caption, const QString& text, const QString& check,
                           bool& checked) override;
    QString OpenFileName(const QString& folder, const QString& filter) override;
    QString SaveFileName(const QString& name, const QString& filter, const QString& defaultExt) override;
    bool ChooseColor(std::uint32_t& bgr) override;
    Answer QuestionYesNoCancel(const QString& caption, const QString& text) override;
    bool InputText(const QString& caption, const QString& label, QString& value, bool digitsOnly) override;
    bool ChooseFont(QFont& font) override;
    bool ChooseScalableFont(QFont& font) override;

private:
    QWidget* parent_;
};

}  // namespace vornik
