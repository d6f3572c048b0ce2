#include <QApplication>
#include <clocale>

#include "app/apply_language.h"
#include "app/main_window.h"
#include "config/app_config.h"
#include "config/language.h"
#include "config/paths.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vornik");
    // Qt switches the process locale to the environment's; numbers in files
    // are formatted without it, and this keeps any stray C call honest too.
    std::setlocale(LC_NUMERIC, "C");

    const auto programFolder = vornik::ProgramFolder();
    vornik::TAppConfig config(vornik::DataFolderFromEnvironment());
    vornik::PrepareDataFolder(config.DataFolder, programFolder);
    config.Load();

    vornik::TLanguage language;
    language.Open(programFolder, "languages/" + config.Language);

    vornik::TfrmMain window(config, language);
    // The first argument, when not empty, is opened once the window shows.
    if (argc > 1) window.StartFile = QString::fromLocal8Bit(argv[1]);
    window.show();
    return app.exec();
}
