// The stored class indices of the drawing model's classes.
#include "model/class_registry.h"
#include "model/containers.h"

namespace vornik {

void RegisterModelClasses(TGraphicClassRegistry& registry) {
    registry.RegisterClass(0, TContainer2D::StaticClass());
    registry.RegisterClass(1, TSourceBlock2D::StaticClass());
    registry.RegisterClass(2, TBlock2D::StaticClass());
    registry.RegisterClass(22, TInsert::StaticClass());
}

}  // namespace vornik
