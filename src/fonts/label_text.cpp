/*
 * Builds label geometry from stroke-font text and keeps a label linked to its container.
 * LabelGeometry draws each entry through one TTesto2Container, changing only the height and
 * spacing per entry. ApplyLabel puts the result into the drawing, replacing the old container, or
 * into the label itself. RelinkLabelContainer regenerates the geometry and searches the drawing
 * for an identical container.
 */
#include "fonts/label_text.h"

#include "model/primitives.h"

namespace vornik {

std::u32string LabelCharacters(const std::string& text) {
    std::u32string characters;
    characters.reserve(text.size());
    // Each byte becomes one character 0..255 with no UTF-8 decoding, so stored bytes C3 A9 give
    // two characters, 0xC3 and 0xA9.
    for (char c : text) characters.push_back(static_cast<unsigned char>(c));
    return characters;
}

TTextGeometry LabelGeometry(const TEtichetta& label, const TVectFont& font) {
    TTextGeometry result;
    result.Container = std::make_unique<TContainer2D>(-1);
    TTesto2Container settings;
    for (const TDatiEtichetta& entry : label.Entries) {
        settings.SetTextHeight(entry.Height);
        settings.SetCharSpacing(entry.Spacing);
        std::vector<std::unique_ptr<TPolyline2D>> polylines;
        // The entry's own X and Y give the baseline, so LineSpacing and TextAngle play no part and
        // nothing is rotated.
        settings.StrokeTextPolylines(LabelCharacters(entry.Text), entry.X, entry.Y, font, polylines,
                                     &result.Missing);
        for (auto& p : polylines) result.Container->Objects.Add(std::move(p));
    }
    result.Container->ComputeExtension();
    return result;
}

TEtichetta& DrawingLabel(TPZ_01Cmp2D& drawing) {
    if (!drawing.Label) drawing.Label = drawing.AddObject(-1, std::make_unique<TEtichetta>(-1));
    // Cleared on every call, not only when the label is new.
    drawing.Label->ForOperation = false;
    return *drawing.Label;
}

std::vector<char32_t> ApplyLabel(TEtichetta& label, const TVectFont& font, TPZ_01Cmp2D* drawing) {
    TTextGeometry geometry = LabelGeometry(label, font);
    if (drawing) {
        // The old container is deleted only while the drawing still holds that same object under
        // its ID, so a stale link removes nothing.
        if (label.Container && drawing->GetObject(label.Container->ID) == label.Container)
            drawing->DeleteObject(label.Container->ID);
        label.Container = drawing->AddObject(-1, std::move(geometry.Container));
    } else {
        label.OwnContainer = std::move(geometry.Container);
        label.Container = label.OwnContainer.get();
    }
    label.ComputeExtension();
    return std::move(geometry.Missing);
}

namespace {

std::vector<std::vector<TPoint2D>> PolylinePoints(const TContainer2D& container) {
    std::vector<std::vector<TPoint2D>> paths;
    container.Objects.ForEach([&](const TGraphicObject& object) {
        const auto* polyline = dynamic_cast<const TPolyline2D*>(&object);
        if (!polyline) {
            // Other objects become a one-point path at 1e300, which keeps positions aligned and
            // matches no generated point.
            paths.push_back({});  // anything else never matches
            paths.back().push_back(TPoint2D(1e300, 1e300));
            return;
        }
        const auto points = polyline->ControlPoints.Points();
        paths.emplace_back(points.begin(), points.end());
    });
    return paths;
}

bool SamePaths(const std::vector<std::vector<TPoint2D>>& a, const std::vector<std::vector<TPoint2D>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (std::size_t k = 0; k < a[i].size(); ++k)
            if (a[i][k].X != b[i][k].X || a[i][k].Y != b[i][k].Y) return false;
    }
    return true;
}

}  // namespace

bool RelinkLabelContainer(TPZ_01Cmp2D& drawing, TEtichetta& label, const TVectFont& font) {
    // An existing link is kept without checking it.
    if (label.Container) return true;
    const auto wanted = PolylinePoints(*LabelGeometry(label, font).Container);
    TContainer2D* found = nullptr;
    drawing.Objects.ForEach([&](TGraphicObject& object) {
        auto* container = dynamic_cast<TContainer2D*>(&object);
        if (found || !container || dynamic_cast<TSourceBlock2D*>(container)) return;
        // Only plain TContainer2D objects qualify; the first whose paths match wins.
        if (typeid(*container) != typeid(TContainer2D)) return;  // blocks and other kinds
        if (SamePaths(PolylinePoints(*container), wanted)) found = container;
    });
    // With no match the label stays unlinked, and the next apply adds a new container.
    label.Container = found;
    label.ComputeExtension();
    return found != nullptr;
}

}  // namespace vornik
