// Fuzz target: reading a DXF file never crashes, hangs or allocates without
// bound, whatever the bytes; a broken file is reported as EDXFNotValid.
#include <cstdint>
#include <string>

#include "exchange/dxf_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vornik::TDXFRead r(std::string(reinterpret_cast<const char*>(data), size), "fuzz.dxf");
    if (r.Failed) return 0;
    try {
        vornik::TDXFGroupTable table;
        int version = vornik::kDXFDefaultVersion;
        while (r.CurrentSection != vornik::kDXFNoSection || !r.AtEnd()) {
            switch (r.CurrentSection) {
                case vornik::kDXFHeader:
                    version = vornik::ReadDXFHeader(r).Version;
                    break;
                case vornik::kDXFTables:
                    vornik::ReadDXFLayers(r, version);
                    break;
                case vornik::kDXFBlocks:
                case vornik::kDXFEntities:
                    while (r.ReadEntityGroups(0, table) && !r.AtEntity("ENDSEC")) {
                    }
                    break;
                default:
                    break;
            }
            if (r.AtEnd()) break;
            r.NextSection();
            if (r.CurrentSection == vornik::kDXFNoSection && (r.AtEnd() || r.AtEntity("EOF"))) break;
        }
    } catch (const vornik::EDXFNotValid&) {
    }
    return 0;
}
