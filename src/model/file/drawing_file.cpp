/*
 * Reads and writes the drawing stream: a version tag, the changed layers between a start and an
 * end marker, a counted block of source blocks, the objects, and an operations block. SaveToStream
 * and LoadFromStream walk these sections in the same order. Each loaded record runs through
 * ReadRecord, so a damaged record becomes an ECADFileNotValid that names it and its byte offset.
 * Layer records change layout with the file's version tag. LoadFromFile pauses scene drawing and
 * tree updates around the read and restores them even when it fails, and LoadLibrary reads a
 * stream of source blocks only.
 */
#include "model/file/drawing_file.h"

#include <algorithm>
#include <array>

#include "config/file_util.h"
#include "config/reporting.h"
#include "config/text_encoding.h"
#include "geometry/exceptions.h"
#include "model/class_registry.h"
#include "model/drawing.h"
#include "model/label.h"

namespace vornik {

namespace {

// The unused bytes of the field are written as zeros.
constexpr std::size_t kNameField = 32;  // length byte + 31 characters
// The empty operations block of a drawing without an operation manager.
constexpr std::int32_t kNoOperations = -1;

constexpr std::string_view kLoadPrefix = "TPZCmp.LoadFromStream: ";

// Files older than CAD33 store no layer name, so one is made from the layer's index.
std::string OldLayerName(int index) {
    return "Layer " + std::to_string(index);
}

// Runs one record's read; a short or broken record becomes an invalid file
// naming what was read and where, so the user sees which part is damaged.
template <typename F>
void ReadRecord(TStreamReader& r, std::string_view what, F&& read) {
    // The offset is taken before the read, so the message points at the first byte of the record.
    std::size_t start = r.Position();
    try {
        read();
    } catch (const ECADFileNotValid& e) {
        // The reader's own generic failure adds nothing; any other message is appended in
        // parentheses.
        std::string detail = e.what() == r.FailMessage() ? "" : std::string(" (") + e.what() + ")";
        throw ECADFileNotValid(std::string(kLoadPrefix) + "Invalid stream: " + std::string(what) +
                               " at byte " + std::to_string(start) + " is broken or cut short" + detail);
    }
}

void ReadMark(TStreamReader& r, std::uint8_t mark, const char* message) {
    // The end of the stream counts as a missing mark, and no byte is read in that case.
    if (r.AtEnd() || r.ReadU8() != mark) throw ECADFileNotValid(message);
}

}  // namespace

// ---- layer records ----

void WriteLayerRecord(TStreamWriter& w, const TPZ_21Layer& layer) {
    // The field order must match what ReadLayerRecord expects for the current version.
    w.WriteU32(layer.Pen().Color);
    w.WriteU8(layer.Pen().Style);
    w.WriteU8(layer.Pen().Mode);
    w.WriteI32(layer.Pen().Width);
    w.WriteU32(layer.Brush().Color);
    w.WriteU8(layer.Brush().Style);
    // A count followed by one byte per entry, each written as 0 or 1.
    w.WriteI32(static_cast<std::int32_t>(layer.DecorativePen.size()));
    for (std::uint8_t bit : layer.DecorativePen) w.WriteU8(bit ? 1 : 0);
    w.WriteBool(layer.Active);
    w.WriteBool(layer.Visible);
    w.WriteBool(layer.Opaque);
    w.WriteBool(layer.Streamable);
    // CP1252 uses one byte per character, so the cut leaves at most 31 characters, which fits
    // after the length byte.
    std::string name = Utf8ToCp1252(layer.Name()).substr(0, kNameField - 1);
    std::array<std::uint8_t, kNameField> field{};
    field[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), field.begin() + 1);
    w.WriteBytes(field);
}

void ReadLayerRecord(TStreamReader& r, std::string_view version, TPZ_21Layer& layer) {
    TLayerPen pen;
    TLayerBrush brush;
    pen.Color = r.ReadU32();
    pen.Style = r.ReadU8();
    pen.Mode = r.ReadU8();
    pen.Width = r.ReadI32();
    brush.Color = r.ReadU32();
    brush.Style = r.ReadU8();
    // Files older than CAD422 have four extra bytes here, and they are skipped.
    if (VersionLess(version, kTagCAD422)) r.Skip(4);
    if (!VersionLess(version, kTagCAD41)) {
        std::int32_t bits = r.ReadI32();
        // A negative count counts as a failed read, rather than becoming a huge size.
        if (bits < 0) r.Fail();
        auto bytes = r.ReadBytes(static_cast<std::size_t>(bits));
        layer.DecorativePen.assign(bytes.size(), 0);
        std::transform(bytes.begin(), bytes.end(), layer.DecorativePen.begin(),
                       [](std::uint8_t b) -> std::uint8_t { return b != 0 ? 1 : 0; });
    }
    layer.Active = r.ReadBool();
    // Files older than CAD4 store no visibility, so their layers load as visible.
    layer.Visible = VersionLess(version, kTagCAD4) ? true : r.ReadBool();
    layer.Opaque = r.ReadBool();
    std::string name;
    // CAD3 is matched exactly and is tested first: it has the streamable flag but no name. Every
    // other version older than CAD33 has neither.
    if (version == kTagCAD3) {
        layer.Streamable = r.ReadBool();
        name = OldLayerName(layer.Index());
    } else if (VersionLess(version, kTagCAD33)) {
        layer.Streamable = true;
        name = OldLayerName(layer.Index());
    } else {
        layer.Streamable = r.ReadBool();
        auto field = r.ReadBytes(kNameField);
        // The stored length is clamped to 31, so a damaged length byte cannot read past the field.
        std::size_t length = std::min<std::size_t>(field[0], kNameField - 1);
        name = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field.data()) + 1, length));
    }
    layer.AssignStored(pen, brush, std::move(name));
    // Modified marks the layer so SaveToStream writes it back.
    layer.Modified = true;
}

std::string NewerVersionMessage(std::string_view tag) {
    // The first three characters of the tag are left out of the message; a shorter tag gives an
    // empty part.
    return "TPZCmp.LoadFromStream: Invalid stream version.\r\nFile created with a higher version " +
           std::string(tag.substr(std::min<std::size_t>(3, tag.size()))) + "\r\nUpdate your product...";
}

// ---- writing ----

void TPZ_01Cmp2D::SaveSourceBlocks(TStreamWriter& w, bool library) const {
    // The count comes first but is known only afterwards.
    TStreamWriter blocks;
    // Only blocks marked ToBeSaved whose library flag matches the request are written and counted.
    std::int32_t written = 0;
    SourceBlocks.ForEach([&](const TGraphicObject& o) {
        const auto* b = dynamic_cast<const TSourceBlock2D*>(&o);
        if (!b || !b->ToBeSaved || b->IsLibraryBlock != library) return;
        SaveObjectWithClass(blocks, *b);
        ++written;
    });
    // The count goes out first, then the bytes buffered while counting.
    w.WriteI32(written);
    w.WriteBytes(blocks.Bytes());
}

void TPZ_01Cmp2D::SaveToStream(TStreamWriter& w) const {
    w.WriteBytes(Version);
    w.WriteI16(kLayersStart);
    for (int i = 0; i < kLayerCount; ++i) {
        // Only modified layers are written, each preceded by its index.
        if (!Layers[i].Modified) continue;
        w.WriteI16(static_cast<std::int16_t>(i));
        WriteLayerRecord(w, Layers[i]);
    }
    w.WriteI16(kLayersEnd);

    w.WriteU8(kBlocksMark);
    SaveSourceBlocks(w, false);

    w.WriteU8(kObjectsMark);
    // The count covers every object, including those skipped below. It is never zero inside the
    // progress callback, because that callback runs only for an object that exists.
    const std::int32_t count = Objects.Count();
    w.WriteI32(count);
    std::int32_t written = 0;
    Objects.ForEach([&](const TGraphicObject& o) {
        if (!o.ToBeSaved || !Layers[o.Layer].Streamable) return;
        SaveObjectWithClass(w, o);
        ++written;
        if (OnSaveProgress) OnSaveProgress(const_cast<TPZ_01Cmp2D&>(*this), written * 100 / count);
    });
    // When objects were skipped, this mark tells LoadObjects to stop before the declared count is
    // reached.
    if (written < count) w.WriteI16(kObjectsEndMark);

    w.WriteU8(kOperationsMark);
    // Without an operation manager, the operations block is a single -1.
    if (Operations)
        Operations->SaveOperations(w);
    else
        w.WriteI32(kNoOperations);
}

void TPZ_01Cmp2D::SaveToFile(const std::filesystem::path& file) const {
    TStreamWriter w;
    SaveToStream(w);
    const auto& bytes = w.Bytes();
    WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---- reading ----

bool TPZ_01Cmp2D::LoadSourceBlocks(TStreamReader& r, const TStreamContext& ctx) {
    std::int32_t count = 0;
    ReadRecord(r, "the source-block count", [&] { count = r.ReadI32(); });
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TGraphicObject> object;
        std::string what = "source block " + std::to_string(i + 1);
        std::int16_t index = 0;
        ReadRecord(r, what, [&] { index = r.ReadI16(); });
        const TGraphicClass* cls = nullptr;
        try {
            // An unknown class index makes the record's length unknown, so reading stops and false
            // is returned; the caller then leaves the rest of the stream unread.
            cls = &PZ_00FindClassByIndex(index);
        } catch (const EKernixException&) {
            // The record's length is unknown, so nothing after it can be read.
            Report(kMsgClassNotFound);
            return false;
        }
        ReadRecord(r, what, [&] { object = ReadGraphicObject(*cls, r, ctx); });
        auto* raw = dynamic_cast<TSourceBlock2D*>(object.get());
        if (!raw)
            throw ECADFileNotValid(std::string(kLoadPrefix) + "Invalid stream: " + what + " is a " +
                                   std::string(object->ClassName()) + ", not a source block");
        // Ownership passes from object to block: block takes the pointer first, then object lets
        // go of it.
        std::unique_ptr<TSourceBlock2D> block(raw);
        object.release();
        try {
            // References are resolved against the blocks already in SourceBlocks. A block whose
            // reference is missing is reported and dropped, and reading goes on.
            block->UpdateReference(SourceBlocks);
        } catch (const ECADListObjNotFound&) {
            Report(kMsgSourceBlockNotFound);
            continue;
        }
        AddSourceBlock(-1, std::move(block));
    }
    return true;
}

bool TPZ_01Cmp2D::LoadObjects(TStreamReader& r, const TStreamContext& ctx) {
    std::int32_t count = 0;
    ReadRecord(r, "the object count", [&] { count = r.ReadI32(); });
    const std::int32_t total = count;
    std::int32_t number = 0;
    // The declared count bounds the loop, and an end mark can stop it earlier.
    while (count > 0) {
        std::string what = "object " + std::to_string(++number);
        std::int16_t index = 0;
        ReadRecord(r, what, [&] { index = r.ReadI16(); });
        if (index == kObjectsEndMark) break;
        --count;
        const TGraphicClass* cls = nullptr;
        try {
            cls = &PZ_00FindClassByIndex(index);
        } catch (const EKernixException&) {
            Report(kMsgClassNotFound);
            return false;
        }
        std::unique_ptr<TGraphicObject> object;
        ReadRecord(r, what, [&] { object = ReadGraphicObject(*cls, r, ctx); });
        if (OnLoadProgress) OnLoadProgress(*this, 100 / total);
        // The record has already been read, so an object that is not 2D is reported and dropped
        // without losing track of the stream.
        if (!dynamic_cast<TObject2D*>(object.get())) {
            Report(kMsgNot2DObject);
            continue;
        }
        try {
            if (auto* container = dynamic_cast<TContainer2D*>(object.get()))
                container->UpdateReference(SourceBlocks);
            else if (auto* block = dynamic_cast<TBlock2D*>(object.get()))
                block->UpdateReference(SourceBlocks);
        } catch (const ECADListObjNotFound&) {
            Report(kMsgSourceBlockNotFound);
            continue;
        }
        // CurrentLayer follows each object in turn, so once loading ends it holds the last
        // object's layer.
        CurrentLayer = object->Layer;
        // The pointer is taken before the move, since moving the unique_ptr keeps the same object;
        // Label ends as the last label read.
        auto* label = dynamic_cast<TEtichetta*>(object.get());
        AddObject(-1, std::move(object));
        if (label) Label = label;
    }
    return true;
}

void TPZ_01Cmp2D::LoadFromStream(TStreamReader& r, bool merge) {
    // Without merge, the objects, the saved source blocks and the label are cleared first; with
    // merge, whatever is loaded is added to what is there.
    if (!merge) {
        DeleteAllObjects();
        DeleteSavedSourceBlocks();
        Label = nullptr;
    }
    if (r.Remaining() < kVersionTagSize)
        throw ECADFileNotValid(std::string(kLoadPrefix) + "Invalid stream: no version tag");
    std::string tag = r.ReadString(kVersionTagSize);
    // Only a tag newer than Version is rejected; OnInvalidFileVersion can set resume to go on
    // anyway.
    if (VersionLess(Version, tag)) {
        bool resume = false;
        if (OnInvalidFileVersion) OnInvalidFileVersion(*this, TStreamType::stDrawing, r, resume);
        if (!resume) throw ECADFileNotValid(NewerVersionMessage(tag));
    }
    // FileVersion decides the record layouts through ctx and ReadLayerRecord.
    FileVersion = tag;
    const TStreamContext ctx{FileVersion, Messages};

    std::int16_t start = 0;
    ReadRecord(r, "the layers start", [&] { start = r.ReadI16(); });
    if (start != kLayersStart) throw ECADFileNotValid("TLayers.LoadFromStream: No layers found");
    // Reaching the end of the stream before the end marker also leaves the loop, and the
    // blocks-mark check then fails.
    while (!r.AtEnd()) {
        std::int16_t index = 0;
        ReadRecord(r, "a layer index", [&] { index = r.ReadI16(); });
        if (index == kLayersEnd) break;
        // The index is checked before Layers is used, since it comes straight from the file.
        if (index < 0 || index >= kLayerCount)
            throw ECADFileNotValid("TLayers.LoadFromStream: Invalid layer index " + std::to_string(index));
        ReadRecord(r, "layer " + std::to_string(index),
                   [&] { ReadLayerRecord(r, FileVersion, Layers[index]); });
    }

    ReadMark(r, kBlocksMark, "TPZCmp.MergeFromStream: no blocks found");
    // A false result ends loading quietly, keeping whatever was read so far.
    if (!LoadSourceBlocks(r, ctx)) return;
    ReadMark(r, kObjectsMark, "TPZCmp.MergeFromStream: no objects found");
    if (!LoadObjects(r, ctx)) return;

    // A stream that ends after the objects, or has another byte there, is accepted as it is.
    if (r.AtEnd() || r.ReadU8() != kOperationsMark) return;
    // Without an operation manager the operations stay unread: reading stops here.
    if (Operations) Operations->LoadOperations(r, ctx);
}

void TPZ_01Cmp2D::LoadFromFile(const std::filesystem::path& file, bool merge) {
    std::optional<std::string> bytes = ReadFileBytes(file);
    if (!bytes) throw ECADFileNotValid("TPZCmp.LoadFromFile: Cannot open the file " + file.string());
    TStreamReader r(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()),
                    std::string(kLoadPrefix) + "Invalid stream.");
    // The viewports draw the whole drawing once it is read (also after a
    // damaged file, so what was read shows); drawing each object as it
    // arrives as well would draw a large file twice. The tree takes the
    // objects as one batch.
    IDrawingDisplay* const scene = Scene;
    // The scene is detached only when there are viewports; finish puts it back.
    if (!viewports_.empty()) Scene = nullptr;
    if (TreeGeo) TreeGeo->BeginUpdate();
    auto finish = [&] {
        Scene = scene;
        if (TreeGeo) TreeGeo->EndUpdate();
        RepaintViewports();
    };
    // finish runs on both paths, so a failed read still restores the scene, ends the tree update
    // and repaints before the error is rethrown.
    try {
        LoadFromStream(r, merge);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TPZ_01Cmp2D::LoadLibrary(TStreamReader& r) {
    // A stream too short for a tag gives an empty tag. Unlike drawings, a library needs an exact
    // version match.
    std::string tag = r.Remaining() >= kVersionTagSize ? r.ReadString(kVersionTagSize) : std::string();
    if (tag != Version) {
        bool resume = false;
        if (OnInvalidFileVersion) OnInvalidFileVersion(*this, TStreamType::stLibrary, r, resume);
        if (!resume) throw ECADFileNotValid("TCADCmp.LoadLibrary: Invalid stream version.");
    }
    ReadMark(r, kBlocksMark, "TCADCmp.LoadLibrary: no blocks found");
    const TStreamContext ctx{Version, Messages};
    // A false result from an unknown class just ends the library read, with no error raised.
    LoadSourceBlocks(r, ctx);
}

}  // namespace vornik
