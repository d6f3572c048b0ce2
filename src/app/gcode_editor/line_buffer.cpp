/*
 * Keeps the loaded bytes untouched in file_ and describes the text as a vector of TLine entries,
 * each pointing either into file_ or, once edited, into pool_. SetLine, InsertLine and RemoveLine
 * change lines_ and each records a TStep holding the entry it replaced; Insert, Erase and
 * AddLineNumbers compose them between BeginGroup and EndGroup so that Undo reverses a whole group
 * at once. pool_ only grows until the next Load, so entries that Undo restores still point at
 * valid text. Bytes rebuilds the file from the entries and their line ends.
 */
#include "app/gcode_editor/line_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "config/file_util.h"

namespace vornik {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Runs of ASCII, eight bytes at a time: the usual G-code file is all ASCII.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // Any byte with its top bit set stops the fast path, and the bytes are then checked
            // one at a time.
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n = 0;
        unsigned cp = 0;
        // Bytes 80 to C1 (stray continuation bytes or leads of overlong two-byte forms) and F5 and
        // above fall to the else and fail.
        if (c >= 0xC2 && c <= 0xDF)
            n = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3, cp = c & 0x07;
        else
            return false;
        // All n continuation bytes must lie inside the text; a sequence cut off by the end fails.
        if (end - p <= n) return false;
        for (int k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Three-byte forms below U+0800 are overlong (E0 80 80 gives 0), and those in D800 to DFFF
        // are surrogates; four-byte forms must lie in U+10000 to U+10FFFF.
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += n + 1;
    }
    return true;
}

bool IsSeparator(unsigned char c) {
    // Blank, tab, line ends and punctuation; bytes above ASCII belong to words.
    return c <= ' ' || (c < 0x80 && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", c) != nullptr);
}

// Folds ASCII only; bytes above ASCII are compared as they are, so case-insensitive Find ignores
// case only for A to Z.
unsigned char Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace

TLineBuffer::TLineBuffer() {
    // An empty text, so a new buffer has one empty line and LineCount is never 0.
    Load({});
}

void TLineBuffer::Load(std::string bytes) {
    file_ = std::move(bytes);
    pool_.clear();
    lines_.clear();
    undo_.clear();
    modified_ = false;
    // An all-ASCII file is valid UTF-8, so it is not single-byte.
    singleByte_ = !IsUtf8(file_);
    std::size_t lf = 0, crlf = 0;
    const char* data = file_.data();
    std::size_t start = 0;
    // A CR counts as part of the line end only right before an LF; a lone CR stays in the line's
    // text.
    while (true) {
        const void* hit = std::memchr(data + start, '\n', file_.size() - start);
        if (!hit) break;
        const std::size_t nl = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        TLine line;
        line.Offset = start;
        if (nl > start && data[nl - 1] == '\r') {
            line.Length = static_cast<std::uint32_t>(nl - 1 - start);
            line.End = TEol::CrLf;
            ++crlf;
        } else {
            line.Length = static_cast<std::uint32_t>(nl - start);
            line.End = TEol::Lf;
            ++lf;
        }
        lines_.push_back(line);
        start = nl + 1;
    }
    // The text after the last line end is a line of its own when it is not
    // empty, and an empty text is one empty line; a final empty line after a
    // line end is where the caret goes after the last line.
    TLine last;
    last.Offset = start;
    last.Length = static_cast<std::uint32_t>(file_.size() - start);
    lines_.push_back(last);
    // The majority end wins and ties go to LF: "G0\r\nG1\n" has one of each and gives LF.
    eol_ = crlf > lf ? TEol::CrLf : TEol::Lf;
}

void TLineBuffer::LoadFile(const std::filesystem::path& file) {
    std::optional<std::string> bytes = ReadFileBytes(file);
    if (!bytes) throw std::runtime_error("Cannot read the file " + file.string());
    Load(std::move(*bytes));
}

std::string TLineBuffer::Bytes() const {
    std::string out;
    std::size_t size = 0;
    // Two bytes per line covers the longest end, so the string is allocated once.
    for (const TLine& l : lines_) size += l.Length + 2;
    out.reserve(size);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += Line(i);
        TEol end = lines_[i].End;
        // Every line but the last ends; a line that had no end gets the file's.
        if (end == TEol::None && i + 1 < lines_.size()) end = eol_;
        // The last line never gets an end, so a text loaded with a final line end comes back with
        // it, through its empty last line.
        if (i + 1 == lines_.size()) end = TEol::None;
        if (end == TEol::CrLf)
            out += "\r\n";
        else if (end == TEol::Lf)
            out += '\n';
    }
    return out;
}

void TLineBuffer::SaveFile(const std::filesystem::path& file) const {
    WriteFileAtomic(file, Bytes());
}

std::size_t TLineBuffer::TextLineCount() const {
    // "G0\nG1\n" has three entries, the last one empty, and counts 2; a text of one empty line
    // still counts 1.
    const bool trailingEmpty = lines_.size() > 1 && lines_.back().Length == 0;
    return lines_.size() - (trailingEmpty ? 1 : 0);
}

std::string_view TLineBuffer::Line(std::size_t i) const {
    // at() throws std::out_of_range for a line past the end.
    const TLine& l = lines_.at(i);
    if (l.Own) return pool_[l.Offset];
    return std::string_view(file_).substr(l.Offset, l.Length);
}

TLineBuffer::TLine TLineBuffer::MakeOwn(std::string_view text, TEol end) {
    // pool_ only grows, so an entry kept by undo keeps pointing at its text.
    pool_.emplace_back(text);
    TLine l;
    l.Offset = pool_.size() - 1;
    l.Length = static_cast<std::uint32_t>(text.size());
    l.End = end;
    l.Own = true;
    return l;
}

void TLineBuffer::Record(TStep step) {
    // Every recorded step marks the text modified.
    undo_.push_back(step);
    modified_ = true;
}

void TLineBuffer::BeginGroup() {
    // Only the outermost group records a marker, so nested groups (Insert inside the view's
    // InsertText group) undo as one.
    if (groupDepth_++ == 0) undo_.push_back({TStep::Kind::GroupBegin});
}

void TLineBuffer::EndGroup() {
    // An EndGroup without a matching BeginGroup does nothing.
    if (groupDepth_ == 0 || --groupDepth_ > 0) return;
    if (!undo_.empty() && undo_.back().What == TStep::Kind::GroupBegin)
        undo_.pop_back();  // nothing changed
    else
        undo_.push_back({TStep::Kind::GroupEnd});
}

void TLineBuffer::SetLine(std::size_t i, std::string_view text) {
    TLine& l = lines_.at(i);
    // The old entry goes into the step so Undo can put it back; the line end stays as it was.
    Record({TStep::Kind::Set, i, l});
    l = MakeOwn(text, l.End);
}

void TLineBuffer::InsertLine(std::size_t i, std::string_view text) {
    // An index past the end appends.
    i = std::min(i, lines_.size());
    // A line inserted after the last one ends the old last line.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i), MakeOwn(text, eol_));
    Record({TStep::Kind::Insert, i, {}});
}

void TLineBuffer::RemoveLine(std::size_t i) {
    // The only line is emptied instead, so the buffer keeps at least one line.
    if (lines_.size() <= 1) {
        SetLine(0, {});
        return;
    }
    Record({TStep::Kind::Remove, i, lines_.at(i)});
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

TTextPos TLineBuffer::Insert(TTextPos at, std::string_view text) {
    BeginGroup();
    const std::string current(Line(at.Line));
    const std::size_t col = std::min(at.Column, current.size());
    const std::string head = current.substr(0, col), tail = current.substr(col);
    std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
        SetLine(at.Line, head + std::string(text) + tail);
        EndGroup();
        return {at.Line, col + text.size()};
    }
    // A CR right before each LF is dropped; the piece after the last LF keeps any CR it has.
    auto strip = [](std::string_view piece) {
        return !piece.empty() && piece.back() == '\r' ? piece.substr(0, piece.size() - 1) : piece;
    };
    SetLine(at.Line, head + std::string(strip(text.substr(0, nl))));
    std::size_t line = at.Line;
    std::size_t start = nl + 1;
    while ((nl = text.find('\n', start)) != std::string_view::npos) {
        InsertLine(++line, strip(text.substr(start, nl - start)));
        start = nl + 1;
    }
    const std::string last(text.substr(start));
    InsertLine(++line, last + tail);
    EndGroup();
    return {line, last.size()};
}

void TLineBuffer::Erase(TTextPos a, TTextPos b) {
    if (b < a) std::swap(a, b);
    if (a == b) return;
    BeginGroup();
    const std::string first(Line(a.Line));
    const std::string lastLine(Line(b.Line));
    const std::string head = first.substr(0, std::min(a.Column, first.size()));
    const std::string tail = lastLine.substr(std::min(b.Column, lastLine.size()));
    // Lines are removed from the bottom up, so no removal shifts an index still to be removed;
    // then the head of the first line and the tail of the last are joined.
    for (std::size_t i = b.Line; i > a.Line; --i) RemoveLine(i);
    SetLine(a.Line, head + tail);
    EndGroup();
}

std::string TLineBuffer::Text(TTextPos a, TTextPos b) const {
    if (b < a) std::swap(a, b);
    std::string out;
    // Ends past the text are clamped, and lines are joined with "\n" whatever their ends are in
    // the file.
    for (std::size_t i = a.Line; i <= b.Line && i < lines_.size(); ++i) {
        std::string_view l = Line(i);
        const std::size_t from = i == a.Line ? std::min(a.Column, l.size()) : 0;
        const std::size_t to = i == b.Line ? std::min(b.Column, l.size()) : l.size();
        out += l.substr(from, to > from ? to - from : 0);
        if (i != b.Line) out += '\n';
    }
    return out;
}

std::optional<TTextPos> TLineBuffer::Undo() {
    std::optional<TTextPos> where;
    int depth = 0;
    // Steps come off newest first; a GroupEnd opens a group that is unwound down to its
    // GroupBegin, while a lone step is undone by itself because depth stays 0.
    while (!undo_.empty()) {
        TStep s = undo_.back();
        undo_.pop_back();
        switch (s.What) {
            case TStep::Kind::GroupEnd:
                ++depth;
                continue;
            case TStep::Kind::GroupBegin:
                --depth;
                break;
            case TStep::Kind::Set:
                lines_[s.Line] = s.Before;
                break;
            case TStep::Kind::Insert:
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(s.Line));
                break;
            case TStep::Kind::Remove:
                lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(s.Line), s.Before);
                break;
        }
        // Keeps the line of the oldest step undone, clamped to the text; a GroupBegin carries no
        // line.
        if (s.What != TStep::Kind::GroupBegin) where = TTextPos{std::min(s.Line, lines_.size() - 1), 0};
        if (depth <= 0) break;
    }
    // Any undo counts as a change, even one back to the saved text.
    if (where) modified_ = true;
    return where;
}

std::optional<TTextPos> TLineBuffer::Find(std::string_view what, TTextPos from, bool caseSensitive) const {
    if (what.empty()) return std::nullopt;
    std::string needle(what);
    // The needle is lowered once and each line byte in the comparator, so matches come back as
    // byte columns in the line as stored.
    if (!caseSensitive) std::transform(needle.begin(), needle.end(), needle.begin(), Lower);
    for (std::size_t i = from.Line; i < lines_.size(); ++i) {
        std::string_view l = Line(i);
        // Only the first line starts at from.Column; the search runs forward and does not wrap.
        const std::size_t start = i == from.Line ? std::min(from.Column, l.size()) : 0;
        if (caseSensitive) {
            if (std::size_t k = l.find(needle, start); k != std::string_view::npos) return TTextPos{i, k};
            continue;
        }
        auto it =
            std::search(l.begin() + static_cast<std::ptrdiff_t>(start), l.end(), needle.begin(), needle.end(),
                        [](char x, char y) {
                            return Lower(static_cast<unsigned char>(x)) == static_cast<unsigned char>(y);
                        });
        if (it != l.end()) return TTextPos{i, static_cast<std::size_t>(it - l.begin())};
    }
    return std::nullopt;
}

std::size_t TLineBuffer::CountWords(std::string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    for (char ch : text) {
        const bool sep = IsSeparator(static_cast<unsigned char>(ch));
        // Counts each start of a run of non-separators: "G1 X10.5" gives three words, G1, X10 and
        // 5, because '.' is a separator.
        if (!sep && !inWord) ++words;
        inWord = !sep;
    }
    return words;
}

std::size_t TLineBuffer::CountWords() const {
    std::size_t words = 0;
    // Lines are counted one by one, so no word spans a line end.
    for (std::size_t i = 0; i < lines_.size(); ++i) words += CountWords(Line(i));
    return words;
}

std::string TLineBuffer::LineNumberPrefix(std::size_t number, std::size_t lineCount) {
    // Four digits are never used; from 1000 lines on the width is five. Number 7 of 120 lines
    // gives "007: ", and numbers wider than the width are not cut.
    const std::size_t digits = lineCount <= 9 ? 1 : lineCount <= 99 ? 2 : lineCount <= 999 ? 3 : 5;
    std::string n = std::to_string(number);
    if (n.size() < digits) n.insert(0, digits - n.size(), '0');
    return n + ": ";
}

void TLineBuffer::AddLineNumbers() {
    BeginGroup();
    // TextLineCount leaves the empty line after a final line end unnumbered, and the prefix width
    // follows the count of numbered lines.
    const std::size_t n = TextLineCount();
    for (std::size_t i = 0; i < n; ++i) SetLine(i, LineNumberPrefix(i + 1, n) + std::string(Line(i)));
    EndGroup();
}

}  // namespace vornik
