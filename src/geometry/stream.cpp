/*
 * Implements the little-endian encoding behind TStreamWriter and TStreamReader. PutLittle splits
 * an integer into bytes, lowest first, and GetLittle puts them back together. Floats travel as the
 * bit pattern of the unsigned integer of the same size. Every read goes through Take, which checks
 * the remaining length and moves the position only once that check passes.
 */
#include "geometry/stream.h"

#include <bit>

#include "geometry/exceptions.h"

namespace vornik {

namespace {

template <typename U>
void PutLittle(std::vector<std::uint8_t>& buf, U v) {
    // Appended as one range: a push per byte made writing records of a
    // million objects (an undo snapshot) spend its time growing the buffer.
    std::uint8_t bytes[sizeof(U)];
    // Byte i is the value shifted right by 8·i bits, so the U16 0x1234 is stored as 0x34 and then
    // 0x12.
    for (std::size_t i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    buf.insert(buf.end(), bytes, bytes + sizeof(U));
}

template <typename U>
U GetLittle(const std::uint8_t* p) {
    U v = 0;
    // Each byte is placed back at its 8·i bit position, so the bytes 0x34 and 0x12 rebuild 0x1234;
    // the outer cast brings the promoted result back to U.
    for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    return v;
}

}  // namespace

void TStreamWriter::WriteU16(std::uint16_t v) {
    PutLittle(buf_, v);
}
void TStreamWriter::WriteU32(std::uint32_t v) {
    PutLittle(buf_, v);
}
void TStreamWriter::WriteU64(std::uint64_t v) {
    PutLittle(buf_, v);
}
void TStreamWriter::WriteSingle(float v) {
    // bit_cast carries the exact IEEE bits over, signed zero and NaN payloads included, with no
    // numeric conversion; the double works the same way through WriteU64.
    WriteU32(std::bit_cast<std::uint32_t>(v));
}
void TStreamWriter::WriteDouble(double v) {
    WriteU64(std::bit_cast<std::uint64_t>(v));
}

void TStreamWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

// Each char is written as its unsigned byte, so text with bytes above 0x7F keeps them unchanged.
void TStreamWriter::WriteBytes(std::string_view bytes) {
    for (char c : bytes) buf_.push_back(static_cast<std::uint8_t>(c));
}

void TStreamReader::Fail() const {
    throw ECADFileNotValid(message_);
}

const std::uint8_t* TStreamReader::Take(std::size_t n) {
    // Comparing n with Remaining, rather than adding n to pos_, cannot wrap around for a huge n.
    if (n > Remaining()) Fail();
    const std::uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
}

std::uint8_t TStreamReader::ReadU8() {
    return *Take(1);
}
std::uint16_t TStreamReader::ReadU16() {
    return GetLittle<std::uint16_t>(Take(2));
}
std::uint32_t TStreamReader::ReadU32() {
    return GetLittle<std::uint32_t>(Take(4));
}
std::uint64_t TStreamReader::ReadU64() {
    return GetLittle<std::uint64_t>(Take(8));
}
float TStreamReader::ReadSingle() {
    return std::bit_cast<float>(ReadU32());
}
double TStreamReader::ReadDouble() {
    return std::bit_cast<double>(ReadU64());
}

// The span points into the caller's byte range, so it is valid only as long as that range is.
std::span<const std::uint8_t> TStreamReader::ReadBytes(std::size_t n) {
    const std::uint8_t* p = Take(n);
    return {p, n};
}

std::string TStreamReader::ReadString(std::size_t n) {
    auto bytes = ReadBytes(n);
    return std::string(bytes.begin(), bytes.end());
}

void TStreamReader::RequireRecords(std::uint64_t count, std::size_t recordSize) const {
    // Divide instead of multiplying so a huge count cannot overflow.
    if (recordSize != 0 && count > Remaining() / recordSize) Fail();
}

}  // namespace vornik
