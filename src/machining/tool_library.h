#pragma once
// Tool records and their library files: laser settings (*.llb), milling
// cutters (*.tlb) and lathe tools (*.rlb). A record is copied into an
// operation's parameters and stored with it in the drawing file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "geometry/stream.h"

namespace vornik {

// The two stream forms of milling and lathe records: the drawing file holds
// the name as a counted string and 80 reserved bytes, a library file a 51-byte
// short string and nothing reserved. Laser settings have one form.
enum class TToolStreamForm { Library = 0, Operation = 1 };

// Names are cut to this many (single-byte) characters.
inline constexpr std::size_t kToolNameLength = 50;

class TDatiUtBase {
public:
    virtual ~TDatiUtBase() = default;
    virtual std::unique_ptr<TDatiUtBase> Clone() const = 0;
    virtual void WriteToStream(TStreamWriter& w, TToolStreamForm form) const = 0;
    // Throws ECADFileNotValid ("LoadFromStream: Invalid stream.") on a short stream.
    virtual void ReadFromStream(TStreamReader& r, TToolStreamForm form) = 0;
    // The spot or cutter diameter shown in lists, drawing units.
    virtual double ToolDiameter() const = 0;

    std::string ToolName;  // UTF-8 here, Windows-1252 in files
};

class TDatiLaser final : public TDatiUtBase {
public:
    std::int32_t Power = 50, PowerMin = 0;
    double Feedrate = 100, Feedrate2 = 100;
    float Dwell1 = 50, Dwell2 = 50;
    double Diameter = 4;  // spot / kerf diameter
    std::int32_t GasOn = 0;
    float GasValue = 50, GasDelay = 50;

    TDatiLaser() { ToolName = "txtUtName"; }
    std::unique_ptr<TDatiUtBase> Clone() const override { return std::make_unique<TDatiLaser>(*this); }
    void WriteToStream(TStreamWriter& w, TToolStreamForm form) const override;
    void ReadFromStream(TStreamReader& r, TToolStreamForm form) override;
    double ToolDiameter() const override { return Diameter; }
};

class TDatiUtFresa final : public TDatiUtBase {
public:
    std::int32_t ToolNumber = 1, SpindleSpeed = 300, SpindleDir = 0;
    double Feedrate = 100, PlungeRate = 50;
    std::uint8_t Coolant = 0;
    std::int32_t ToolType = 0;  // 0 flat, 1 torus, 2 ball, 3 cone, 4 point, 5 undefined
    double Diameter = 4, CornerRadius = 0, Angle = 0, FlatDiameter = 0;
    float StepDown = 1, ToolLength = 0;

    std::unique_ptr<TDatiUtBase> Clone() const override { return std::make_unique<TDatiUtFresa>(*this); }
    void WriteToStream(TStreamWriter& w, TToolStreamForm form) const override;
    void ReadFromStream(TStreamReader& r, TToolStreamForm form) override;
    double ToolDiameter() const override { return Diameter; }
};

class TDatiUtTornio final : public TDatiUtBase {
public:
    std::int32_t ToolNumber = 1, SpindleSpeed = 300, SpindleMode = 0;
    double Feedrate = 100;
    std::int32_t Units = 0;  // bit 0: feed per minute
    std::uint8_t Coolant = 0;
    std::int32_t ToolType = 0;
    double NoseRadius = 0;
    float InsertA = 0, InsertW = 0, InsertB = 0, InsertAngle = 0;

    std::unique_ptr<TDatiUtBase> Clone() const override { return std::make_unique<TDatiUtTornio>(*this); }
    void WriteToStream(TStreamWriter& w, TToolStreamForm form) const override;
    void ReadFromStream(TStreamReader& r, TToolStreamForm form) override;
    double ToolDiameter() const override { return NoseRadius * 2; }
};

enum class TToolKind { Laser, Mill, Lathe };

// A library: the records of one kind in list order.
class TLibreriaUtBase {
public:
    explicit TLibreriaUtBase(TToolKind kind) : kind_(kind) {}
    TToolKind Kind() const { return kind_; }
    std::unique_ptr<TDatiUtBase> NewRecord() const;

    std::vector<std::unique_ptr<TDatiUtBase>> Records;

    // Replaces the records with the file's; records are read until the end of
    // the file. Throws std::runtime_error naming the file when it cannot be
    // read, and ECADFileNotValid when it ends inside a record; the records
    // read before stay.
    void LoadFromFile(const std::filesystem::path& file);
    // Writes every record in list order, atomically; throws std::runtime_error.
    void SaveToFile(const std::filesystem::path& file) const;

    // The record whose name is `name`, or the one at index `name` (from 1)
    // when `name` is a number; null when none.
    const TDatiUtBase* Find(const std::string& name) const;

    // The list caption: name, "(", the language text "752", " ", diameter, ")".
    static std::string Caption(const TDatiUtBase& record, const std::string& diameterWord,
                               const std::string& diameterText);

private:
    TToolKind kind_;
};

// The library file extension of a kind: "llb", "tlb" or "rlb".
const char* LibraryExtension(TToolKind kind);

}  // namespace vornik
