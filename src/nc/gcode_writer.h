#pragma once
// TScriveGCode: turns toolpath points into G-code text spelled by a
// post-processor: number words with their modal rules, block numbers, the move
// blocks of every dialect and the expansion of template lines.
//
// The writer holds the post it spells with through a shared pointer to a post
// that nobody changes once it is loaded, and owns the state of one program
// (modal memories, block counter, last position, output buffer). Whoever
// writes a program takes its own run (NewRun) of the window's writer, so the
// output command, the simulation and the post editor's test never see each
// other's half-written state, and a run keeps its post while another one is
// loaded.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/number_format.h"
#include "geometry/vertex.h"
#include "nc/post_processor.h"

namespace vornik {

// The values of an operation and its tool that the writer's tokens read. The
// operation model fills it in; the writer never looks at the operation itself.
struct TGCodeJob {
    // Operation parameters, drawing units.
    double ZSafe = 0, ZTop = 0, ZFeed = 0, ZStep = 0, StockXY = 0, MillRetract = 0;
    bool MillRetractOn = false;
    std::string Comment;
    // Tool record (for a laser SpindleSpeed is the power, SpindleDir the
    // minimum power and PlungeRate the second feed rate).
    int ToolNumber = 1;
    double SpindleSpeed = 0;
    int SpindleDir = 0;
    double Feedrate = 0, PlungeRate = 0;
    bool Coolant = false;
    double Dwell1 = 0, Dwell2 = 0;
    std::string ToolName;
    double Diameter = 0;
    bool GasOn = false;
    double GasValue = 0, GasDelay = 0;
    // The four numbers of [cutviewer_ltool], already chosen by the tool's kind.
    std::array<double, 4> CutViewer{};
    // A laser operation: on a post with a maximum S value its power (percent)
    // is written on the range 0 .. MaxS.
    bool Laser = false;
    // The power is a percentage (else an S value, written as it is).
    bool PowerPercent = false;
    // [laser_on]: 0 the post's choice, 1 constant power, 2 dynamic power.
    int LaserMode = 0;
};

// A token word of template lines and its short description.
struct TPostToken {
    std::string_view Name;
    std::string_view Help;
};

class TScriveGCode {
public:
    // `coordFormat` is the configuration's display format ("%0.3f" or
    // "%0.4f"), used by the tool-diameter tokens; `systemTol` is the
    // tolerance of the modal rules in incremental mode. Without a post the
    // writer spells with the defaults of an absent post (plain ISO).
    explicit TScriveGCode(std::string coordFormat = "%0.3f", double systemTol = 0.0001);
    TScriveGCode(std::shared_ptr<const TPostProcessor> post, std::string coordFormat, double systemTol);

    // The post the writer spells with.
    const TPostProcessor& Post() const { return *post_; }
    const std::shared_ptr<const TPostProcessor>& SharedPost() const { return post_; }
    // Spells with `post` from now on (null: the defaults) and forgets an
    // extension typed over the post's.
    void SetPost(std::shared_ptr<const TPostProcessor> post);
    // Loads a new post (the one held so far is not changed: runs that hold it
    // go on with it) and prepares the number formats.
    void Load(const std::filesystem::path& dataFolder, const std::string& name, bool millimetres, double systemTol);
    void LoadFrom(const IniFile& ini, const std::string& name, bool millimetres, double systemTol);

    // A writer on the same post, formats, extension and output file name with
    // the state of a program not yet begun: what one program is written with.
    TScriveGCode NewRun() const;

    // Extension of output files: the post's, unless one was set over it
    // (the post-selection sheet's field) since the post was set.
    const std::string& FileExtension() const { return extension_ ? *extension_ : post_->FileExtension; }
    void SetFileExtension(std::string extension) { extension_ = std::move(extension); }
    void SetCoordFormat(const std::string& coordFormat) { coordFormat_ = CFormat(coordFormat); }

    // The job whose values the tokens read, and the path being written.
    void SetJob(const TGCodeJob& job) { job_ = job; }
    const TGCodeJob& Job() const { return job_; }
    void SetCompensation(int code) { compCode_ = code; }
    // The points written next burn at the operation's power whatever their
    // value (black-and-white engraving paths), on a post with a maximum S.
    void SetOnOffPath(bool onOff) { onOffPath_ = onOff; }

    // Starts a program: clears the output, resets counters and memories and
    // writes Start_of_file at `first` (the first point of the first non-empty
    // path). Returns false and writes nothing when there is no such point.
    bool BeginProgram(const TAVertice3d* first);
    // Writes End_of_file at `first` (the origin when null).
    void EndProgram(const TAVertice3d* first);

    // Expands every line of a section at `point` and appends the non-empty
    // results to `target`; with modalReset the next X, Y, Z, F and G words are
    // written whatever their value.
    void WriteSection(std::vector<std::string>& target, TPostSection section, bool modalReset,
                      const TAVertice3d& point);
    void WriteSection(TPostSection section, bool modalReset, const TAVertice3d& point);

    // Move blocks by dialect; an empty text means nothing to write. A HEI arc
    // gives two blocks separated by "\n" (AppendLine splits them).
    std::string XYMove(const TAVertice3d& p, bool rapid);
    std::string XYZMove(const TAVertice3d& p, bool rapid);
    // index 0 rapid, 1 feed (with the plunge feed).
    std::string ZMove(int index, double z);
    std::string LatheMove(const TAVertice3d& p);
    // One line of a non-exploded drilling cycle for a hole at `point`.
    std::string CycleMoveLine(const std::string& templateLine, const TAVertice3d& point);

    // Expands one template line with `point` as the current point.
    std::string ExpandTemplate(const std::string& line, const TAVertice3d& point);

    // A template line parsed once: literal text, tokens by index, words
    // copied without brackets, the block-number mark and the gas stop.
    struct TTemplatePart {
        enum TKind : unsigned char { kText, kToken, kWord, kNumbered, kGasStop } Kind;
        int Token;
        std::string Text;
    };
    using TCompiledTemplate = std::vector<TTemplatePart>;
    static TCompiledTemplate CompileTemplate(const std::string& line);
    std::string Expand(const TCompiledTemplate& parts, const TAVertice3d& point);

    void AppendLine(const std::string& text);
    std::size_t LineCount() const { return lines_; }
    // The program so far, every line ended by "\n".
    const std::string& OutputText() const { return text_; }
    // The same as a list of lines.
    std::vector<std::string> Output() const;
    void ClearOutput() {
        text_.clear();
        lines_ = 0;
    }
    // Takes room for a program text of `bytes` (a hint: the text grows past it as needed).
    void ReserveOutput(std::size_t bytes) { text_.reserve(bytes); }
    void SetOutputFileName(const std::filesystem::path& name) { outputFile_ = name; }
    const std::filesystem::path& OutputFileName() const { return outputFile_; }
    // Writes every line of the output to the output file atomically; throws
    // std::runtime_error naming the file on failure.
    void SaveOutput() const;

    // Words. Each updates the memories its rule names.
    void ResetModal();
    std::string AxisWord(int axis, double v, bool modalRule = true);  // 0 X, 1 Y, 2 Z
    // The same word appended to `out` (nothing when the modal rule leaves it out).
    void AppendAxisWord(std::string& out, int axis, double v, bool modalRule = true);
    std::string LatheXWord(double v);
    std::string FeedWord(double f);
    std::string GWord(int index);
    std::string BlockNumber();
    std::string PrefixedNumber(const std::string& prefix, const CFormat& format, double v) const;
    std::string CentreWords(const TAVertice3d& p) const;
    std::string ToolWord(int n);
    std::string RotaryWord(double degrees) const;

    // Joins the non-empty parts with the separator.
    std::string Join(std::initializer_list<std::string> parts) const;

    void SetRapidFirst() { rapidFirst_ = true; }
    const TAVertice3d& LastPosition() const { return last_; }
    void SetLastPosition(const TAVertice3d& p) { last_ = p; }
    int CurrentTool() const { return currentTool_; }
    double SystemTolerance() const { return systemTol_; }

    // The token words in token-list order with their descriptions: the one
    // list of the words a template line may hold. Tokens() and TokenHelp()
    // are made from it.
    static const std::vector<TPostToken>& TokenTable();
    // The token names in list order.
    static const std::vector<std::string>& Tokens();
    // The help lines of post editors: "[name] description" for every token,
    // grouped by what they write, an empty line between the groups.
    static const std::vector<std::string>& TokenHelp();

    static constexpr double kFarAway = 1e8;  // forces the next position to be written

private:
    // Groups of the help, in the order shown.
    enum class TTokenGroup : unsigned char {
        Program,
        Moves,
        Rapids,
        ForcedRapids,
        Tool,
        FeedAndCoolant,
        Cycles,
        Compensation,
        Laser,
        Count
    };
    struct TTokenDef {
        TPostToken Token;
        TTokenGroup Group;
        void (*Value)(TScriveGCode&, std::string& out);  // appends the value; none for [n] and [if_gason]
    };
    static std::span<const TTokenDef> TokenDefs();

    void PrepareFormats();
    std::string Number(const CFormat& format, double v) const;
    // The number as Number spells it, appended to `out`.
    void AppendNumber(std::string& out, const CFormat& format, double v) const;
    std::string TokenValue(int token);  // by index in TokenDefs()
    void AppendTokenValue(int token, std::string& out);
    // Expand into `result`, whose room is kept from line to line.
    void ExpandInto(std::string& result, const TCompiledTemplate& parts, const TAVertice3d& point);
    std::string Display(double v) const;
    int MoveIndex(const TAVertice3d& p, bool rapid) const;
    std::string BareAxis(int axis, double v) const;
    bool ScalesPower() const { return post_->MaxS > 0 && job_.Laser && job_.PowerPercent; }
    // The S value of a power in percent (kept within 0..100).
    long long PowerS(double percent) const;

    std::shared_ptr<const TPostProcessor> post_;
    std::optional<std::string> extension_;
    // The post's template sections, parsed once per post.
    std::array<std::vector<TCompiledTemplate>, static_cast<std::size_t>(TPostSection::Count)> compiled_;
    CFormat coordFormat_;
    double systemTol_;
    CFormat axisFormat_, feedFormat_, dwellFormat_, rotaryFormat_, toolFormat_;
    TGCodeJob job_;
    // One buffer for the whole program: a raster engraving is millions of
    // lines, and a string per line would double the memory it takes.
    std::string text_;
    std::size_t lines_ = 0;
    std::string line_;  // the line being expanded
    TAVertice3d last_;
    std::array<double, 3> incremental_{};
    std::array<std::string, 5> modal_;  // X, Y, Z, F, G
    const TAVertice3d* current_ = nullptr;
    long long blockCounter_ = 1;  // the next block number
    int compCode_ = 0;
    int currentTool_ = 0;
    bool rapidFirst_ = false;
    bool onOffPath_ = false;
    std::filesystem::path outputFile_ = "t";
};

}  // namespace vornik
