#include <QApplication>
#include <QIcon>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "app/apply_language.h"
#include "app/main_window.h"
#include "app/view_bench.h"
#include "config/app_config.h"
#include "config/heap_tuning.h"
#include "config/language.h"
#include "config/paths.h"
#include "model/vector_text.h"

#ifndef VORNIK_VERSION
#define VORNIK_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
    // Answered before Qt starts, so it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vornik %s\n", VORNIK_VERSION);
        return 0;
    }
    vornik::UseHugePageHeap(argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vornik");
    // Ties the windows to the installed menu entry and its icon (Wayland
    // finds both through this name).
    QGuiApplication::setDesktopFileName("org.vornik.Vornik");
    // Qt switches the process locale to the environment's; numbers in files
    // are formatted without it, and this keeps any stray C call honest too.
    std::setlocale(LC_NUMERIC, "C");

    const auto programFolder = vornik::ProgramFolder();
    // Texts of drawings and imported DXF texts draw with stroke font 0.
    vornik::RegisterStartupFonts(programFolder);
    vornik::TAppConfig config(vornik::DataFolderFromEnvironment());
    vornik::PrepareDataFolder(config.DataFolder, programFolder);
    config.Load();

    vornik::TLanguage language;
    language.Open(programFolder, "languages/" + config.Language);

    // --bench-view times the view for the view benchmark; the first other
    // argument, when not empty, is opened once the window shows.
    bool benchView = false, benchSim = false, benchBackplot = false;
    QString startFile;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--bench-view"))
            benchView = true;
        else if (arg == QLatin1String("--bench-sim"))
            benchView = benchSim = true;
        else if (arg == QLatin1String("--bench-backplot"))
            benchView = benchBackplot = true;
        else if (startFile.isEmpty())
            startFile = arg;
    }
    vornik::TfrmMain window(config, language);
    // The installed theme's icon, or the same drawing compiled in (the main
    // window registers the icon resources) when run from the build tree.
    QApplication::setWindowIcon(QIcon::fromTheme("org.vornik.Vornik", QIcon(":/icons/vornik.svg")));
    // The backplot benchmark's file is a program for the editor, not a drawing.
    if (!benchBackplot) window.StartFile = startFile;
    if (benchView) {
        const auto mode = benchBackplot ? vornik::TViewBench::Mode::Backplot
                          : benchSim    ? vornik::TViewBench::Mode::Simulate
                                        : vornik::TViewBench::Mode::Pan;
        auto* bench = new vornik::TViewBench(window, !startFile.isEmpty() && !benchBackplot, mode);
        bench->Program = startFile;
        if (!bench->Start()) {
            std::fprintf(stderr, "vornik: --bench-view needs an OpenGL view\n");
            return 1;
        }
    }
    window.show();
    return app.exec();
}
