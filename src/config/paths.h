#pragma once
// Where the program's shared data and the user's data live.
#include <filesystem>

namespace vornik {

// The program folder: <prefix>/share/vornik beside the executable's bin/
// folder (the build tree has the same layout). VORNIK_SHARE overrides it.
std::filesystem::path ProgramFolder();

// The data folder: VORNIK_DATA when set, else $XDG_DATA_HOME/vornik, else
// ~/.local/share/vornik.
std::filesystem::path DataFolderFromEnvironment();

// Creates the data folder and its sub-folders tools/, pst/, samples/ and
// gcode/ when they are missing, and seeds every sub-folder it creates with the
// program folder's files of the same name. Existing files are never touched.
// Returns false when the folder cannot be created.
bool PrepareDataFolder(const std::filesystem::path& dataFolder, const std::filesystem::path& programFolder);

}  // namespace vornik
