#pragma once
// TLineBuffer: the text of one editor tab, kept as the file's own bytes plus
// an index of its lines, so a program of ten million lines opens in the time
// it takes to find its line ends and costs little more memory than the file.
// Edited lines live in a pool of their own; lines nobody touched are written
// back byte for byte, with the line end they had. Plain C++: the editor
// widget shows it, tests drive it directly.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornik {

// A place in the text: line and byte column, both from 0.
struct TTextPos {
    std::size_t Line = 0;
    std::size_t Column = 0;
    friend bool operator==(const TTextPos&, const TTextPos&) = default;
    friend auto operator<=>(const TTextPos&, const TTextPos&) = default;
};

class TLineBuffer {
public:
    enum class TEol : std::uint8_t { None = 0, Lf = 1, CrLf = 2 };

    TLineBuffer();
    // Takes the bytes of a file. An empty text has one empty line.
    void Load(std::string bytes);
    // The file's bytes; throws std::runtime_error naming the file when it cannot be read.
    void LoadFile(const std::filesystem::path& file);
    // The whole text with every line's end, as it would be saved.
    std::string Bytes() const;
    // Writes atomically (temporary file and rename); throws std::runtime_error.
    void SaveFile(const std::filesystem::path& file) const;

    std::size_t LineCount() const { return lines_.size(); }
    // The lines a user counts: without the empty line after a final line end.
    std::size_t TextLineCount() const;
    // The line without its end (a CR before the LF is not part of it).
    std::string_view Line(std::size_t i) const;
    // The end new and edited lines get: the file's most frequent one, LF for a new text.
    TEol Eol() const { return eol_; }
    // True when the bytes are not valid UTF-8: the editor then shows them one
    // byte a character (Latin-1), which writes every byte back as it was read.
    bool SingleByte() const { return singleByte_; }

    // ---- editing: each change is one step of undo unless grouped ----
    void BeginGroup();
    void EndGroup();
    void SetLine(std::size_t i, std::string_view text);
    void InsertLine(std::size_t i, std::string_view text);
    void RemoveLine(std::size_t i);
    // Inserts `text` (which may hold line ends) at `at`; returns the place after it.
    TTextPos Insert(TTextPos at, std::string_view text);
    // Removes the text between two places (in either order).
    void Erase(TTextPos a, TTextPos b);
    // The text between two places, lines joined by "\n".
    std::string Text(TTextPos a, TTextPos b) const;
    // Undoes the newest step (or group); returns the place of the change, none when there is nothing.
    std::optional<TTextPos> Undo();
    bool CanUndo() const { return !undo_.empty(); }
    // Changed since loading or the last MarkSaved.
    bool Modified() const { return modified_; }
    void MarkSaved() { modified_ = false; }

    // ---- tools ----
    // The first occurrence at or after `from`, searching to the end of the text.
    std::optional<TTextPos> Find(std::string_view what, TTextPos from, bool caseSensitive) const;
    // Words: maximal runs of characters that are no separators (blank, tab and punctuation).
    std::size_t CountWords() const;
    static std::size_t CountWords(std::string_view text);
    // Prefixes every line with its number: "%.1d: " up to 9 lines, "%.2d: " up to 99,
    // "%.3d: " up to 999, "%.5d: " from 1000 lines on (one undo step).
    void AddLineNumbers();
    static std::string LineNumberPrefix(std::size_t number, std::size_t lineCount);

private:
    struct TLine {
        std::uint64_t Offset = 0;  // into the file's bytes, or the pool index when Own
        std::uint32_t Length = 0;
        TEol End = TEol::None;
        bool Own = false;
    };
    struct TStep {
        enum class Kind : std::uint8_t { Set, Insert, Remove, GroupEnd, GroupBegin } What;
        std::size_t Line = 0;
        TLine Before{};  // Set and Remove: the line as it was
    };
    TLine MakeOwn(std::string_view text, TEol end);
    void Record(TStep step);

    std::string file_;
    std::vector<std::string> pool_;
    std::vector<TLine> lines_;
    std::vector<TStep> undo_;
    TEol eol_ = TEol::Lf;
    bool singleByte_ = false;
    bool modified_ = false;
    int groupDepth_ = 0;
};

}  // namespace vornik
