// Fuzz target: backplotting a G-code file never crashes, hangs or allocates
// without bound, whatever the lines, under each dialect the reader knows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "simulation/simulator.h"

namespace {

struct NoDisplay final : vornik::ISimDisplay {
    void Polyline(vornik::TSimLineKind, const vornik::TSimStyle&,
                  std::span<const vornik::TSpacePoint>) override {}
};

// Posts that change how a line is read: the plain ISO default, centre offsets
// with a rapid feed word, centre minus start, incremental, the conversational
// dialect and a lathe in diameter mode.
constexpr std::string_view kPosts[] = {
    "",
    "[ArcDef]\nArcCenter=2\n[Feed]\nRapid=F9999\nPref=F\n",
    "[ArcDef]\nArcCenter=3\nIPref=I\nJPref=J\nRPref=R\n[Default]\nStartComment=;\n",
    "[Default]\nIncremental_mode=1\nStartComment=\n",
    "[Default]\nDialect=HEI\n[Feed]\nRapid=FMAX\n",
    "[Default]\nMachineType=Lathe\n[X Axis]\nX_Mode=Diameter\n[ArcDef]\nArcCenter=2\n",
};

// The reader and writer of each post, loaded once: loading takes longer than
// reading most inputs. Each input gets fresh copies.
struct Spelling {
    vornik::TScriveGCode writer;
    vornik::TLeggeGCode reader;
};

const std::vector<Spelling>& Spellings(const vornik::TAppConfig& config) {
    static const std::vector<Spelling> spellings = [&] {
        std::vector<Spelling> list;
        for (std::string_view post : kPosts) {
            const vornik::IniFile ini = vornik::IniFile::Parse(post);
            Spelling s{vornik::TScriveGCode(config.CoordFormat, config.SystemTol), vornik::TLeggeGCode()};
            s.writer.LoadFrom(ini, "Fuzz", config.Unit, config.SystemTol);
            s.reader.LoadFrom(ini, "Fuzz", config.Unit, config.SystemTol);
            list.push_back(std::move(s));
        }
        return list;
    }();
    return spellings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const vornik::TAppConfig config;
    for (const Spelling& spelling : Spellings(config)) {
        vornik::TScriveGCode writer = spelling.writer;
        vornik::TLeggeGCode reader = spelling.reader;
        NoDisplay display;
        vornik::TSimulatore2D sim(config, nullptr, writer, reader, display);
        sim.BackplotStart();
        // Lines as the program splits a file: at LF, a CR before it dropped.
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            std::string line(
                text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
            pos = nl == std::string_view::npos ? text.size() : nl + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            sim.BackplotLine(line);
        }
        sim.BackplotEnd();
        (void)sim.TimeText();
    }
    return 0;
}
