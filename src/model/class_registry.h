#pragma once
// The table that maps the class indices stored in drawing files to graphic
// classes: 512 slots, filled once at start-up.
#include <array>
#include <string_view>

#include "model/graphic_object.h"

namespace vornik {

class TGraphicClassRegistry {
public:
    static constexpr int kSlots = 512;

    // Throws ECADOutOfBound "PZ_00RegisterClass: Out of bound registration
    // index" for an index outside 0..511 and ECADObjClassNotFound
    // "PZ_00RegisterClass: Index %d already allocated by %s" for a taken slot.
    void RegisterClass(int index, const TGraphicClass& cls);
    // The lowest index whose class has this name; throws ECADObjClassNotFound
    // "PZ_00FindClassIndex: <name> graphic class not found".
    int FindClassIndex(std::string_view className) const;
    // Throws ECADOutOfBound for an index outside 0..511 and
    // ECADObjClassNotFound "PZ_00FindClassByIndex: Index not registered".
    const TGraphicClass& FindClassByIndex(int index) const;

private:
    std::array<const TGraphicClass*, kSlots> slots_{};
};

// Registers the classes of the drawing model at their stored indices.
void RegisterModelClasses(TGraphicClassRegistry& registry);

// The program's registry, holding the model's classes from its first use on.
TGraphicClassRegistry& GraphicClasses();

// The registry operations on the program's registry.
void PZ_00RegisterClass(int index, const TGraphicClass& cls);
int PZ_00FindClassIndex(std::string_view className);
const TGraphicClass& PZ_00FindClassByIndex(int index);

// Writes the object's class index (int16) and its record; reads them back.
// Reading an index that is not registered throws ECADFileNotValid naming it.
void SaveObjectWithClass(TStreamWriter& w, const TGraphicObject& object);
std::unique_ptr<TGraphicObject> LoadObjectWithClass(TStreamReader& r, const TStreamContext& ctx);

}  // namespace vornik
