#pragma once
// A triangle surface shown in the drawing (an imported STL file). Stored in
// drawings as a binary STL stream; ASCII STL is read, never written.
#include <array>
#include <vector>

#include "model/containers.h"

namespace vornik {

// One facet: the stored normal and three vertices, drawing units.
struct TStlTriangle {
    std::array<float, 3> Normal{};
    std::array<std::array<float, 3>, 3> Vertices{};
    friend bool operator==(const TStlTriangle&, const TStlTriangle&) = default;
};

// Reads a surface mesh. When one of the next 80 bytes (the binary header,
// inspected without consuming it) is a control character (1..31) the rest of
// the stream is taken as ASCII STL text; otherwise the binary form: the
// 80-byte header, the triangle count (uint32) and 50 bytes per triangle
// (normal, three vertices, a 2-byte attribute that is ignored). A binary
// triangle whose vertices turn against its stored normal gets its vertex
// order reversed. Throws ECADFileNotValid on a short stream, a count beyond
// what the stream holds or an ASCII number that is not a number.
std::vector<TStlTriangle> ReadStlMesh(TStreamReader& r);
// The binary form with a short ASCII header and attributes 0.
void WriteStlMesh(TStreamWriter& w, const std::vector<TStlTriangle>& mesh);

class TPZ_STLSurf : public TObject3D {
    VORNIK_GRAPHIC_CLASS(TPZ_STLSurf)
public:
    explicit TPZ_STLSurf(std::int32_t id) : TObject3D(id) {}

    std::vector<TStlTriangle> Mesh;

    // The vertices' box through the model transformation.
    void ComputeExtension() override;
    // The TObject2D part, then the mesh (ReadStlMesh / WriteStlMesh).
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    void Assign(const TGraphicObject& source) override;
};

}  // namespace vornik
