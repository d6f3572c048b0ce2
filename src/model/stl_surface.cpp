/*
 * Reads and writes triangle meshes in the STL layout and keeps one as the mesh of a surface
 * object. ReadStlMesh looks at up to the first 80 bytes and hands the stream to the text reader
 * when any of them is a byte from 1 to 31; otherwise it uses the binary reader. WriteStlMesh
 * always writes the binary layout. The surface object stores its mesh after its base fields and
 * derives its 3D box from the vertices, passed through the model transform when one is set.
 */
#include "model/stl_surface.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "config/number_format.h"

namespace vornik {

VORNIK_DEFINE_GRAPHIC_CLASS(TPZ_STLSurf)

namespace {

constexpr std::size_t kHeaderSize = 80;
// Each binary triangle takes 50 bytes: twelve 4-byte floats (normal, then three corners) and a
// 2-byte attribute word.
constexpr std::size_t kTriangleSize = 50;
constexpr std::string_view kHeaderText = "Vornik surface mesh";

bool HasControlCharacter(std::span<const std::uint8_t> bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 1 && b <= 31; });
}

// (b - a) x (c - a) . n, the sign telling whether the vertices turn with the normal.
double Orientation(const TStlTriangle& t) {
    const auto& [a, b, c] = t.Vertices;
    double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return nx * t.Normal[0] + ny * t.Normal[1] + nz * t.Normal[2];
}

std::vector<TStlTriangle> ReadBinary(TStreamReader& r) {
    r.Skip(kHeaderSize);
    std::uint32_t count = r.ReadU32();
    r.RequireRecords(count, kTriangleSize);
    std::vector<TStlTriangle> mesh(count);
    for (TStlTriangle& t : mesh) {
        for (float& f : t.Normal) f = r.ReadSingle();
        for (auto& v : t.Vertices)
            for (float& f : v) f = r.ReadSingle();
        r.Skip(2);
        // A negative result means the corners turn against the stored normal, so reversing them
        // makes the winding agree with it. A zero result, from a degenerate triangle or a zero
        // normal, keeps the order read.
        if (Orientation(t) < 0) std::reverse(t.Vertices.begin(), t.Vertices.end());
    }
    return mesh;
}

// "facet normal nx ny nz" starts a triangle, "vertex x y z" adds a corner;
// every other word ("solid", "outer", "loop", names) is skipped.
std::vector<TStlTriangle> ReadAscii(TStreamReader& r) {
    // The words below are views into this string, so it must outlive them.
    std::string text = r.ReadString(r.Remaining());
    std::vector<std::string_view> words;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t start = 0;
        while (start < rest.size() && std::isspace(static_cast<unsigned char>(rest[start]))) ++start;
        std::size_t end = start;
        while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
        if (end > start) words.push_back(rest.substr(start, end - start));
        rest.remove_prefix(end);
    }
    // A keyword at the end without three following words, or a word that does not parse as a
    // number, makes the reader fail.
    auto number = [&](std::size_t i) -> float {
        if (i >= words.size()) r.Fail();
        std::optional<double> v = ParseDouble(words[i]);
        if (!v) r.Fail();
        return static_cast<float>(*v);
    };
    std::vector<TStlTriangle> mesh;
    TStlTriangle current;
    int corners = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "normal") {
            for (int k = 0; k < 3; ++k) current.Normal[static_cast<std::size_t>(k)] = number(i + 1 + k);
            // Steps past the three numbers just read, so they are not taken for keywords.
            i += 3;
        } else if (words[i] == "vertex") {
            auto& v = current.Vertices[static_cast<std::size_t>(corners)];
            for (int k = 0; k < 3; ++k) v[static_cast<std::size_t>(k)] = number(i + 1 + k);
            i += 3;
            // A final triangle with fewer than three vertices is never pushed and is dropped.
            if (++corners == 3) {
                mesh.push_back(current);
                // The reset gives a facet without a normal line a zero normal.
                current = {};
                corners = 0;
            }
        }
    }
    return mesh;
}

}  // namespace

std::vector<TStlTriangle> ReadStlMesh(TStreamReader& r) {
    // The test reads from the copy peek, and the chosen reader is handed r.
    TStreamReader peek = r;
    // The min keeps a file shorter than 80 bytes from being over-read; an empty stream goes to the
    // binary reader.
    if (HasControlCharacter(peek.ReadBytes(std::min(kHeaderSize, peek.Remaining())))) return ReadAscii(r);
    return ReadBinary(r);
}

void WriteStlMesh(TStreamWriter& w, const std::vector<TStlTriangle>& mesh) {
    // Zero-filled, so the header text is followed by zero bytes up to 80.
    std::array<std::uint8_t, kHeaderSize> header{};
    std::copy(kHeaderText.begin(), kHeaderText.end(), header.begin());
    w.WriteBytes(header);
    w.WriteU32(static_cast<std::uint32_t>(mesh.size()));
    for (const TStlTriangle& t : mesh) {
        for (float f : t.Normal) w.WriteSingle(f);
        for (const auto& v : t.Vertices)
            for (float f : v) w.WriteSingle(f);
        w.WriteU16(0);
    }
}

void TPZ_STLSurf::ComputeExtension() {
    if (Mesh.empty()) {
        SetBox3D({});
        return;
    }
    const auto& first = Mesh.front().Vertices.front();
    // The box starts at the first vertex, so the origin enters the box only when a vertex lies
    // there.
    TRect3D box{{first[0], first[1], first[2]}, {first[0], first[1], first[2]}};
    for (const TStlTriangle& t : Mesh)
        for (const auto& v : t.Vertices)
            box = RectUnion(box, TRect3D{{v[0], v[1], v[2]}, {v[0], v[1], v[2]}});
    SetBox3D(HasTransform() ? TransformBox3D(box, GetModelTransform()) : box);
}

void TPZ_STLSurf::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TObject2D::LoadFromStream(r, ctx);
    Mesh = ReadStlMesh(r);
}

void TPZ_STLSurf::SaveToStream(TStreamWriter& w) const {
    TObject2D::SaveToStream(w);
    WriteStlMesh(w, Mesh);
}

void TPZ_STLSurf::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TObject3D::Assign(source);
    // Mesh is copied only from another surface of this type; any other source leaves it unchanged.
    if (const auto* src = dynamic_cast<const TPZ_STLSurf*>(&source)) Mesh = src->Mesh;
}

}  // namespace vornik
