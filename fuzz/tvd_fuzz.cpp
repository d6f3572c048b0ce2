// Fuzz target: reading a drawing file (and a block library) never crashes,
// hangs or allocates without bound; what was read can be written again.
#include <cstdint>
#include <span>

#include "geometry/exceptions.h"
#include "model/drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    vornik::TPZ_01Cmp2D drawing;
    try {
        vornik::TStreamReader r(bytes);
        drawing.LoadFromStream(r, false);
    } catch (const vornik::EKernixException&) {
        // An invalid file: what was read before stays and must be writable.
    }
    vornik::TStreamWriter w;
    drawing.SaveToStream(w);
    try {
        vornik::TStreamReader r(bytes);
        drawing.LoadLibrary(r);
    } catch (const vornik::EKernixException&) {
    }
    return 0;
}
