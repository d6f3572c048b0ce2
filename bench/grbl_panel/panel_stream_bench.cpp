// Streaming from the GRBL panel, for comparison with `vornik-cli stream` on
// the same emulated controller (bench/grbl_panel/run starts both).
//
//   bench_grbl_panel FILE PORT [BAUD]
//
// Opens PORT from the panel, streams FILE once with the Send button's code
// path and prints the panel's throughput, and how well the window kept
// painting meanwhile: a probe widget asks for a repaint every 5 ms, and the
// frames it got per second and the longest gap between two of its timer
// ticks (the event loop's worst stall) are reported. Goal: the panel within
// 5 % of the command line's lines per second, and at least 20 frames per
// second.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/dialogs.h"
#include "app/grbl_panel/grbl_panel.h"
#include "config/app_config.h"
#include "config/language.h"
#include "config/number_format.h"

namespace vornik {
namespace {

class TPrintingDialogs final : public IDialogs {
public:
    void Message(Icon, const QString&, const QString& text) override {
        std::fprintf(stderr, "panel: %s\n", text.toLocal8Bit().constData());
    }
    bool Question(const QString&, const QString&) override { return true; }
    bool QuestionWithCheck(const QString&, const QString&, const QString&, bool&) override { return true; }
    QString OpenFileName(const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool ChooseColor(std::uint32_t&) override { return false; }
    Answer QuestionYesNoCancel(const QString&, const QString&) override { return Answer::Yes; }
    bool InputText(const QString&, const QString&, QString&, bool) override { return false; }
    bool ChooseFont(QFont&) override { return false; }
};

// Counts its paints; a timer asks for one every 5 ms.
class TFrameProbe final : public QWidget {
public:
    TFrameProbe() {
        resize(200, 100);
        connect(&tick_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ > 0) longestGapNs = std::max(longestGapNs, now - last_);
            last_ = now;
            update();
        });
        clock_.start();
        tick_.start(5);
    }
    int frames = 0;
    qint64 longestGapNs = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), frames % 2 ? Qt::black : Qt::white);
        ++frames;
    }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

bool ServeUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(2);
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int Run(const QString& file, const QString& port, const QString& baud) {
    const auto data = std::filesystem::temp_directory_path() / "vornik-grbl-panel-bench";
    std::filesystem::create_directories(data);
    TAppConfig config{data};
    TLanguage language;
    language.Open(VORNIK_SOURCE_DIR "/resources", "languages/english");
    TSession session{config, language};
    TPrintingDialogs dialogs;
    TNoMachineMarker marker;
    QString status;
    TfrmGRBL panel(
        session, dialogs, [&](const QString& t) { status = t; }, marker);
    panel.show();
    panel.findChild<QComboBox*>("cboGRBLPort")->setCurrentText(port);
    panel.findChild<QComboBox*>("cboGRBLBaud")->setCurrentText(baud);
    panel.OpenOrClose();
    if (!panel.Connected()) return 1;
    const bool opened = ServeUntil(
        [&] {
            for (const QString& line : panel.OutputLines())
                if (line.startsWith("[GC:")) return true;
            return false;
        },
        10000);
    if (!opened || !panel.ChooseFile(file)) {
        std::fprintf(stderr, "panel: the controller did not answer, or the file cannot be read\n");
        return 1;
    }
    TFrameProbe probe;
    probe.show();
    ServeUntil([&] { return probe.frames > 0; }, 10000);
    const int framesBefore = probe.frames;
    probe.longestGapNs = 0;
    QElapsedTimer clock;
    clock.start();
    panel.Send();
    ServeUntil([&] { return !panel.Streaming(); }, 24 * 3600 * 1000);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const int frames = probe.frames - framesBefore;
    const QString counter = panel.findChild<QWidget*>("txtGRBLCounter")->property("text").toString();
    const int sent = counter.section(' ', 0, 0).toInt();
    if (status.endsWith(QLatin1Char('.'))) status.chop(1);
    std::printf("panel: %s, %s s, %s lines/s; %s frames/s, longest event-loop stall %s ms\n",
                status.toLocal8Bit().constData(), FormatFixed(seconds, 2).c_str(),
                FormatFixed(seconds > 0 ? sent / seconds : 0.0, 1).c_str(),
                FormatFixed(seconds > 0 ? frames / seconds : 0.0, 1).c_str(),
                FormatFixed(static_cast<double>(probe.longestGapNs) / 1e6, 1).c_str());
    return 0;
}

}  // namespace
}  // namespace vornik

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_grbl_panel FILE PORT [BAUD]\n");
        return 2;
    }
    QApplication app(argc, argv);
    return vornik::Run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                       QString::fromLocal8Bit(argc > 3 ? argv[3] : "115200"));
}
