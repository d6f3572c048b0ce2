#pragma once
// The label: a few single-line texts, each with its own place, height and
// character spacing, later rendered with a stroke font into polylines. The
// model keeps its entries and their stored form; building the polylines
// belongs to the text-from-fonts code.
#include <memory>
#include <string>
#include <vector>

#include "model/containers.h"

namespace vornik {

// One line of a label. Coordinates and height in drawing units.
struct TDatiEtichetta {
    std::string Text;  // single-byte characters, as stored
    float X = 0, Y = 0;
    float Height = 10;
    float Spacing = 1;
    friend bool operator==(const TDatiEtichetta&, const TDatiEtichetta&) = default;
};

class TEtichetta : public TObject2D {
    VORNIK_GRAPHIC_CLASS(TEtichetta)
public:
    // One entry with the defaults.
    explicit TEtichetta(std::int32_t id) : TObject2D(id), Entries(1) {}

    std::vector<TDatiEtichetta> Entries;  // EntryCount is Entries.size()
    std::int32_t FontIndex = 0;           // position of the stroke font in the font list
    bool ForOperation = false;            // an operation's label; set for every label read
    // The polylines of the last apply: the drawing label's container belongs
    // to the drawing, an operation label's to the label (OwnContainer).
    TContainer2D* Container = nullptr;
    std::unique_ptr<TContainer2D> OwnContainer;

    std::int32_t EntryCount() const { return static_cast<std::int32_t>(Entries.size()); }
    // The "+" and "-" of the label's sheet: a new entry with the defaults at
    // the end; the last entry removed (none left is allowed).
    void AddEntry() { Entries.emplace_back(); }
    void RemoveLastEntry() {
        if (!Entries.empty()) Entries.pop_back();
    }

    // The box of the last apply's container, or the empty box.
    void ComputeExtension() override;
    // EntryCount (int32); per entry the text as length (int32) and bytes
    // (none for a length below 1), X, Y, Height, Spacing (singles); then
    // FontIndex (int32). Reading sets ForOperation. A negative entry count or
    // more entries than the stream can hold throws ECADFileNotValid.
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    void Assign(const TGraphicObject& source) override;
};

}  // namespace vornik
