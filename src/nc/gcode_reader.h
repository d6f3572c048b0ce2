#pragma once
// TLeggeGCode: reads one line of G-code at a time for the backplot, spelled
// by the same post-processor as the writer (dialect, comment opener, rapid
// feed word, arc centre mode, incremental and lathe diameter modes). It holds
// the post by a shared pointer, so the window hands the writer and the reader
// the one post it loaded.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/vertex.h"
#include "nc/post_processor.h"

namespace vornik {

class TLeggeGCode {
public:
    TLeggeGCode() : post_(std::make_shared<const TPostProcessor>()) { PostChanged(); }
    explicit TLeggeGCode(std::shared_ptr<const TPostProcessor> post) { SetPost(std::move(post)); }

    const TPostProcessor& Post() const { return *post_; }
    // Reads with `post` from now on (null: the defaults of an absent post).
    void SetPost(std::shared_ptr<const TPostProcessor> post) {
        post_ = post ? std::move(post) : std::make_shared<const TPostProcessor>();
        PostChanged();
    }
    // Loads a new post (see TPostProcessor::Load).
    void Load(const std::filesystem::path& dataFolder, const std::string& name, bool millimetres,
              double systemTol);
    void LoadFrom(const IniFile& ini, const std::string& name, bool millimetres, double systemTol);
    bool IsLathe() const { return post_->IsLathe(); }

    enum TResultKind : unsigned char { kNothing = 0, kWords = 1, kToolDiameter = 2 };

    // Interprets one line; true when it gave any value (coordinate, centre,
    // radius, feed, cycle value or tool diameter). Values not on the line keep
    // their previous value.
    bool ReadLine(std::string_view line);

    // The arc of the last line read, from the previous position `start`:
    // Kind 1 for mode 3, -1 for mode 2; the centre's Z is the end Z.
    TAVertice3d ArcVertex(const TSpacePoint& start) const;

    // Forgets every value (all 0, rapid mode), as at the start of a backplot.
    void ResetState();

    int Mode = 0;       // 0 rapid, 1 linear, 2 clockwise arc, 3 counter-clockwise arc, 80..86 cycles
    int ModalMode = 0;  // the mode in force from earlier lines
    TResultKind ResultKind = kNothing;
    double X = 0, Y = 0, Z = 0;
    double I = 0, J = 0, K = 0;
    double R = 0;
    double CycleR = 0;
    double ToolDiameter = 0;
    // The last feed word's value (0 until one is read). The backplot times
    // feed moves with it, so the estimate follows the program's own speeds.
    double Feed = 0;

private:
    // Whether lines of plain words can be read in one pass with this post.
    void PostChanged();
    bool ReadPlainWords(std::string_view line, bool& got);
    // The general reading: the words taken out of the line one by one.
    bool ReadWords(std::string_view text);
    // Where `word` is in the line from `from` on (npos when it is not).
    std::size_t Find(std::string_view word, std::size_t from = 0) const;
    template <typename Accept>
    std::optional<double> TakeWord(std::string_view letter, Accept accept);
    std::optional<double> TakeNumber(std::string_view letter);
    bool TakeText(std::string_view text);

    std::shared_ptr<const TPostProcessor> post_;
    std::string line_;          // the line being read, its words taken out as they are read
    std::array<std::uint64_t, 2> held_{};  // the ASCII characters it held when it came in
    bool plainWords_ = false;
};

}  // namespace vornik
