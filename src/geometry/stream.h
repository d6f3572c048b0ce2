#pragma once
// Little-endian binary streams: a writer that appends to a byte buffer and a
// bounds-checked reader over a byte range. Every stored record of the program
// (drawing file, vertices, matrices, machining records) goes through these, so
// the byte order and the float layout (IEEE 754) are fixed here once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vornik {

class TStreamWriter {
public:
    TStreamWriter() = default;
    // Goes on appending to `bytes` (a buffer taken back with TakeBytes).
    explicit TStreamWriter(std::vector<std::uint8_t> bytes) : buf_(std::move(bytes)) {}
    // Room for n more bytes, so that a large record is not copied as it grows.
    void Reserve(std::size_t n) { buf_.reserve(buf_.size() + n); }

    void WriteU8(std::uint8_t v) { buf_.push_back(v); }
    void WriteI8(std::int8_t v) { WriteU8(static_cast<std::uint8_t>(v)); }
    void WriteBool(bool v) { WriteU8(v ? 1 : 0); }
    void WriteU16(std::uint16_t v);
    void WriteI16(std::int16_t v) { WriteU16(static_cast<std::uint16_t>(v)); }
    void WriteU32(std::uint32_t v);
    void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
    void WriteU64(std::uint64_t v);
    void WriteI64(std::int64_t v) { WriteU64(static_cast<std::uint64_t>(v)); }
    void WriteSingle(float v);   // 4-byte IEEE 754
    void WriteDouble(double v);  // 8-byte IEEE 754
    void WriteBytes(std::span<const std::uint8_t> bytes);
    void WriteBytes(std::string_view bytes);

    const std::vector<std::uint8_t>& Bytes() const { return buf_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(buf_); }
    std::size_t Size() const { return buf_.size(); }

private:
    std::vector<std::uint8_t> buf_;
};

// Reads from a byte range it does not own. Every read checks the remaining
// length first and throws ECADFileNotValid with the reader's message when the
// stream is too short; nothing is consumed by a failing read.
class TStreamReader {
public:
    static constexpr std::string_view kDefaultMessage = "LoadFromStream: Invalid stream.";

    explicit TStreamReader(std::span<const std::uint8_t> bytes,
                           std::string failMessage = std::string(kDefaultMessage))
        : bytes_(bytes), message_(std::move(failMessage)) {}

    std::uint8_t ReadU8();
    std::int8_t ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
    bool ReadBool() { return ReadU8() != 0; }
    std::uint16_t ReadU16();
    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
    std::uint32_t ReadU32();
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    std::uint64_t ReadU64();
    std::int64_t ReadI64() { return static_cast<std::int64_t>(ReadU64()); }
    float ReadSingle();
    double ReadDouble();
    // The next n bytes; throws when fewer remain.
    std::span<const std::uint8_t> ReadBytes(std::size_t n);
    std::string ReadString(std::size_t n);
    void Skip(std::size_t n) { ReadBytes(n); }

    // Checks that `count` records of `recordSize` bytes can still be read
    // before anything is allocated for them, so a lying count in a broken
    // stream fails at once instead of reserving memory. Throws like a read.
    void RequireRecords(std::uint64_t count, std::size_t recordSize) const;

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    // Throws ECADFileNotValid with the reader's message.
    [[noreturn]] void Fail() const;
    const std::string& FailMessage() const { return message_; }

private:
    const std::uint8_t* Take(std::size_t n);

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::string message_;
};

}  // namespace vornik
