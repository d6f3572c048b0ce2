/*
 * Converts stroke fonts between the in-memory StrokeFontData and the little-endian file image
 * described in the header. ByteReader walks the image with bounds-checked reads that throw
 * StrokeFontError naming the value and its byte offset, and PutUnsigned and PutInt32 append bytes
 * in the same order. ReadStrokeFont loops over glyph records until the -1 end mark, rejecting bad
 * or repeated codes, and hands each record to ReadGlyph, which checks counts against the bytes
 * left before allocating. WriteStrokeFont emits present glyphs in ascending code, and the file
 * functions wrap both with file I/O.
 */
#include "model/stroke_font.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "config/file_util.h"

namespace vornik {

namespace {

constexpr std::int32_t kEndMark = -1;
// Three 8-byte doubles (X, Y, W) per point; ReadGlyph uses it to check that a stroke's points fit
// before allocating them.
constexpr std::size_t kPointBytes = 24;

// Walks the file image; every read first checks that the bytes are there.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t Offset() const { return pos_; }
    // Never wraps below zero: pos_ only advances after Unsigned has checked that the bytes exist.
    std::size_t Left() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }

    // `what` names the value for the error message of a truncated file.
    std::int32_t Int32(const std::string& what) { return static_cast<std::int32_t>(Unsigned(4, what)); }
    std::uint16_t UInt16(const std::string& what) { return static_cast<std::uint16_t>(Unsigned(2, what)); }
    // The 8 bytes are reinterpreted as a double bit for bit, so NaN and infinities come through;
    // ReadGlyph rejects them.
    double Double(const std::string& what) { return std::bit_cast<double>(Unsigned(8, what)); }

private:
    // Assembles `size` bytes low byte first; for Int32, four 0xFF bytes give 0xFFFFFFFF, which the
    // cast turns into -1, the end mark. On a throw the position stays where the read began.
    std::uint64_t Unsigned(std::size_t size, const std::string& what) {
        if (Left() < size) {
            throw StrokeFontError("stroke font is truncated: " + what + " at byte " + std::to_string(pos_) +
                                  " needs " + std::to_string(size) + " bytes, " + std::to_string(Left()) +
                                  " left");
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // The cast to unsigned char keeps a byte of 0x80 or above from sign-extending into the
            // high bits when char is signed.
            v |= std::uint64_t{static_cast<unsigned char>(bytes_[pos_ + i])} << (8 * i);
        }
        pos_ += size;
        return v;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Appends the low `size` bytes of v, lowest first, the inverse of ByteReader::Unsigned.
void PutUnsigned(std::string& out, std::uint64_t v, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutInt32(std::string& out, std::int32_t v) {
    PutUnsigned(out, static_cast<std::uint32_t>(v), 4);
}

StrokeGlyph ReadGlyph(ByteReader& in, int code) {
    const std::string glyphName = "character " + std::to_string(code);
    const std::size_t countAt = in.Offset();
    const std::int32_t strokeCount = in.Int32("the stroke count of " + glyphName);
    // Every stroke takes at least its 2-byte point count, so a count beyond
    // that is a lie; checking it first keeps a damaged file from reserving
    // gigabytes.
    if (strokeCount < 0 || static_cast<std::size_t>(strokeCount) > in.Left() / 2) {
        throw StrokeFontError("stroke font is damaged: " + glyphName + " claims " +
                              std::to_string(strokeCount) + " strokes at byte " + std::to_string(countAt) +
                              ", but only " + std::to_string(in.Left()) + " bytes follow");
    }
    StrokeGlyph glyph;
    glyph.strokes.reserve(static_cast<std::size_t>(strokeCount));
    for (std::int32_t s = 0; s < strokeCount; ++s) {
        const std::string strokeName = "stroke " + std::to_string(s + 1) + " of " + glyphName;
        const std::size_t pointsAt = in.Offset();
        const std::uint16_t pointCount = in.UInt16("the point count of " + strokeName);
        // pointCount is at most 65535, so the product cannot overflow; e.g. 3 points need 72
        // bytes, and the check runs before Stroke(pointCount) allocates them.
        if (std::size_t{pointCount} * kPointBytes > in.Left()) {
            throw StrokeFontError("stroke font is truncated: " + strokeName + " claims " +
                                  std::to_string(pointCount) + " points at byte " + std::to_string(pointsAt) +
                                  ", but only " + std::to_string(in.Left()) + " bytes follow");
        }
        Stroke stroke(pointCount);
        for (StrokePoint& p : stroke) {
            const std::size_t at = in.Offset();
            p.x = in.Double("a point of " + strokeName);
            p.y = in.Double("a point of " + strokeName);
            p.w = in.Double("a point of " + strokeName);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.w)) {
                throw StrokeFontError("stroke font is damaged: a point of " + strokeName + " at byte " +
                                      std::to_string(at) + " is not a finite number");
            }
        }
        glyph.strokes.push_back(std::move(stroke));
    }
    return glyph;
}

}  // namespace

StrokeFontData ReadStrokeFont(std::string_view bytes) {
    StrokeFontData font;
    ByteReader in(bytes);
    for (;;) {
        // Reached when the data end where a record's code should start, so an empty image fails
        // here at byte 0.
        if (in.AtEnd()) {
            throw StrokeFontError("stroke font is truncated: the end mark (-1) is missing at byte " +
                                  std::to_string(in.Offset()));
        }
        const std::size_t codeAt = in.Offset();
        const std::int32_t code = in.Int32("a character code");
        // Any bytes after the end mark are left unread.
        if (code == kEndMark) return font;
        if (code < 0 || code > 255) {
            throw StrokeFontError("stroke font is damaged: character code " + std::to_string(code) +
                                  " at byte " + std::to_string(codeAt) + " is outside 0..255");
        }
        // code is known to be 0..255 here, so the index is in range.
        auto& slot = font.glyphs[static_cast<std::size_t>(code)];
        if (slot) {
            throw StrokeFontError("stroke font is damaged: character " + std::to_string(code) +
                                  " appears a second time at byte " + std::to_string(codeAt));
        }
        slot = ReadGlyph(in, code);
    }
}

std::string WriteStrokeFont(const StrokeFontData& font) {
    std::string out;
    for (std::size_t code = 0; code < font.glyphs.size(); ++code) {
        const auto& glyph = font.glyphs[code];
        // Only empty slots are skipped; a present glyph with no strokes is written with stroke
        // count 0 and so reads back as present.
        if (!glyph) continue;
        if (glyph->strokes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw StrokeFontError("cannot write stroke font: character " + std::to_string(code) +
                                  " has too many strokes");
        }
        PutInt32(out, static_cast<std::int32_t>(code));
        PutInt32(out, static_cast<std::int32_t>(glyph->strokes.size()));
        for (const Stroke& stroke : glyph->strokes) {
            if (stroke.size() > kMaxStrokePoints) {
                throw StrokeFontError("cannot write stroke font: a stroke of character " +
                                      std::to_string(code) + " has " + std::to_string(stroke.size()) +
                                      " points, more than " + std::to_string(kMaxStrokePoints));
            }
            // The check above keeps the count within 16 bits.
            PutUnsigned(out, stroke.size(), 2);
            for (const StrokePoint& p : stroke) {
                // The raw bit pattern is written, so every finite coordinate reads back exactly.
                PutUnsigned(out, std::bit_cast<std::uint64_t>(p.x), 8);
                PutUnsigned(out, std::bit_cast<std::uint64_t>(p.y), 8);
                PutUnsigned(out, std::bit_cast<std::uint64_t>(p.w), 8);
            }
        }
    }
    PutInt32(out, kEndMark);
    return out;
}

StrokeFontData LoadStrokeFontFile(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) throw StrokeFontError(path.string() + ": cannot read the stroke font file");
    try {
        return ReadStrokeFont(*bytes);
    } catch (const StrokeFontError& e) {
        // Rethrows with the path prefixed to the reader's message, which already names the byte
        // offset.
        throw StrokeFontError(path.string() + ": " + e.what());
    }
}

void SaveStrokeFontFile(const std::filesystem::path& path, const StrokeFontData& font) {
    // The image is built before WriteFileAtomic runs, so a StrokeFontError from WriteStrokeFont
    // leaves the file untouched.
    WriteFileAtomic(path, WriteStrokeFont(font));
}

}  // namespace vornik
