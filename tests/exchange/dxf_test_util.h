#pragma once
// Small DXF texts for the exchange tests: a list of (code, value) pairs
// becomes the lines of a file.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vornik::test {

using DxfGroups = std::vector<std::pair<int, std::string>>;

// The pairs as DXF lines ended by `eol`.
inline std::string Dxf(const DxfGroups& groups, const std::string& eol = "\n") {
    std::string s;
    for (const auto& [code, value] : groups) s += std::to_string(code) + eol + value + eol;
    return s;
}

// One section of the given name holding the groups.
inline DxfGroups Section(const std::string& name, const DxfGroups& body) {
    DxfGroups g{{0, "SECTION"}, {2, name}};
    g.insert(g.end(), body.begin(), body.end());
    g.push_back({0, "ENDSEC"});
    return g;
}

inline DxfGroups Join(std::initializer_list<DxfGroups> parts) {
    DxfGroups g;
    for (const auto& p : parts) g.insert(g.end(), p.begin(), p.end());
    return g;
}

// A whole file: the sections, then 0 EOF.
inline std::string DxfFile(std::initializer_list<DxfGroups> sections) {
    DxfGroups g = Join(sections);
    g.push_back({0, "EOF"});
    return Dxf(g);
}

}  // namespace vornik::test
