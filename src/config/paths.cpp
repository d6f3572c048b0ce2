/*
 * Finds the program's shared folder and the user's data folder from environment variables and the
 * executable's location, and fills a new data folder from the shared one. The filesystem calls
 * take an error_code, so failures come back as return values and not as exceptions.
 */
#include "config/paths.h"

#include <cstdlib>

namespace vornik {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
    if (const char* env = std::getenv("VORNIK_SHARE"); env && *env) return fs::path(env);
    std::error_code ec;
    // On Linux, /proc/self/exe links to the running executable. Going up from bin/ twice gives the
    // install prefix.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec) / "share" / "vornik";
    return exe.parent_path().parent_path() / "share" / "vornik";
}

fs::path DataFolderFromEnvironment() {
    if (const char* env = std::getenv("VORNIK_DATA"); env && *env) return fs::path(env);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "vornik";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "vornik";
}

bool PrepareDataFolder(const fs::path& dataFolder, const fs::path& programFolder) {
    std::error_code ec;
    fs::create_directories(dataFolder, ec);
    if (!fs::is_directory(dataFolder, ec)) return false;
    for (const char* sub : {"tools", "pst", "samples", "gcode"}) {
        fs::path target = dataFolder / sub;
        // An existing sub-folder is left as it is, even when empty, so each one is seeded only
        // when this call creates it.
        if (fs::exists(target, ec)) continue;
        if (!fs::create_directories(target, ec)) return false;
        fs::path source = programFolder / sub;
        if (fs::is_directory(source, ec))
            fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    }
    return true;
}

}  // namespace vornik
