#pragma once
// The operations of a drawing in job order: each with its parameters, its
// chains and its computed toolpath, stored in the drawing file after the
// drawing's objects.
#include "machining/chains.h"
#include "machining/op_params.h"
#include "model/drawing.h"
#include "toolpath/nc_list.h"
#include "config/app_config.h"
#include "config/language.h"

#include <memory>
#include <string>
#include <vector>

namespace vornik {

class TOpManagerField {
public:
    explicit TOpManagerField(std::uint8_t kind);

    std::unique_ptr<TParametriOperazione> Params;
    TListaCatene Chains;
    TNcList Toolpath;
    std::uint8_t Kind = 0;
    std::uint8_t Computed = 0;
    std::uint8_t IsNew = 1;
    std::uint8_t Disabled = 0;
    std::uint8_t PathShown = 0;
    std::uint8_t NeedsRecalc = 0;  // the file held a toolpath of the old format, now dropped
    std::string Comment;           // UTF-8 here, Windows-1252 in files

    void WriteToStream(TStreamWriter& w) const;
    // Reads an operation stored under file tag `version`. Throws
    // ECADFileNotValid ("LoadFromStream: Invalid stream.").
    void ReadFromStream(TStreamReader& r, std::string_view version, const TStreamContext& ctx);
};

class TOpManager final : public IDrawingOperations {
public:
    std::vector<std::unique_ptr<TOpManagerField>> Operations;
    int AddedCount = -1;  // never lowered: -1 until an operation was added once
    bool ShowAll = true;

    TOpManagerField& Add(std::unique_ptr<TOpManagerField> op);
    void Remove(std::size_t index);
    void Clear() { Operations.clear(); }
    // Neighbours in job order; null at the ends.
    TOpManagerField* Next(const TOpManagerField& op) const;
    TOpManagerField* Previous(const TOpManagerField& op) const;
    // The last operation, or the one before it when the last is not new.
    TOpManagerField* Last() const;
    // False when the enabled operations mix milling, lathe and laser kinds.
    bool FamilyCheck() const;
    // The machining tree's drag and drop: `from` dropped on `to`.
    void Move(std::size_t from, std::size_t to);

    // The operations block: int32 count - 1, then the operations.
    void SaveOperations(TStreamWriter& w) const override;
    void LoadOperations(TStreamReader& r, const TStreamContext& ctx) override;
};

// The operation's caption in the machining tree: the kind's name, the tool
// or laser setting (diameter in the display format, name) and the comment.
std::string OperationDescription(const TOpManagerField& op, const TLanguage& language, const TAppConfig& config);

// The number of vertices of all the toolpath's curves.
std::size_t ToolpathVertexCount(const TNcList& toolpath);

}  // namespace vornik
