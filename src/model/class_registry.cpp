/*
 * Keeps a fixed table of 512 slots mapping the class indices written in drawing files to graphic
 * classes, filled once through RegisterModelClasses on first use. The free PZ_00 functions forward
 * to that single program-wide table. Saving writes an object's index, looked up by class name,
 * before its record; loading reads the index back and resolves it to the class that builds the
 * object.
 */
#include "model/class_registry.h"

#include <string>

#include "geometry/exceptions.h"

namespace vornik {

void TGraphicClassRegistry::RegisterClass(int index, const TGraphicClass& cls) {
    if (index < 0 || index >= kSlots)
        throw ECADOutOfBound("PZ_00RegisterClass: Out of bound registration index");
    // A slot can be filled only once; re-registering an index throws and names the class that
    // holds it.
    if (const TGraphicClass* taken = slots_[static_cast<std::size_t>(index)])
        throw ECADObjClassNotFound("PZ_00RegisterClass: Index " + std::to_string(index) +
                                   " already allocated by " + std::string(taken->Name));
    slots_[static_cast<std::size_t>(index)] = &cls;
}

int TGraphicClassRegistry::FindClassIndex(std::string_view className) const {
    // A linear scan from index 0, so a name registered in several slots resolves to the lowest
    // one.
    for (int i = 0; i < kSlots; ++i) {
        const TGraphicClass* cls = slots_[static_cast<std::size_t>(i)];
        if (cls && cls->Name == className) return i;
    }
    throw ECADObjClassNotFound("PZ_00FindClassIndex: " + std::string(className) + " graphic class not found");
}

const TGraphicClass& TGraphicClassRegistry::FindClassByIndex(int index) const {
    if (index < 0 || index >= kSlots)
        throw ECADOutOfBound("PZ_00FindClassByIndex: Out of bound registration index");
    const TGraphicClass* cls = slots_[static_cast<std::size_t>(index)];
    if (!cls) throw ECADObjClassNotFound("PZ_00FindClassByIndex: Index not registered");
    return *cls;
}

TGraphicClassRegistry& GraphicClasses() {
    // Initialized once on the first call, which also registers the model classes. The registry is
    // never deleted, so it stays valid for code running at program exit.
    static TGraphicClassRegistry* registry = [] {
        auto* r = new TGraphicClassRegistry;
        RegisterModelClasses(*r);
        return r;
    }();
    return *registry;
}

void PZ_00RegisterClass(int index, const TGraphicClass& cls) {
    GraphicClasses().RegisterClass(index, cls);
}
int PZ_00FindClassIndex(std::string_view className) {
    return GraphicClasses().FindClassIndex(className);
}
const TGraphicClass& PZ_00FindClassByIndex(int index) {
    return GraphicClasses().FindClassByIndex(index);
}

void SaveObjectWithClass(TStreamWriter& w, const TGraphicObject& object) {
    // Indices are below 512, so they fit the int16 written here.
    w.WriteI16(static_cast<std::int16_t>(PZ_00FindClassIndex(object.ClassName())));
    object.SaveToStream(w);
}

std::unique_ptr<TGraphicObject> LoadObjectWithClass(TStreamReader& r, const TStreamContext& ctx) {
    int index = r.ReadI16();
    const TGraphicClass* cls = nullptr;
    try {
        cls = &PZ_00FindClassByIndex(index);
    } catch (const EKernixException&) {
        throw ECADFileNotValid(r.FailMessage() + " Unknown graphic class index " + std::to_string(index));
    }
    // The resolved class reads the object's record from the stream.
    return ReadGraphicObject(*cls, r, ctx);
}

}  // namespace vornik
