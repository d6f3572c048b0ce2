#pragma once
// The window reads foreign files through the program's one import path: the
// drawing as the importers see it (TDrawingImport) and the import with the
// window's configuration.
#include "exchange/drawing_adapters.h"
#include "exchange/drawing_import.h"

namespace vornik {

// Imports a DXF, SVG or image file into the drawing with the reading options
// of the configuration (SVG units, light-weight polylines, arc samples) and
// the placement. Throws EImportError naming the file.
TImportReport ImportForeignFile(const std::filesystem::path& file, const TAppConfig& config,
                                TPZ_01Cmp2D& drawing, IMessageSink* sink, IProgress* progress,
                                const TImportPlacement& placement = {});

}  // namespace vornik
