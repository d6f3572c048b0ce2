#pragma once
// The drawing component: the one owner of a drawing's objects, source blocks
// and layers. It numbers objects, keeps the geometry tree and the displays in
// step through small interfaces (so it runs without a GUI), computes the
// extents, transforms objects in place and reads and writes drawing files
// (model/file/drawing_file.cpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/containers.h"
#include "model/layers.h"

namespace vornik {

class IMessageSink;
class TAppConfig;
class TEtichetta;

// Layers.ini, the layer settings file of a data folder.
std::filesystem::path LayerSettingsFile(const std::filesystem::path& dataFolder);

// The geometry tree of the main window, as the component sees it. The GUI
// implements it; GeoTreeItemFor tells it the text key and image of a node.
class IGeometryTree {
public:
    virtual ~IGeometryTree() = default;
    // An object was added: its node goes under the node of `layer`, which the
    // tree creates first when the layer has none (layer.TreeNode).
    virtual void NodeAdded(TGraphicObject& object, TPZ_21Layer& layer) = 0;
    // The object went back from one layer to another: its node moves (an
    // object the tree has no node for yet may get one under `to`).
    virtual void NodeMoved(TGraphicObject& object, TPZ_21Layer& from, TPZ_21Layer& to) = 0;
    // The object is about to be freed: its node goes.
    virtual void NodeRemoved(TGraphicObject& object) = 0;
    // Around many changes; the tree need not refresh in between.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// What the tree shows for an object: the language key of its text, a suffix
// after that text and the image index. Containers and labels get no node.
struct TGeoTreeItem {
    std::string_view TextKey;
    std::string Suffix;
    int Image = 0;
};
std::optional<TGeoTreeItem> GeoTreeItemFor(const TGraphicObject& object);

// A display of the drawing: the scene draws objects into it, every display repaints.
class IDrawingDisplay {
public:
    virtual ~IDrawingDisplay() = default;
    virtual void DrawObject(TGraphicObject& object) = 0;
    virtual void Repaint() = 0;
};

// The machining operations stored after the objects of a drawing file. The
// operation manager implements it; a drawing without one stores none.
class IDrawingOperations {
public:
    virtual ~IDrawingOperations() = default;
    // The operations block: int32 count - 1, then the operations.
    virtual void SaveOperations(TStreamWriter& w) const = 0;
    // Reads the block written by SaveOperations in the layout of the
    // context's version; throws ECADFileNotValid on a broken block.
    virtual void LoadOperations(TStreamReader& r, const TStreamContext& ctx) = 0;
};

enum class TStreamType { stDrawing, stLibrary };

// The messages of a load that concern single objects.
inline constexpr std::string_view kMsgClassNotFound = "Object class not found. Object not load";
inline constexpr std::string_view kMsgNot2DObject = "Not 2D Object. Object discarded.";
inline constexpr std::string_view kMsgSourceBlockNotFound =
    "Source block not found. The block will not be loaded";

// "Far away" corners the extents start from: a drawing whose objects are
// all hidden has this inverted box as its extents.
inline constexpr double kExtentsFar = 1e8;

class TPZ_01Cmp2D {
public:
    TPZ_01Cmp2D();
    // Deletes every object, then the source blocks (see FreeSourceBlocks; a
    // circular reference is broken up instead of thrown here).
    ~TPZ_01Cmp2D();
    TPZ_01Cmp2D(const TPZ_01Cmp2D&) = delete;
    TPZ_01Cmp2D& operator=(const TPZ_01Cmp2D&) = delete;

    static constexpr std::string_view Version = kCurrentFileVersion;
    std::string FileVersion;  // the tag of the drawing read last

    TGraphicObjList Objects;       // owning
    TGraphicObjList SourceBlocks;  // owning
    std::int32_t NextObjectID = 0;
    std::int32_t NextBlockID = 0;
    TPZ_20Layers Layers;
    std::uint16_t CurrentLayer = 0;  // new objects go here
    TEtichetta* Label = nullptr;     // the drawing label, one of Objects, or none

    IDrawingDisplay* Scene = nullptr;          // draws added objects
    IGeometryTree* TreeGeo = nullptr;          // or none
    IMessageSink* Messages = nullptr;          // load messages; none drops them
    IDrawingOperations* Operations = nullptr;  // or none: no operations stored
    bool DrawOnAdd = false;
    bool RepaintAfterTransform = true;

    std::function<void(TPZ_01Cmp2D&, TGraphicObject&)> OnAddObject;
    // A newer drawing or a library of another version: set resume to read it anyway.
    std::function<void(TPZ_01Cmp2D&, TStreamType, TStreamReader&, bool& resume)> OnInvalidFileVersion;
    std::function<void(TPZ_01Cmp2D&, int percent)> OnLoadProgress;
    std::function<void(TPZ_01Cmp2D&, int percent)> OnSaveProgress;

    // ---- layers ----
    // Reading: layer 0's pen colour. Writing: the pen colour of every layer
    // not Modified, which stays not Modified.
    std::uint32_t DefaultLayersColor() const { return Layers[0].Pen().Color; }
    void SetDefaultLayersColor(std::uint32_t color);
    void LoadLayerSettings(const std::filesystem::path& layersIni,
                           std::uint32_t defColor = kDefaultLayersColor) {
        Layers.LoadSettings(layersIni, defColor);
    }
    // The layers a drawing starts with in every front end: Layers.ini of the
    // configuration's data folder, with its DefLayers colour as the default.
    void LoadLayerSettings(const TAppConfig& config);
    void SaveLayerSettings(const std::filesystem::path& layersIni) const { Layers.SaveSettings(layersIni); }

    // ---- objects ----
    // ID < 0: the object gets NextObjectID, which advances; otherwise it keeps
    // id and NextObjectID becomes at least id + 1. Owner, Layer :=
    // CurrentLayer, ID are set, the extension updated, the object appended,
    // drawn, OnAddObject fired and its tree node added. Throws
    // ECADListBlocked while an iterator is open (the object is freed).
    TGraphicObject* AddObject(std::int32_t id, std::unique_ptr<TGraphicObject> object);
    template <typename T>
    T* AddObject(std::int32_t id, std::unique_ptr<T> object) {
        T* raw = object.get();
        AddObject(id, std::unique_ptr<TGraphicObject>(std::move(object)));
        return raw;
    }
    // AddObject with CurrentLayer set to `layer` for the call.
    TGraphicObject* AddObjectOnLayer(std::int32_t id, std::uint8_t layer,
                                     std::unique_ptr<TGraphicObject> object);
    // A container not written to files, drawn with its own attributes, no tree node.
    TContainer2D* AddWorkContainer(std::unique_ptr<TContainer2D> container);
    TGraphicObject* GetObject(std::int32_t id) const;
    TObject2D* GetObject2D(std::int32_t id) const;
    // Throws ECADListObjNotFound "TCADCmp.DeleteObject: No object found".
    void DeleteObject(std::int32_t id);
    // Clears Objects (an object that refuses to be freed is kept) and restarts
    // NextObjectID at 0. Source blocks stay.
    void DeleteAllObjects();
    std::int32_t ObjectsCount() const { return Objects.Count(); }
    bool HasIterators() const { return Objects.HasIterators() || SourceBlocks.HasIterators(); }
    // The layer back to `layer` and the tree node moved (undo of a layer move).
    void MoveObjectToLayer(TGraphicObject& object, std::uint8_t layer);

    // ids empty or starting below 0: every 2D object; otherwise each listed
    // ID (IDs not found are skipped). TransformBy, then ApplyTransform.
    void TransformObjects(std::span<const std::int32_t> ids, const TMatrix4& m);
    // No objects: box unchanged. Otherwise the union of the boxes of the
    // visible objects on visible layers, starting from the inverted box
    // (kExtentsFar, kExtentsFar) - (-kExtentsFar, -kExtentsFar).
    void GetExtension(TRect2D& box) const;

    void AddViewport(IDrawingDisplay* display) { viewports_.push_back(display); }
    void RepaintViewports();
    // Draws every object on a visible layer into the scene.
    void DrawAll();

    // ---- source blocks ----
    TSourceBlock2D* AddSourceBlock(std::int32_t id, std::unique_ptr<TSourceBlock2D> block);
    TSourceBlock2D* GetSourceBlock(std::int32_t id) const;
    // The block whose 13-byte name equals MakeBlockName(name) byte for byte;
    // throws ECADListObjNotFound "TPZ_01Cmp2D.FindSourceBlock: Source block <name> not found".
    TSourceBlock2D* FindSourceBlock(std::string_view name) const;
    // Throws EKernixException "TPZ_01Cmp2D.DeleteSourceBlock: Remove the
    // references before the source" while referenced, and ECADListObjNotFound.
    void DeleteSourceBlock(std::string_view name);
    void DeleteSavedSourceBlocks();
    void DeleteLibrarySourceBlocks();
    // Deletes every block that can be; throws ECADSourceBlockIsReferenced when
    // blocks remain that reference each other.
    void FreeSourceBlocks();

    // ---- files (model/file/drawing_file.cpp) ----
    // The newest layout.
    void SaveToStream(TStreamWriter& w) const;
    // Atomic: a failure leaves the old file. Throws std::runtime_error.
    void SaveToFile(const std::filesystem::path& file) const;
    // Without merge the objects and the saved source blocks go first. Throws
    // ECADFileNotValid for a broken or too new file; what was read stays.
    void LoadFromStream(TStreamReader& r, bool merge);
    // Throws ECADFileNotValid also when the file cannot be read.
    void LoadFromFile(const std::filesystem::path& file, bool merge);
    // A block library: tag "PZ-3.6", mark 2, a source-block section.
    void LoadLibrary(TStreamReader& r);
    // The source-block section of the blocks with IsLibraryBlock == library.
    void SaveSourceBlocks(TStreamWriter& w, bool library) const;

private:
    void Report(std::string_view text) const;
    void ForgetLabel(const TGraphicObject& object);
    bool LoadSourceBlocks(TStreamReader& r, const TStreamContext& ctx);
    bool LoadObjects(TStreamReader& r, const TStreamContext& ctx);
    std::vector<IDrawingDisplay*> viewports_;
};

}  // namespace vornik
