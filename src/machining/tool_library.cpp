/*
 * Converts tool records for laser, milling and lathe tools to and from byte streams, and loads or
 * saves whole libraries of them. Each record type writes its fields in a fixed order and reads
 * them back in exactly that order. Milling and lathe records switch between two layouts: a counted
 * name plus 80 reserved bytes in operation form, or a 51-byte short-string name in library form.
 * Laser records use one layout. All names pass through helpers that convert UTF-8 to Windows-1252
 * and cut them to 50 bytes. A library creates records of its kind with NewRecord, reads them back
 * to back until the data ends, and writes them in list order.
 */
#include "machining/tool_library.h"

#include <algorithm>
#include <stdexcept>

#include "config/file_util.h"
#include "config/number_format.h"
#include "config/text_encoding.h"
#include "geometry/exceptions.h"

namespace vornik {

namespace {

// One length byte followed by room for kToolNameLength (50) name bytes.
constexpr std::size_t kShortStringBytes = 51;

// Converts first, then truncates. A 60-character name is stored as its first 50 single-byte
// characters.
std::string FileName(const std::string& utf8) {
    std::string bytes = Utf8ToCp1252(utf8);
    if (bytes.size() > kToolNameLength) bytes.resize(kToolNameLength);
    return bytes;
}

// The layout is an int32 byte count followed by the bytes, with no terminator. The count is at
// most 50 because FileName truncates.
void WriteString(TStreamWriter& w, const std::string& utf8) {
    const std::string bytes = FileName(utf8);
    w.WriteI32(static_cast<std::int32_t>(bytes.size()));
    w.WriteBytes(bytes);
}

std::string ReadString(TStreamReader& r) {
    const std::int32_t n = r.ReadI32();
    // A zero or negative count yields an empty name and consumes no name bytes.
    if (n < 1) return {};
    std::string bytes = r.ReadString(static_cast<std::size_t>(n));
    // A longer stored string is still read in full, so the stream stays aligned with the next
    // field, but only its first 50 bytes are kept.
    if (bytes.size() > kToolNameLength) bytes.resize(kToolNameLength);
    return Cp1252ToUtf8(bytes);
}

void WriteShortString(TStreamWriter& w, const std::string& utf8) {
    const std::string bytes = FileName(utf8);
    // Zero-filled, so the bytes after the name stay zero. The block is always 51 bytes whatever
    // the name length.
    std::string fixed(kShortStringBytes, '\0');
    fixed[0] = static_cast<char>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), fixed.begin() + 1);
    w.WriteBytes(fixed);
}

std::string ReadShortString(TStreamReader& r) {
    auto raw = r.ReadBytes(kShortStringBytes);
    // Clamping the length byte to 50 keeps the slice inside the 51-byte block. A length byte of
    // 200 yields 50 characters, and the whole block is consumed either way.
    const std::size_t n = std::min<std::size_t>(raw[0], kToolNameLength);
    return Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(raw.data()) + 1, n));
}

// Operation form uses the counted string; every other form uses the fixed 51-byte block.
void WriteName(TStreamWriter& w, const std::string& name, TToolStreamForm form) {
    if (form == TToolStreamForm::Operation)
        WriteString(w, name);
    else
        WriteShortString(w, name);
}

std::string ReadName(TStreamReader& r, TToolStreamForm form) {
    return form == TToolStreamForm::Operation ? ReadString(r) : ReadShortString(r);
}

void WriteZeros(TStreamWriter& w, std::size_t n) {
    w.WriteBytes(std::string(n, '\0'));
}

}  // namespace

// The form is ignored, so the same bytes are written in both contexts. The order differs from the
// declaration order and must match ReadFromStream field for field.
void TDatiLaser::WriteToStream(TStreamWriter& w, TToolStreamForm) const {
    w.WriteDouble(Feedrate);
    w.WriteSingle(Dwell1);
    w.WriteSingle(Dwell2);
    WriteString(w, ToolName);
    w.WriteDouble(Diameter);
    w.WriteI32(Power);
    w.WriteI32(PowerMin);
    w.WriteDouble(Feedrate2);
    w.WriteI32(GasOn);
    w.WriteSingle(GasValue);
    w.WriteSingle(GasDelay);
    // Reserved trailing bytes, skipped again by ReadFromStream.
    WriteZeros(w, 52);
}

void TDatiLaser::ReadFromStream(TStreamReader& r, TToolStreamForm) {
    Feedrate = r.ReadDouble();
    Dwell1 = r.ReadSingle();
    Dwell2 = r.ReadSingle();
    ToolName = ReadString(r);
    Diameter = r.ReadDouble();
    Power = r.ReadI32();
    PowerMin = r.ReadI32();
    Feedrate2 = r.ReadDouble();
    GasOn = r.ReadI32();
    GasValue = r.ReadSingle();
    GasDelay = r.ReadSingle();
    r.Skip(52);
}

// The name layout and the trailing reserved bytes depend on the form. A stream must be read back
// with the form it was written with, or every later field shifts.
void TDatiUtFresa::WriteToStream(TStreamWriter& w, TToolStreamForm form) const {
    w.WriteI32(ToolNumber);
    w.WriteI32(SpindleSpeed);
    w.WriteI32(SpindleDir);
    w.WriteDouble(Feedrate);
    w.WriteDouble(PlungeRate);
    w.WriteU8(Coolant);
    WriteName(w, ToolName, form);
    w.WriteI32(ToolType);
    w.WriteDouble(Diameter);
    w.WriteDouble(CornerRadius);
    w.WriteDouble(Angle);
    w.WriteDouble(FlatDiameter);
    w.WriteSingle(StepDown);
    w.WriteSingle(ToolLength);
    // The 80 reserved bytes exist only in operation form; library files omit them.
    if (form == TToolStreamForm::Operation) WriteZeros(w, 80);
}

// Mirrors WriteToStream, including the form-dependent name and the trailing skip.
void TDatiUtFresa::ReadFromStream(TStreamReader& r, TToolStreamForm form) {
    ToolNumber = r.ReadI32();
    SpindleSpeed = r.ReadI32();
    SpindleDir = r.ReadI32();
    Feedrate = r.ReadDouble();
    PlungeRate = r.ReadDouble();
    Coolant = r.ReadU8();
    ToolName = ReadName(r, form);
    ToolType = r.ReadI32();
    Diameter = r.ReadDouble();
    CornerRadius = r.ReadDouble();
    Angle = r.ReadDouble();
    FlatDiameter = r.ReadDouble();
    StepDown = r.ReadSingle();
    ToolLength = r.ReadSingle();
    if (form == TToolStreamForm::Operation) r.Skip(80);
}

// Same form rules as the milling record: the name layout varies, and 80 reserved bytes are added
// only in operation form.
void TDatiUtTornio::WriteToStream(TStreamWriter& w, TToolStreamForm form) const {
    w.WriteI32(ToolNumber);
    w.WriteI32(SpindleSpeed);
    w.WriteI32(SpindleMode);
    w.WriteDouble(Feedrate);
    w.WriteI32(Units);
    w.WriteU8(Coolant);
    WriteName(w, ToolName, form);
    w.WriteI32(ToolType);
    w.WriteDouble(NoseRadius);
    w.WriteSingle(InsertA);
    w.WriteSingle(InsertW);
    w.WriteSingle(InsertB);
    w.WriteSingle(InsertAngle);
    if (form == TToolStreamForm::Operation) WriteZeros(w, 80);
}

void TDatiUtTornio::ReadFromStream(TStreamReader& r, TToolStreamForm form) {
    ToolNumber = r.ReadI32();
    SpindleSpeed = r.ReadI32();
    SpindleMode = r.ReadI32();
    Feedrate = r.ReadDouble();
    Units = r.ReadI32();
    Coolant = r.ReadU8();
    ToolName = ReadName(r, form);
    ToolType = r.ReadI32();
    NoseRadius = r.ReadDouble();
    InsertA = r.ReadSingle();
    InsertW = r.ReadSingle();
    InsertB = r.ReadSingle();
    InsertAngle = r.ReadSingle();
    if (form == TToolStreamForm::Operation) r.Skip(80);
}

// Any kind other than Laser or Mill, which here means Lathe, maps to "rlb".
const char* LibraryExtension(TToolKind kind) {
    switch (kind) {
        case TToolKind::Laser:
            return "llb";
        case TToolKind::Mill:
            return "tlb";
        default:
            return "rlb";
    }
}

// Lathe, and any kind not listed, gets a TDatiUtTornio.
std::unique_ptr<TDatiUtBase> TLibreriaUtBase::NewRecord() const {
    switch (kind_) {
        case TToolKind::Laser:
            return std::make_unique<TDatiLaser>();
        case TToolKind::Mill:
            return std::make_unique<TDatiUtFresa>();
        default:
            return std::make_unique<TDatiUtTornio>();
    }
}

void TLibreriaUtBase::LoadFromFile(const std::filesystem::path& file) {
    // Cleared before reading, so a file that cannot be read leaves the library empty.
    Records.clear();
    auto bytes = ReadFileBytes(file);
    if (!bytes) throw std::runtime_error(file.string() + ": cannot read the library file");
    TStreamReader r(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    // The file has no record count. A record that starts but runs out of bytes makes
    // ReadFromStream throw before it is appended.
    while (!r.AtEnd()) {
        auto record = NewRecord();
        record->ReadFromStream(r, TToolStreamForm::Library);
        Records.push_back(std::move(record));
    }
}

void TLibreriaUtBase::SaveToFile(const std::filesystem::path& file) const {
    TStreamWriter w;
    // Library form, so milling and lathe names take 51 bytes and no reserved bytes are added.
    for (const auto& record : Records) record->WriteToStream(w, TToolStreamForm::Library);
    const auto& b = w.Bytes();
    WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Exact name matches win over the numeric fallback. With records named "A" and "2", the string "2"
// returns the second record by name; with records "A" and "B", the string "2" returns "B" by
// index.
const TDatiUtBase* TLibreriaUtBase::Find(const std::string& name) const {
    for (const auto& r : Records)
        if (r->ToolName == name) return r.get();
    // Numbers below 1 or above the record count return null.
    if (auto n = ParseInteger(name); n && *n >= 1 && static_cast<std::size_t>(*n) <= Records.size())
        return Records[static_cast<std::size_t>(*n - 1)].get();
    return nullptr;
}

std::string TLibreriaUtBase::Caption(const TDatiUtBase& record, const std::string& diameterWord,
                                     const std::string& diameterText) {
    // For name "T1", word "D" and text "6", the result is "T1(D 6)".
    return record.ToolName + "(" + diameterWord + " " + diameterText + ")";
}

}  // namespace vornik
