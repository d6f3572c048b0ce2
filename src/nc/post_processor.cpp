#include "nc/post_processor.h"

#include <algorithm>
#include <cmath>

namespace vornik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSectionNames[] = {
    "Start_of_file",       "Tool_change",         "End_of_file",          "BeforeLaserRapidMove",
    "FirstLaserEngDotMove", "LaserEngDotMove",    "FirstLaserEngDotGreyMove", "LaserEngDotGreyMove",
    "LaserEngGreyFeedMove", "LaserEngRapidMove",  "LaserEngFeedMove",     "BeforeFirstFeedMove",
    "AfterFirstFeedMove",  "BeforeLastFeedMove",  "AfterLastFeedMove"};
static_assert(std::size(kSectionNames) == static_cast<std::size_t>(TPostSection::Count));

// A format value "w.p" (digits, an optional point and digits). Anything else
// would put stray text into every number of the program, so it falls back to
// the default.
std::string FormatValue(const IniFile& ini, const char* section, const std::string& key, const char* def) {
    std::string v = ini.ReadString(section, key, def);
    bool ok = !v.empty() && v.size() <= 8 && std::count(v.begin(), v.end(), '.') <= 1 &&
              std::all_of(v.begin(), v.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    return ok ? v : std::string(def);
}

int ReadInt(const IniFile& ini, const char* section, const char* key, int def) {
    long long v = ini.ReadInteger(section, key, def);
    return (v < -1000000000LL || v > 1000000000LL) ? def : static_cast<int>(v);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

}  // namespace

const char* PostSectionName(TPostSection s) { return kSectionNames[static_cast<std::size_t>(s)]; }

TPostProcessor::TPostProcessor() { LoadFrom(IniFile(), "", true, 0); }

fs::path TPostProcessor::PostFile(const fs::path& dataFolder, const std::string& name) {
    return dataFolder / "pst" / (name + ".pst");
}

std::optional<fs::path> TPostProcessor::CaptionFile(const fs::path& dataFolder, const std::string& name) {
    fs::path p = dataFolder / "pst" / (name + ".lng");
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
    return std::nullopt;
}

std::vector<std::string> TPostProcessor::ListPosts(const fs::path& dataFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dataFolder / "pst", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (Lower(p.extension().string()) == ".pst") names.push_back(p.stem().string());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void TPostProcessor::Load(const fs::path& dataFolder, const std::string& name, bool millimetres, double systemTol) {
    auto ini = IniFile::Load(PostFile(dataFolder, name));
    LoadFrom(ini ? *ini : IniFile(), name, millimetres, systemTol);
}

std::shared_ptr<const TPostProcessor> TPostProcessor::Read(const fs::path& dataFolder,
                                                           const std::string& name, bool millimetres,
                                                           double systemTol) {
    auto post = std::make_shared<TPostProcessor>();
    post->Load(dataFolder, name, millimetres, systemTol);
    return post;
}

void TPostProcessor::LoadFrom(const IniFile& ini, const std::string& name, bool millimetres, double systemTol) {
    const char* D = "Default";
    PstVersion = ReadInt(ini, D, "PstVersion", 2);
    PostName = name;

    OutputSeq = ini.ReadBool("Block Numbering", "OutputSeq", false);
    SeqPref = ini.ReadString("Block Numbering", "Pref", "N");
    SeqStart = ini.ReadInteger("Block Numbering", "SeqStart", 1);
    SeqInc = ini.ReadInteger("Block Numbering", "SeqInc", 1);
    SeqMax = ini.ReadInteger("Block Numbering", "SeqMax", 999999);

    UnitName = millimetres ? "MM" : "INCH";
    FormatAxis = "%" + FormatValue(ini, "Units", UnitName + "_FormatAxis", millimetres ? "1.3" : "1.4") + "f";
    FormatF = "%" + FormatValue(ini, "Units", UnitName + "_FormatF", millimetres ? "1.1" : "1.2") + "f";
    UnitGCode = ini.ReadString("Units", UnitName + "_GCode", "");
    FormatDwell = "%" + FormatValue(ini, "Units", UnitName + "_FormatDwell", millimetres ? "1.1" : "1.2") + "f";

    XPref = ini.ReadString("X Axis", "Pref", "X");
    XScale = ini.ReadFloat("X Axis", "Scale", 1.0);
    YPref = ini.ReadString("Y Axis", "Pref", "Y");
    YScale = ini.ReadFloat("Y Axis", "Scale", 1.0);
    ZPref = ini.ReadString("Z Axis", "Pref", "Z");
    ZScale = ini.ReadFloat("Z Axis", "Scale", 1.0);
    Scaling = std::fabs(XScale - 1) > systemTol || std::fabs(YScale - 1) > systemTol ||
              std::fabs(ZScale - 1) > systemTol;
    RotaryPref = ini.ReadString("Rotary Axis", "Pref", "C");
    FormatRotary = "%" + FormatValue(ini, "Rotary Axis", "Format", "1.3") + "f";

    IPref = ini.ReadString("ArcDef", "IPref", "I");
    JPref = ini.ReadString("ArcDef", "JPref", "J");
    KPref = ini.ReadString("ArcDef", "KPref", "K");
    RPref = ini.ReadString("ArcDef", "RPref", "R");
    ArcXYModal = ini.ReadBool("ArcDef", "XYModal", true);
    ArcOutput = ReadInt(ini, "ArcDef", "ArcOutput", 0);
    ArcCenter = ReadInt(ini, "ArcDef", "ArcCenter", 1);

    ToolPref = ini.ReadString("Tool", "Pref", "T");
    FormatTool = "%" + FormatValue(ini, "Tool", "Format", "1.1") + "d";
    ToolOffLen = ini.ReadString("Tool", "Tofflen", "H");
    FeedPref = ini.ReadString("Feed", "Pref", "F");
    FeedRapid = ini.ReadString("Feed", "Rapid", "");
    RapidFeedrate = ini.ReadFloat("Feed", "RapidFeedrate", 2000);
    DwellPref = ini.ReadString("Dwell", "Pref", "P");
    GasValuePref = ini.ReadString("Gas", "ValuePref", "P");
    GasDelayPref = ini.ReadString("Gas", "DelayPref", "P");
    Power1Pref = ini.ReadString("Power", "Power1Pref", "S");
    Power2Pref = ini.ReadString("Power", "Power2Pref", "S");
    // A laser's power is a percentage; a post that names the controller's
    // largest S value has it written on that range.
    MaxS = std::max(0LL, ini.ReadInteger("Power", "MaxS", 0));
    DefaultLaserMode = Lower(ini.ReadString("Power", "LaserMode", "dynamic")) == "constant" ? 1 : 2;
    SpindleCW = ini.ReadString("MCode", "SpindleCW", "M3");
    SpindleCCW = ini.ReadString("MCode", "SpindleCCW", "M4");
    SpindleOff = ini.ReadString("MCode", "SpindleOff", "M5");
    CoolantOn = ini.ReadString("MCode", "CoolantOn", "M8");
    CoolantOff = ini.ReadString("MCode", "CoolantOff", "M9");
    SpindleCWCoolOn = ini.ReadString("MCode", "SpindleCWCoolOn", "M13");
    SpindleCCWCoolOn = ini.ReadString("MCode", "SpindleCCWCoolOn", "M14");
    LaserConstant = ini.ReadString("MCode", "LaserConstant", "M3");
    LaserDynamic = ini.ReadString("MCode", "LaserDynamic", "M4");
    GRapid = ini.ReadString("GCode", "Rapid", "G0");
    GLinear = ini.ReadString("GCode", "Linear", "G1");
    GCircularCW = ini.ReadString("GCode", "Circular_CW", "G2");
    GCircularCCW = ini.ReadString("GCode", "Circular_CCW", "G3");
    XILSuffixCW = ini.ReadString("GCode", "XILSuffix_CW", "");
    XILSuffixCCW = ini.ReadString("GCode", "XILSuffix_CCW", "");
    SBO_XYPref = ini.ReadString("ShopBot", "SBO_XYPref", "");
    SBO_XYZPref = ini.ReadString("ShopBot", "SBO_XYZPref", "");

    XYZModal = ini.ReadBool(D, "XYZModal", false);
    bool gModal = ini.ReadBool(D, "GModal", false);
    G0Modal = ini.ReadBool(D, "G0Modal", gModal);
    G1Modal = ini.ReadBool(D, "G1Modal", gModal);
    G2Modal = G3Modal = ini.ReadBool(D, "G2-G3Modal", gModal);
    FModal = ini.ReadBool(D, "FModal", true);
    DelZero = ini.ReadBool(D, "DelZero", false);
    IncrementalMode = ini.ReadBool(D, "Incremental_mode", false);
    OmitZ = ini.ReadBool(D, "Omit_Z", false);
    LPJPost = ini.ReadBool(D, "LPJ_Post", false);
    Separator = ini.ReadBool(D, "Spaces", true) ? " " : "";
    FileExtension = Lower(ini.ReadString(D, "File_extension", "NC"));
    StartComment = ini.ReadString(D, "StartComment", "(");
    EndComment = ini.ReadString(D, "EndComment", ")");

    CCompLeft = ini.ReadString("CComp", "Left", "G41");
    CCompRight = ini.ReadString("CComp", "Right", "G42");
    CCompNone = ini.ReadString("CComp", "None", "G40");
    CCompOffset = ini.ReadString("CComp", "Offset", "D");
    // Far more template lines than any post needs; the bound keeps a typo
    // from making the loader probe millions of keys.
    MaxLinesSection = std::clamp(ReadInt(ini, D, "MaxLinesSection", 20), 0, 10000);
    DialectText = ini.ReadString(D, "Dialect", "ISO");
    if (DialectText == "ISO") Dialect = TPostDialect::ISO;
    else if (DialectText == "HEI") Dialect = TPostDialect::HEI;
    else if (DialectText == "XIL") Dialect = TPostDialect::XIL;
    else if (DialectText == "SBO") Dialect = TPostDialect::SBO;
    else if (DialectText == "LASER") Dialect = TPostDialect::LASER;
    else Dialect = TPostDialect::Other;

    Comments.clear();
    for (int i = 1; i <= 50; ++i) {
        std::string line = ini.ReadString("Post Comment", std::to_string(i), "");
        if (line.empty()) break;
        Comments.push_back(line);
    }

    for (std::size_t s = 0; s < Sections.size(); ++s) {
        Sections[s].clear();
        for (int i = 1; i <= MaxLinesSection; ++i) {
            std::string line = ini.ReadString(kSectionNames[s], std::to_string(i), "");
            if (!line.empty()) Sections[s].push_back(line);
        }
    }
    BeforeFirstFeedPresent = !Section(TPostSection::BeforeFirstFeedMove).empty();
    AfterFirstFeedPresent = !Section(TPostSection::AfterFirstFeedMove).empty();
    BeforeLastFeedPresent = !Section(TPostSection::BeforeLastFeedMove).empty();
    AfterLastFeedPresent = !Section(TPostSection::AfterLastFeedMove).empty();

    CycleDepthPrefix = ini.ReadString("Cycle", "DepthPrefix", "Z");
    CycleRefHeightPrefix = ini.ReadString("Cycle", "Ref_heightPrefix", "R");
    CycleRetractHeightPrefix = ini.ReadString("Cycle", "Retract_heightPrefix", "Q");
    CycleReturnRPlane = ini.ReadString("Cycle", "ReturnRPlane", "G99");
    CycleReturnZPlane = ini.ReadString("Cycle", "ReturnZPlane", "G98");
    CyclePeckIncrementPrefix = ini.ReadString("Cycle", "Peck_incrementPrefix", "Q");
    CyclePitchPrefix = ini.ReadString("Cycle", "PitchPrefix", "F");
    for (int c = 0; c < 3; ++c) {
        std::string sec = "Cycle_" + std::to_string(c + 1);
        TPostCycle& cyc = Cycles[static_cast<std::size_t>(c)];
        cyc = TPostCycle();
        cyc.Exploded = ini.ReadBool(sec, "Exploded", true);
        auto add = [&](std::vector<std::string>& list, const char* key) {
            std::string v = ini.ReadString(sec, key, "");
            if (!v.empty()) list.push_back(v);
        };
        add(cyc.Def, "BeforeCycle_def");
        add(cyc.Def, "Cycle_def");
        add(cyc.Move, "Cycle_move");
        add(cyc.Cancel, "Cycle_cancel");
        add(cyc.Cancel, "AfterCycle_cancel");
    }

    MachineType = ini.ReadString(D, "MachineType", "");
    if (MachineType == "Lathe") Dialect = TPostDialect::Lathe;
    XMode = ini.ReadString("X Axis", "X_Mode", "");
    HomeX = ini.ReadFloat("HomePosition", "X", 5.0);
    HomeZ = ini.ReadFloat("HomePosition", "Z", 1.0);

    BlockCounter = SeqStart;
}

}  // namespace vornik
