/*
 * Connects the window to the shared importer. It builds the import options from the configuration,
 * adds the caller's progress sink and placement, and passes everything to ImportDrawing.
 */
#include "app/drawing_import.h"

#include "config/app_config.h"

namespace vornik {

TImportReport ImportForeignFile(const std::filesystem::path& file, const TAppConfig& config,
                                TPZ_01Cmp2D& drawing, IMessageSink* sink, IProgress* progress,
                                const TImportPlacement& placement) {
    TImportOptions options = ImportOptionsFrom(config);
    options.Progress = progress;
    options.Placement = placement;
    return ImportDrawing(file, options, drawing, sink);
}

}  // namespace vornik
