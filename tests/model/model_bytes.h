#pragma once
// Helpers for the object stream tests: a byte builder that lays out expected
// records field by field (so a fixture reads like the record's layout), and
// a round trip through the class registry.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "geometry/stream.h"
#include "model/class_registry.h"

namespace vornik::test {

class Bytes {
public:
    Bytes& U8(std::uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    Bytes& U16(std::uint16_t v) { return Raw(&v, 2); }
    Bytes& I16(std::int16_t v) { return Raw(&v, 2); }
    Bytes& I32(std::int32_t v) { return Raw(&v, 4); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& Text(const std::string& s) { return Raw(s.data(), s.size()); }
    Bytes& Append(const std::vector<std::uint8_t>& v) {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    // A point: X, Y, W.
    Bytes& Pt(double x, double y, double w = 1) { return F64(x).F64(y).F64(w); }
    // The header: ID, layer, flags (visible | enabled for 3).
    Bytes& Header(std::int32_t id, std::uint8_t layer, std::uint8_t flags = 3) {
        return I32(id).U8(layer).U8(flags);
    }
    // The 128-byte identity matrix.
    Bytes& Identity() {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) F64(r == c ? 1.0 : 0.0);
        return *this;
    }
    const std::vector<std::uint8_t>& Get() const { return b_; }

private:
    // The tests run on little-endian machines only, as the file format does.
    Bytes& Raw(const void* p, std::size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        b_.insert(b_.end(), c, c + n);
        return *this;
    }
    std::vector<std::uint8_t> b_;
};

inline std::vector<std::uint8_t> Save(const TGraphicObject& o) {
    TStreamWriter w;
    o.SaveToStream(w);
    return w.TakeBytes();
}

// Reads a record of the object's class written by Save.
inline std::unique_ptr<TGraphicObject> Load(const TGraphicClass& cls, const std::vector<std::uint8_t>& bytes,
                                            const TStreamContext& ctx = {}) {
    TStreamReader r(bytes);
    auto o = ReadGraphicObject(cls, r, ctx);
    if (!r.AtEnd()) throw std::runtime_error("record not read to its end");
    return o;
}

}  // namespace vornik::test
