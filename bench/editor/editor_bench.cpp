// The G-code editor with programs of 100 thousand, 1 million and 10 million
// lines: time from asking for the file to the first painted screen, the
// memory that costs against the file's size, going to the last line and
// searching for a word near the end. Runs on the offscreen platform (the
// editor needs no OpenGL). Goals: 1 M lines painted within 1 s with memory
// under 4x the file, 10 M lines within 3 s, go to line within 100 ms.
// Usage: bench_editor [FOLDER]   (the programs are made there once)
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/dialogs.h"
#include "app/gcode_editor/gcode_editor.h"
#include "app/gcode_editor/gcode_view.h"

using namespace vornik;

namespace {

long RssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// A raster-engraving-like program: short G1 lines with power words.
std::filesystem::path MakeProgram(const std::filesystem::path& folder, long lines) {
    const auto file = folder / ("program_" + std::to_string(lines) + ".nc");
    if (std::filesystem::exists(file)) return file;
    std::ofstream out(file);
    std::string buf;
    for (long i = 0; i < lines; ++i) {
        buf += "G1 X" + std::to_string(i % 5000) + "." + std::to_string(i % 10) + " S" +
               std::to_string(i % 1000) + "\n";
        if (buf.size() > (1 << 20)) {
            out << buf;
            buf.clear();
        }
    }
    out << "(the end) M5\n" << buf;
    return file;
}

class TNoDialogs final : public IDialogs {
public:
    void Message(Icon, const QString&, const QString& text) override {
        std::printf("message: %s\n", qPrintable(text));
    }
    bool Question(const QString&, const QString&) override { return true; }
    bool QuestionWithCheck(const QString&, const QString&, const QString&, bool&) override { return true; }
    QString OpenFileName(const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool ChooseColor(std::uint32_t&) override { return false; }
    Answer QuestionYesNoCancel(const QString&, const QString&) override { return Answer::No; }
    bool InputText(const QString&, const QString&, QString&, bool) override { return false; }
    bool ChooseFont(QFont&) override { return false; }
};

// Counts the view's paints.
class TPaintCounter final : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path folder =
        argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "vornik-editor-bench";
    std::filesystem::create_directories(folder);
    std::printf("%10s %10s %12s %10s %12s %12s %12s\n", "lines", "MB", "first paint", "memory", "x file",
                "go to end", "search end");
    for (long lines : {100'000L, 1'000'000L, 10'000'000L}) {
        const auto file = MakeProgram(folder, lines);
        const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
        TNoDialogs dialogs;
        auto* editor = new TfrmGCodeEditor(dialogs);
        editor->show();
        app.processEvents();
        const long before = RssKb();
        TPaintCounter counter;
        QElapsedTimer t;
        t.start();
        editor->OpenFile(QString::fromStdString(file.string()));
        TGCodeView* view = editor->Current();
        view->viewport()->installEventFilter(&counter);
        while (counter.Paints == 0) {
            view->viewport()->repaint();
            app.processEvents();
        }
        const double firstPaint = static_cast<double>(t.nsecsElapsed()) / 1e6;
        const double memory = static_cast<double>(RssKb() - before) / 1000.0;

        t.restart();
        view->GoToLine(view->Buffer().LineCount() - 1);
        view->viewport()->repaint();
        const double goToEnd = static_cast<double>(t.nsecsElapsed()) / 1e6;

        view->GoToLine(0);
        t.restart();
        const auto hit = view->Buffer().Find("the end", {0, 0}, false);
        const double search = static_cast<double>(t.nsecsElapsed()) / 1e6;
        std::printf("%10ld %10.1f %9.0f ms %7.0f MB %11.2fx %9.1f ms %9.0f ms%s\n", lines, mb, firstPaint,
                    memory, memory / mb, goToEnd, search, hit ? "" : " (not found!)");
        delete editor;
        app.processEvents();
    }
    return 0;
}
