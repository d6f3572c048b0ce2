#pragma once
// The drawing file (*.tvd) and the block library: the layer record and the
// version tags the readers compare. TPZ_01Cmp2D's SaveToStream,
// LoadFromStream and LoadLibrary (drawing_file.cpp) use these.
//
// File layout: tag (6 bytes), int16 1, per modified layer its index (int16)
// and record, int16 256, byte 2 and the source-block section, byte 3 and the
// object section, byte 4 and the operations block.
#include <string>
#include <string_view>

#include "geometry/stream.h"
#include "model/layers.h"

namespace vornik {

// Marks between the sections.
inline constexpr std::int16_t kLayersStart = 1;
inline constexpr std::int16_t kLayersEnd = 256;
inline constexpr std::uint8_t kBlocksMark = 2;
inline constexpr std::uint8_t kObjectsMark = 3;
inline constexpr std::uint8_t kOperationsMark = 4;
// The class index that ends an object section early.
inline constexpr std::int16_t kObjectsEndMark = -1;
inline constexpr std::size_t kVersionTagSize = 6;

// The tags whose layouts differ, oldest first.
inline constexpr std::string_view kTagCAD3 = "CAD3  ";  // compared exactly
inline constexpr std::string_view kTagCAD33 = "CAD33";
inline constexpr std::string_view kTagCAD4 = "CAD4";  // a prefix: every tag starting with it is greater
inline constexpr std::string_view kTagCAD41 = "CAD41";
inline constexpr std::string_view kTagCAD422 = "CAD422";

// The newest layout: pen colour (int32), style, mode (uint8), width (int32),
// brush colour (int32), style (uint8), pattern bit count (int32) and bits
// (uint8 each), Active, Visible, Opaque, Streamable (uint8), the name as a
// length byte and 31 bytes (Windows-1252, zero-padded).
void WriteLayerRecord(TStreamWriter& w, const TPZ_21Layer& layer);
// Reads a record in the layout of `version` and marks the layer Modified.
// Before "CAD422" four more bytes follow the brush; the pattern exists from
// "CAD41" on, Visible from "CAD4" on (true before); "CAD3  " stores only
// Streamable and tags below "CAD33" neither, both naming the layer
// "Layer <index>" (with a blank). Throws ECADFileNotValid on a short stream.
void ReadLayerRecord(TStreamReader& r, std::string_view version, TPZ_21Layer& layer);

// The message of a drawing tagged newer than the program's: the tag's 4th to
// 6th characters name the version.
std::string NewerVersionMessage(std::string_view tag);

}  // namespace vornik
