#pragma once
// Answers the main window's dialogs in tests and records what was shown.
#include <QFont>
#include <optional>
#include <QStringList>
#include <deque>

#include "app/dialogs.h"

namespace vornik::test {

class FakeDialogs final : public IDialogs {
public:
    QStringList Shown;          // "caption|text" of every message and question
    std::deque<bool> Answers;   // Yes/No answers in order; Yes when empty
    std::deque<QString> Files;  // file dialog answers in order; cancelled when empty
    bool UncheckDiscardOperations = false;
    std::deque<Answer> Answers3;  // Yes/No/Cancel answers in order; Yes when empty
    std::deque<QString> Inputs;   // text answers in order; cancelled when empty

    void Message(Icon, const QString& caption, const QString& text) override {
        Shown << caption + "|" + text;
    }
    bool Question(const QString& caption, const QString& text) override {
        Shown << caption + "|" + text;
        return Next();
    }
    bool QuestionWithCheck(const QString& caption, const QString& text, const QString&,
                           bool& checked) override {
        Shown << caption + "|" + text;
        if (UncheckDiscardOperations) checked = false;
        return Next();
    }
    int FileDialogs = 0;  // open and save dialogs shown
    QString OpenFileName(const QString&, const QString&) override {
        ++FileDialogs;
        return NextFile();
    }
    QString SaveFileName(const QString&, const QString&, const QString&) override {
        ++FileDialogs;
        return NextFile();
    }
    bool ColorCancelled = false;  // the colour dialog is cancelled instead of answering fuchsia
    // The font tests choose, or a cancel when unset.
    std::optional<QFont> FontAnswer;
    bool ChooseFont(QFont& font) override {
        if (!FontAnswer) return false;
        font = *FontAnswer;
        return true;
    }

    bool ChooseColor(std::uint32_t& bgr) override {
        if (ColorCancelled) return false;
        bgr = 0x00FF00FF;
        return true;
    }

    Answer QuestionYesNoCancel(const QString& caption, const QString& text) override {
        Shown << caption + "|" + text;
        if (Answers3.empty()) return Answer::Yes;
        Answer a = Answers3.front();
        Answers3.pop_front();
        return a;
    }
    bool InputText(const QString&, const QString&, QString& value, bool) override {
        if (Inputs.empty()) return false;
        value = Inputs.front();
        Inputs.pop_front();
        return true;
    }

private:
    bool Next() {
        if (Answers.empty()) return true;
        bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    QString NextFile() {
        if (Files.empty()) return {};
        QString f = Files.front();
        Files.pop_front();
        return f;
    }
};

}  // namespace vornik::test
