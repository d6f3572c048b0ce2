/*
 * Implements the layer's change tracking and the layer set's exchange with an INI file. Every
 * setter goes through a compare-then-store step that raises Modified only on a real change.
 * LoadSettings runs those setters and then clears Modified, so afterwards only edits made by the
 * user count. SaveSettings writes only layers whose Modified is set.
 */
#include "model/layers.h"

#include "config/ini_file.h"
#include "geometry/exceptions.h"

namespace vornik {

namespace {

constexpr std::string_view kColSection = "LayersCol";
constexpr std::string_view kPenSection = "LayersPen";
constexpr std::string_view kNameSection = "LayersName";

// The first `max` UTF-8 characters of text.
std::string CutCharacters(std::string_view text, std::size_t max) {
    std::size_t chars = 0, i = 0;
    for (; i < text.size(); ++i) {
        // Only bytes of the form 10xxxxxx continue a character. The loop breaks at the lead byte
        // of character max+1, so the continuation bytes of the last kept character stay. For
        // example, with max 2, "aéb" keeps "aé".
        bool lead = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (lead && chars++ == max) break;
    }
    return std::string(text.substr(0, i));
}

}  // namespace

std::string DefaultLayerName(int index) {
    return "Layer_" + std::to_string(index);
}

TPZ_21Layer::TPZ_21Layer(int index) : index_(index), name_(DefaultLayerName(index)) {}

void TPZ_21Layer::SetPen(const TLayerPen& pen) {
    if (pen == pen_) return;
    pen_ = pen;
    Modified = true;
}

void TPZ_21Layer::SetPenColor(std::uint32_t color) {
    TLayerPen p = pen_;
    p.Color = color;
    // The single-field setters go through SetPen, so the same compare-then-store and Modified rule
    // applies to them.
    SetPen(p);
}

void TPZ_21Layer::SetPenWidth(std::int32_t width) {
    TLayerPen p = pen_;
    p.Width = width;
    SetPen(p);
}

void TPZ_21Layer::SetBrush(const TLayerBrush& brush) {
    if (brush == brush_) return;
    brush_ = brush;
    Modified = true;
}

void TPZ_21Layer::SetName(std::string_view name) {
    std::string cut = CutCharacters(name, kLayerNameMax);
    if (cut == name_) return;
    name_ = std::move(cut);
    Modified = true;
}

void TPZ_21Layer::AssignStored(const TLayerPen& pen, const TLayerBrush& brush, std::string name) {
    pen_ = pen;
    brush_ = brush;
    // Only the name is cut to 31 characters here. Modified is left exactly as the caller set it.
    name_ = CutCharacters(name, kLayerNameMax);
}

TPZ_20Layers::TPZ_20Layers() {
    for (int i = 0; i < kLayerCount; ++i)
        layers_[static_cast<std::size_t>(i)] = std::make_unique<TPZ_21Layer>(i);
}

TPZ_21Layer& TPZ_20Layers::operator[](int index) {
    if (index < 0 || index >= kLayerCount) throw ECADOutOfBound("TPZ_20Layers.GetLayer: Index out of bound");
    return *layers_[static_cast<std::size_t>(index)];
}

const TPZ_21Layer& TPZ_20Layers::operator[](int index) const {
    // The const access reuses the non-const one, so both share the same bounds check and exception
    // text.
    return const_cast<TPZ_20Layers&>(*this)[index];
}

void TPZ_20Layers::LoadSettings(const std::filesystem::path& file, std::uint32_t defColor) {
    // A missing or unreadable file yields an empty INI, and every read then returns its default.
    IniFile ini = IniFile::Load(file).value_or(IniFile{});
    for (int i = 0; i < kLayerCount; ++i) {
        TPZ_21Layer& layer = (*this)[i];
        std::string key = std::to_string(i);
        layer.SetPenColor(static_cast<std::uint32_t>(ini.ReadInteger(kColSection, key, defColor)));
        layer.SetPenWidth(static_cast<std::int32_t>(ini.ReadInteger(kPenSection, key, 1)));
        layer.SetName(ini.ReadString(kNameSection, key, DefaultLayerName(i)));
        // The setters above may have raised Modified just from loading; clearing it means loaded
        // values are not treated as user changes.
        layer.Modified = false;
    }
}

void TPZ_20Layers::SaveSettings(const std::filesystem::path& file) const {
    // The existing file is loaded first so that sections and keys other than those written here
    // survive the save.
    IniFile ini = IniFile::Load(file).value_or(IniFile{});
    for (int i = 0; i < kLayerCount; ++i) {
        const TPZ_21Layer& layer = (*this)[i];
        if (!layer.Modified) continue;
        std::string key = std::to_string(i);
        ini.WriteInteger(kColSection, key, layer.Pen().Color);
        ini.WriteInteger(kPenSection, key, layer.Pen().Width);
        ini.WriteString(kNameSection, key, layer.Name());
    }
    ini.Save(file);
}

}  // namespace vornik
