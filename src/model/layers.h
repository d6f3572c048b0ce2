#pragma once
// The 256 layers of a drawing and their defaults in Layers.ini.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vornik {

// Windows colour values are 0x00BBGGRR.
inline constexpr std::uint32_t kLayerBlack = 0x000000;
inline constexpr std::uint32_t kLayerWhite = 0xFFFFFF;
// The configuration's default layer colour (DefLayers), green.
inline constexpr std::uint32_t kDefaultLayersColor = 65280;
inline constexpr int kLayerCount = 256;
inline constexpr std::size_t kLayerNameMax = 31;  // characters

struct TLayerPen {
    std::uint32_t Color = kLayerBlack;
    std::uint8_t Style = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear, 6 inside frame
    std::uint8_t Mode = 4;   // raster mode, 4 copy
    std::int32_t Width = 1;  // pixels
    friend bool operator==(const TLayerPen&, const TLayerPen&) = default;
};

struct TLayerBrush {
    std::uint32_t Color = kLayerWhite;
    std::uint8_t Style = 0;  // 0 solid, 1 clear, then hatches
    friend bool operator==(const TLayerBrush&, const TLayerBrush&) = default;
};

class TPZ_21Layer {
public:
    // Named "Layer_<index>", black solid pen, white solid brush, not modified.
    explicit TPZ_21Layer(int index);

    const TLayerPen& Pen() const { return pen_; }
    const TLayerBrush& Brush() const { return brush_; }
    // Each sets Modified when the value changes.
    void SetPen(const TLayerPen& pen);
    void SetPenColor(std::uint32_t color);
    void SetPenWidth(std::int32_t width);
    void SetBrush(const TLayerBrush& brush);

    // UTF-8; at most 31 characters.
    const std::string& Name() const { return name_; }
    // Cut to 31 characters; a different text is stored and sets Modified.
    void SetName(std::string_view name);

    std::vector<std::uint8_t> DecorativePen;  // pattern bits, one 0/1 per bit; empty when created
    bool Active = true;                       // only objects on active layers are picked or window-selected
    bool Visible = true;  // only objects on visible layers are drawn, picked or in the extents
    bool Opaque = false;
    bool Modified = false;     // written to the drawing and to Layers.ini
    bool Streamable = true;    // false: the layer's objects are not written to the drawing file
    void* TreeNode = nullptr;  // the geometry tree's node of the layer, or none
    std::int32_t Tag = 0;

    int Index() const { return index_; }

    // The stored fields without the Modified rule (readers set every field).
    void AssignStored(const TLayerPen& pen, const TLayerBrush& brush, std::string name);

private:
    int index_;
    TLayerPen pen_;
    TLayerBrush brush_;
    std::string name_;
};

// "Layer_<index>", the name of a new layer.
std::string DefaultLayerName(int index);

class TPZ_20Layers {
public:
    TPZ_20Layers();
    // Throws ECADOutOfBound "TPZ_20Layers.GetLayer: Index out of bound" outside 0..255.
    TPZ_21Layer& operator[](int index);
    const TPZ_21Layer& operator[](int index) const;
    static constexpr int Count() { return kLayerCount; }

    // Colour, width and name of every layer from Layers.ini ([LayersCol],
    // [LayersPen], [LayersName], keys "0".."255"), defaults defColor, 1 and
    // "Layer_<n>"; then Modified false everywhere. A missing file gives the defaults.
    void LoadSettings(const std::filesystem::path& file, std::uint32_t defColor = kDefaultLayersColor);
    // Colour, width and name of each modified layer into Layers.ini, keeping
    // the file's other entries. Throws std::runtime_error when it cannot be written.
    void SaveSettings(const std::filesystem::path& file) const;

private:
    std::array<std::unique_ptr<TPZ_21Layer>, kLayerCount> layers_;
};

}  // namespace vornik
