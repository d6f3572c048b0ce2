// The stored class indices of the drawing model's classes.
#include "model/class_registry.h"
#include "model/containers.h"
#include "model/primitives.h"

namespace vornik {

void RegisterModelClasses(TGraphicClassRegistry& registry) {
    registry.RegisterClass(0, TContainer2D::StaticClass());
    registry.RegisterClass(1, TSourceBlock2D::StaticClass());
    registry.RegisterClass(2, TBlock2D::StaticClass());
    registry.RegisterClass(3, TLine2D::StaticClass());
    registry.RegisterClass(4, TPolyline2D::StaticClass());
    registry.RegisterClass(5, TPolygon2D::StaticClass());
    registry.RegisterClass(6, TRectangle2D::StaticClass());
    registry.RegisterClass(7, TEllipseOpen2D::StaticClass());
    registry.RegisterClass(8, TEllipse2D::StaticClass());
    registry.RegisterClass(9, TFilledEllipse2D::StaticClass());
    registry.RegisterClass(11, TFrame2D::StaticClass());
    registry.RegisterClass(15, TPunto2D::StaticClass());
    registry.RegisterClass(16, TCerchio2D::StaticClass());
    registry.RegisterClass(17, TArco2D::StaticClass());
    registry.RegisterClass(18, TFilledCerchio2D::StaticClass());
    registry.RegisterClass(22, TInsert::StaticClass());
}

}  // namespace vornik
