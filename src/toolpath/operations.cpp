/*
 * Streams operations and keeps the ordered operation list. An operation's record holds its kind,
 * its parameters with the disabled state, its chains, its toolpath curves and a comment stored in
 * Cp1252. Reading also accepts older files, using the version tag to decide where the kind sits
 * and whether a comment is present. Old-form toolpath curves are read only to skip past them, and
 * the operation is flagged for recalculation. TOpManager owns the operations through unique
 * pointers and adds navigation, reordering and a check that the enabled operations share one
 * family. A second part builds an operation's one-line description from the language texts.
 */
#include "toolpath/operations.h"

#include "config/text_encoding.h"
#include "geometry/exceptions.h"

namespace vornik {

TOpManagerField::TOpManagerField(std::uint8_t kind)
    : Params(std::make_unique<TParametriOperazione>(kind)), Kind(kind) {
    Params->PassCount = 1;
}

void TOpManagerField::WriteToStream(TStreamWriter& w) const {
    w.WriteI32(Kind);
    Params->WriteToStream(w, Disabled != 0);
    w.WriteI32(Chains.Count() - 1);
    for (const auto& chain : Chains.Chains) {
        // Every chain carries the list's reverse switch in its 16-bit field.
        TCatena copy = chain;
        copy.Reversed = Chains.ReverseAll;
        copy.SaveToStream(w);
    }
    // Count minus one, as for chains, so an empty toolpath writes -1.
    w.WriteI32(static_cast<std::int32_t>(Toolpath.size()) - 1);
    for (const auto& curve : Toolpath) curve.SaveToStream(w);
    // The length prefix is the byte count after conversion to Cp1252, not the UTF-8 length.
    const std::string comment = Utf8ToCp1252(Comment);
    w.WriteI32(static_cast<std::int32_t>(comment.size()));
    w.WriteBytes(comment);
}

void TOpManagerField::ReadFromStream(TStreamReader& r, std::string_view v, const TStreamContext& ctx) {
    try {
        // Versions after PZ-003 store the kind first, and the parameters are rebuilt for it; older
        // records keep the kind set by LoadOperations until the later field is read.
        if (VersionLess("PZ-003", v)) {
            const std::int32_t kind = r.ReadI32();
            if (kind < 0 || kind > 255) r.Fail();
            Kind = static_cast<std::uint8_t>(kind);
            Params = std::make_unique<TParametriOperazione>(Kind);
        }
        Disabled = Params->ReadFromStream(r, v, ctx) ? 1 : 0;
        const std::int32_t chains = r.ReadI32();
        if (chains < -1) r.Fail();
        Chains.Chains.clear();
        for (std::int32_t i = 0; i < chains + 1; ++i) {
            TCatena chain;
            chain.LoadFromStream(r, v);
            // Each chain's stored flag sets the list's reverse switch, so the last chain read
            // decides; the chain's own flag is then cleared.
            Chains.ReverseAll = chain.Reversed;
            chain.Reversed = false;
            // Empty chains are still read from the stream but not kept.
            if (!chain.Empty()) Chains.Chains.push_back(std::move(chain));
        }
        const std::int32_t curves = r.ReadI32();
        if (curves < -1) r.Fail();
        Toolpath.clear();
        // Versions after PZ-002 hold NC curves; older ones hold old-form curves that are read and
        // dropped.
        if (VersionLess("PZ-002", v)) {
            for (std::int32_t i = 0; i < curves + 1; ++i) {
                TCurvaNci3d curve;
                curve.LoadFromStream(r, v);
                Toolpath.push_back(std::move(curve));
            }
        } else {
            for (std::int32_t i = 0; i < curves + 1; ++i) {
                TCurvaNci old;
                old.LoadFromStream(r, v);
            }
            NeedsRecalc = 1;
        }
        // Before PZ-004 the kind follows the toolpath, and it is written into the parameters
        // already read instead of rebuilding them.
        if (VersionLess(v, "PZ-004")) {
            const std::int32_t kind = r.ReadI32();
            if (kind < 0 || kind > 255) r.Fail();
            Kind = static_cast<std::uint8_t>(kind);
            Params->Kind = Kind;
        }
        if (!VersionLess(v, "PZ-002")) {
            const std::int32_t n = r.ReadI32();
            // A length of 0 or less gives an empty comment without reading any bytes.
            Comment = n > 0 ? Cp1252ToUtf8(r.ReadString(static_cast<std::size_t>(n))) : std::string();
        }
    } catch (const ECADFileNotValid&) {
        // Any file-validity error is rethrown with the reader's default message.
        throw ECADFileNotValid(std::string(TStreamReader::kDefaultMessage));
    }
}

TOpManagerField& TOpManager::Add(std::unique_ptr<TOpManagerField> op) {
    Operations.push_back(std::move(op));
    ++AddedCount;
    return *Operations.back();
}

void TOpManager::Remove(std::size_t index) {
    // An out-of-range index is ignored.
    if (index < Operations.size()) Operations.erase(Operations.begin() + static_cast<std::ptrdiff_t>(index));
}

TOpManagerField* TOpManager::Next(const TOpManagerField& op) const {
    // Operations are found by address; the last operation or one not in the list gives null.
    for (std::size_t i = 0; i + 1 < Operations.size(); ++i)
        if (Operations[i].get() == &op) return Operations[i + 1].get();
    return nullptr;
}

TOpManagerField* TOpManager::Previous(const TOpManagerField& op) const {
    for (std::size_t i = 1; i < Operations.size(); ++i)
        if (Operations[i].get() == &op) return Operations[i - 1].get();
    return nullptr;
}

TOpManagerField* TOpManager::Last() const {
    if (Operations.empty()) return nullptr;
    // When the last operation is not new and has a predecessor, that predecessor is returned
    // instead.
    if (Operations.back()->IsNew == 0 && Operations.size() >= 2) return Operations[Operations.size() - 2].get();
    return Operations.back().get();
}

bool TOpManager::FamilyCheck() const {
    // Each enabled operation of a listed kind masks everything but its family's bit, so two
    // families leave 0; e.g. kinds 1 and 7 give 255 & 1 & 2 = 0 and return false.
    unsigned mask = 255;
    for (const auto& op : Operations) {
        if (op->Disabled) continue;
        switch (op->Kind) {
            case 1:
            case 2:
            case 3:
            case 5:
            case 6:
                mask &= 1;
                break;
            case 7:
            case 11:
                mask &= 2;
                break;
            case 8:
            case 9:
                mask &= 4;
                break;
            default:
                break;
        }
    }
    return mask != 0;
}

void TOpManager::Move(std::size_t from, std::size_t to) {
    // Equal or out-of-range indices leave the list unchanged.
    if (from == to || from >= Operations.size() || to >= Operations.size()) return;
    auto op = std::move(Operations[from]);
    Operations.erase(Operations.begin() + static_cast<std::ptrdiff_t>(from));
    if (from < to) Operations.push_back(std::move(op));  // dropped after: it becomes the last
    else Operations.insert(Operations.begin() + static_cast<std::ptrdiff_t>(to), std::move(op));
}

void TOpManager::SaveOperations(TStreamWriter& w) const {
    w.WriteI32(static_cast<std::int32_t>(Operations.size()) - 1);
    for (const auto& op : Operations) op->WriteToStream(w);
}

void TOpManager::LoadOperations(TStreamReader& r, const TStreamContext& ctx) {
    const std::int32_t n = r.ReadI32();
    if (n < -1) throw ECADFileNotValid(std::string(TStreamReader::kDefaultMessage));
    for (std::int32_t i = 0; i < n + 1; ++i) {
        // For files after PZ-003 the kind is read from the record; older ones start with kind 10,
        // which the record may replace later.
        auto op = std::make_unique<TOpManagerField>(VersionLess("PZ-003", ctx.Version) ? 10 : 0);
        op->ReadFromStream(r, ctx.Version, ctx);
        op->IsNew = 0;
        op->Computed = 1;
        // Going through Add counts loaded operations in AddedCount too.
        Add(std::move(op));
    }
}

}  // namespace vornik

namespace vornik {

namespace {

// Laser cut and labels share one text key, and any unlisted kind gets the fallback key.
const char* KindNameKey(int kind) {
    switch (kind) {
        case kOpContour: return "twCnc10";
        case kOpPocket: return "twCnc20";
        case kOpParallel: return "twCnc40";
        case kOpLatheFinish: return "twCnc200";
        case kOpLaserEngrave: return "twCnc110";
        case kOpLaserCut:
        case kOpLabels: return "twCnc100";
        case kOpLatheRough: return "twCnc190";
        case kOpLaserPocket: return "twCnc120";
        default: return "twCnc30";
    }
}

int ToolNumber(const TDatiUtBase* tool) {
    // Only mill and lathe tools carry a number; any other tool, or none, gives 0.
    if (auto* mill = dynamic_cast<const TDatiUtFresa*>(tool)) return mill->ToolNumber;
    if (auto* lathe = dynamic_cast<const TDatiUtTornio*>(tool)) return lathe->ToolNumber;
    return 0;
}

}  // namespace

std::string OperationDescription(const TOpManagerField& op, const TLanguage& language, const TAppConfig& config) {
    // Without parameters or a tool, the description shows diameter 0 and an empty tool name.
    const TDatiUtBase* tool = op.Params ? op.Params->ToolData.get() : nullptr;
    const std::string diameter = config.FormatNumber(tool ? tool->ToolDiameter() : 0.0);
    const std::string toolName = tool ? tool->ToolName : std::string();
    std::string text = language.MainText(KindNameKey(op.Kind));
    // Laser and lathe kinds add a labelled diameter after a space; other kinds append the tool
    // number directly to the kind text.
    if (IsLaserKind(op.Kind))
        text += " " + language.MainText("twCnc09") + diameter + " (" + toolName + ")";
    else if (op.Kind == kOpLatheFinish || op.Kind == kOpLatheRough)
        text += " " + language.MainText("twCnc08") + diameter + " (" + toolName + ")";
    else
        text += std::to_string(ToolNumber(tool)) + " " + language.MainText("twCnc09") + diameter + " (" + toolName +
                ")";
    if (!op.Comment.empty()) text += " " + op.Comment;
    return text;
}

std::size_t ToolpathVertexCount(const TNcList& toolpath) {
    std::size_t n = 0;
    for (const auto& curve : toolpath) n += curve.Vertices.size();
    return n;
}

}  // namespace vornik
