/*
 * Implements the label's box, stored form and assignment. Its box comes from the container of the
 * last apply, so a label with no container yet has the empty box.
 */
#include "model/label.h"

namespace vornik {

VORNIK_DEFINE_GRAPHIC_CLASS(TEtichetta)

void TEtichetta::ComputeExtension() {
    Box = Container ? Container->Box : kEmptyRect2D;
}

void TEtichetta::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TObject2D::LoadFromStream(r, ctx);
    std::int32_t count = r.ReadI32();
    if (count < 0) r.Fail();
    // An entry takes at least its length and four singles.
    r.RequireRecords(static_cast<std::uint64_t>(count), 20);
    Entries.assign(static_cast<std::size_t>(count), {});
    for (TDatiEtichetta& e : Entries) {
        std::int32_t length = r.ReadI32();
        // A length of zero or below reads no bytes and leaves the text empty, matching how
        // SaveToStream writes an empty text.
        if (length > 0) e.Text = r.ReadString(static_cast<std::size_t>(length));
        e.X = r.ReadSingle();
        e.Y = r.ReadSingle();
        e.Height = r.ReadSingle();
        e.Spacing = r.ReadSingle();
    }
    FontIndex = r.ReadI32();
    ForOperation = true;
}

void TEtichetta::SaveToStream(TStreamWriter& w) const {
    TObject2D::SaveToStream(w);
    w.WriteI32(EntryCount());
    for (const TDatiEtichetta& e : Entries) {
        w.WriteI32(static_cast<std::int32_t>(e.Text.size()));
        w.WriteBytes(e.Text);
        w.WriteSingle(e.X);
        w.WriteSingle(e.Y);
        w.WriteSingle(e.Height);
        w.WriteSingle(e.Spacing);
    }
    w.WriteI32(FontIndex);
}

void TEtichetta::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TObject2D::Assign(source);
    if (const auto* src = dynamic_cast<const TEtichetta*>(&source)) {
        Entries = src->Entries;
        FontIndex = src->FontIndex;
        ForOperation = src->ForOperation;
    }
}

}  // namespace vornik
