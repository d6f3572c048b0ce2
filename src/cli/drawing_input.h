#pragma once
// Reading a drawing, a DXF or an SVG file into a drawing component for the
// subcommands that take any of them.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "exchange/drawing_import.h"
#include "model/drawing.h"
#include "model/vector_text.h"

namespace vornik {
class TAppConfig;
}

namespace vornik::cli {

class Args;

struct LoadedDrawing {
    std::string kind;       // "drawing", "dxf" or "svg"
    std::string version;    // the drawing's tag; empty for the others
    int dxfVersion = 0;     // the DXF file's version number
    int paperSpace = 0;     // DXF entities of paper space, left out
    bool problems = false;  // something was skipped or reported
    std::vector<std::string> messages;
};

// The kind by the file name's extension (case-insensitive): ".tvd", ".dxf",
// ".svg"; empty for anything else.
std::string DrawingKind(const std::filesystem::path& file);

// The options that place an imported file: --origin, --width, --height and
// --rotate.
const std::set<std::string>& PlacementOptionNames();
// The placement those options give (none given: the file as it is). A
// malformed value is a usage error.
TImportPlacement PlacementFrom(const Args& args);
// PlacementOptionNames added to `valued`.
std::set<std::string> WithPlacementOptions(std::set<std::string> valued);

// Loads the file into `drawing`: a drawing file as it is, a DXF or SVG file
// through the program's import with the configuration's reading options and
// the placement. The drawing's layers first take the settings of the
// configuration's data folder, as a new drawing of the window does, so a
// file that leaves a layer undefined shows it the same in both. Throws
// UserError naming the file when it cannot be read or is not valid, or when
// a placement is asked of a drawing file.
LoadedDrawing LoadDrawingFile(const std::filesystem::path& file, TPZ_01Cmp2D& drawing,
                              const TAppConfig& config, const TImportPlacement& placement = {});

}  // namespace vornik::cli
