// The stored class indices of the drawing model's classes.
#include "model/bitmap_object.h"
#include "model/class_registry.h"
#include "model/containers.h"
#include "model/label.h"
#include "model/primitives.h"
#include "model/splines.h"
#include "model/stl_surface.h"
#include "model/vector_text.h"

namespace vornik {

// Each call pairs a stored class index with a class descriptor, so the number given to a class
// here decides which class that index yields when drawings are read back. The indices are not
// contiguous: 10, 20, 21 and 24 to 29 are not assigned here.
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
    registry.RegisterClass(12, TBitmap2D::StaticClass());
    registry.RegisterClass(13, TBSpline2D::StaticClass());
    registry.RegisterClass(14, TJustifiedVectText2D::StaticClass());
    registry.RegisterClass(15, TPunto2D::StaticClass());
    registry.RegisterClass(16, TCerchio2D::StaticClass());
    registry.RegisterClass(17, TArco2D::StaticClass());
    registry.RegisterClass(18, TFilledCerchio2D::StaticClass());
    registry.RegisterClass(19, TPZBSpline2D::StaticClass());
    // TInsert and TEtichetta take 22 and 23, after the gap at 20 and 21.
    registry.RegisterClass(22, TInsert::StaticClass());
    registry.RegisterClass(23, TEtichetta::StaticClass());
    registry.RegisterClass(30, TLine3D::StaticClass());
    registry.RegisterClass(31, TPZ_STLSurf::StaticClass());
}

}  // namespace vornik
