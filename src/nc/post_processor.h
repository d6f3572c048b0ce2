#pragma once
// TPostProcessor: a loaded post-processor definition (*.pst). It fixes how a
// machining program is spelled for one controller: word letters and codes,
// number formats, modal words, block numbering, arcs, the dialect and the
// template sections whose lines are copied into the output with their
// bracketed tokens replaced. Once loaded it is not changed: the G-code writer
// and reader hold one loaded post together.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ini_file.h"

namespace vornik {

enum class TPostDialect { ISO, HEI, XIL, SBO, LASER, Other, Lathe };

// The template sections, in the order they are read.
enum class TPostSection {
    Start_of_file,
    Tool_change,
    End_of_file,
    BeforeLaserRapidMove,
    FirstLaserEngDotMove,
    LaserEngDotMove,
    FirstLaserEngDotGreyMove,
    LaserEngDotGreyMove,
    LaserEngGreyFeedMove,
    LaserEngRapidMove,
    LaserEngFeedMove,
    BeforeFirstFeedMove,
    AfterFirstFeedMove,
    BeforeLastFeedMove,
    AfterLastFeedMove,
    Count
};
const char* PostSectionName(TPostSection s);

struct TPostCycle {
    bool Exploded = true;
    std::vector<std::string> Def;     // BeforeCycle_def, Cycle_def (empty values add no line)
    std::vector<std::string> Move;    // Cycle_move
    std::vector<std::string> Cancel;  // Cycle_cancel, AfterCycle_cancel
};

class TPostProcessor {
public:
    TPostProcessor();

    // The file of the post named `name` in <dataFolder>/pst.
    static std::filesystem::path PostFile(const std::filesystem::path& dataFolder, const std::string& name);
    // The post's caption file (same name, ".lng"), when it exists.
    static std::optional<std::filesystem::path> CaptionFile(const std::filesystem::path& dataFolder,
                                                            const std::string& name);
    // Names (without extension) of the posts in <dataFolder>/pst, each once,
    // sorted by name so the list reads the same on every machine.
    static std::vector<std::string> ListPosts(const std::filesystem::path& dataFolder);

    // Reads the post `name` from <dataFolder>/pst, replacing every value. A
    // missing file or key gives the defaults (an absent post behaves as a plain
    // ISO post). `millimetres` chooses which unit keys are read; `systemTol`
    // decides whether the axis scales switch scaling on.
    void Load(const std::filesystem::path& dataFolder, const std::string& name, bool millimetres, double systemTol);
    // The same from an already parsed file.
    void LoadFrom(const IniFile& ini, const std::string& name, bool millimetres, double systemTol);
    // A post loaded by Load, to be shared by a writer and a reader.
    static std::shared_ptr<const TPostProcessor> Read(const std::filesystem::path& dataFolder,
                                                      const std::string& name, bool millimetres,
                                                      double systemTol);

    // The loaded values.
    int PstVersion = 2;
    std::string PostName;
    bool OutputSeq = false;
    std::string SeqPref = "N";
    long long SeqStart = 1, SeqInc = 1, SeqMax = 999999;
    long long BlockCounter = 1;

    std::string UnitName;  // "MM" or "INCH"
    std::string FormatAxis, FormatF, FormatDwell, FormatRotary, FormatTool;  // C formats: "%1.3f", "%1.1d"
    std::string UnitGCode;

    std::string XPref = "X", YPref = "Y", ZPref = "Z", RotaryPref = "C";
    double XScale = 1, YScale = 1, ZScale = 1;
    bool Scaling = false;
    std::string XMode;

    std::string IPref = "I", JPref = "J", KPref = "K", RPref = "R";
    bool ArcXYModal = true;
    int ArcOutput = 0;  // 0 centre, 1 radius, 2 signed radius
    int ArcCenter = 1;  // 1 absolute, 2 centre - start, 3 start - centre, 4 |centre - start|

    std::string ToolPref = "T", ToolOffLen = "H";
    std::string FeedPref = "F", FeedRapid;
    double RapidFeedrate = 2000;
    std::string DwellPref = "P";
    std::string GasValuePref = "P", GasDelayPref = "P";
    std::string Power1Pref = "S", Power2Pref = "S";
    // The S value of full laser power; 0 (no key) writes the power as it is.
    long long MaxS = 0;
    // The laser-on codes of [laser_on], and the one for operations that
    // leave the choice to the post (1 constant, 2 dynamic).
    std::string LaserConstant = "M3", LaserDynamic = "M4";
    int DefaultLaserMode = 2;
    std::string SpindleCW = "M3", SpindleCCW = "M4", SpindleOff = "M5", CoolantOn = "M8", CoolantOff = "M9",
                SpindleCWCoolOn = "M13", SpindleCCWCoolOn = "M14";
    std::string GRapid = "G0", GLinear = "G1", GCircularCW = "G2", GCircularCCW = "G3";
    std::string XILSuffixCW, XILSuffixCCW;
    std::string SBO_XYPref, SBO_XYZPref;

    bool XYZModal = false;
    bool G0Modal = false, G1Modal = false, G2Modal = false, G3Modal = false;
    bool FModal = true;
    bool DelZero = false;
    bool IncrementalMode = false;
    bool OmitZ = false;
    bool LPJPost = false;
    std::string Separator = " ";
    std::string FileExtension = "nc";
    std::string StartComment = "(", EndComment = ")";

    std::string CCompLeft = "G41", CCompRight = "G42", CCompNone = "G40", CCompOffset = "D";
    int MaxLinesSection = 20;
    std::string DialectText = "ISO";
    TPostDialect Dialect = TPostDialect::ISO;
    std::string MachineType;
    bool IsLathe() const { return Dialect == TPostDialect::Lathe; }

    std::vector<std::string> Comments;
    std::array<std::vector<std::string>, static_cast<std::size_t>(TPostSection::Count)> Sections;
    const std::vector<std::string>& Section(TPostSection s) const { return Sections[static_cast<std::size_t>(s)]; }
    // Set when the section holds a line; the writer looks at these four only then.
    bool BeforeFirstFeedPresent = false, AfterFirstFeedPresent = false, BeforeLastFeedPresent = false,
         AfterLastFeedPresent = false;

    std::string CycleDepthPrefix = "Z", CycleRefHeightPrefix = "R", CycleRetractHeightPrefix = "Q",
                CycleReturnRPlane = "G99", CycleReturnZPlane = "G98", CyclePeckIncrementPrefix = "Q",
                CyclePitchPrefix = "F";
    std::array<TPostCycle, 3> Cycles;

    double HomeX = 5.0, HomeZ = 1.0;
};

}  // namespace vornik
