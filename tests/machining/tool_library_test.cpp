/*
 * Tests the binary stream forms of the tool records and the tool library files. It checks field
 * offsets in the laser record, record sizes in both forms, and name cutting for milling and lathe
 * records. It also covers file round trips, empty, damaged and missing files, and the bundled
 * libraries. Bytes and RoundTrip wrap each record's WriteToStream and ReadFromStream. RoundTrip
 * also checks that reading uses up every byte and that writing the result again gives the same
 * bytes.
 */
#include "machining/tool_library.h"
#include "geometry/exceptions.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace vornik;

namespace {

template <typename T>
std::vector<std::uint8_t> Bytes(const T& record, TToolStreamForm form) {
    // A fresh writer per call, so the bytes hold only this one record in the chosen form.
    TStreamWriter w;
    record.WriteToStream(w, form);
    return w.Bytes();
}

template <typename T>
T RoundTrip(const T& record, TToolStreamForm form) {
    auto bytes = Bytes(record, form);
    TStreamReader r(bytes);
    // Reads into a default-constructed record; comparing a second write with the first catches any
    // field read at the wrong width or in the wrong order.
    T back;
    back.ReadFromStream(r, form);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(Bytes(back, form), bytes);
    return back;
}

}  // namespace

TEST(ToolLibrary, LaserRecordLayout) {
    TDatiLaser l;
    l.ToolName = "Ab";
    l.Feedrate = 1.5;
    l.Power = 7;
    auto b = Bytes(l, TToolStreamForm::Operation);
    // Widths in stream order. The feedrate double fills bytes 0 to 7, and the name's 4-byte length
    // sits at 16 to 19 with its two bytes at 20 and 21. So the total grows with the name.
    ASSERT_EQ(b.size(), 8u + 4 + 4 + 4 + 2 + 8 + 4 + 4 + 8 + 4 + 4 + 4 + 52);
    EXPECT_EQ(b[6], 0xF8);  // 1.5 as a little-endian double ends with F8 3F
    EXPECT_EQ(b[7], 0x3F);
    EXPECT_EQ(b[16], 2);  // the name's length, then its bytes
    EXPECT_EQ(b[20], 'A');
    // Offset 30 is the 20 where the name starts, plus its 2 bytes, plus the 8-byte diameter.
    EXPECT_EQ(b[30], 7);  // Power after the diameter
    // The layout above is checked in Operation form, but the round trip uses Library form, so both
    // forms are exercised.
    TDatiLaser back = RoundTrip(l, TToolStreamForm::Library);
    EXPECT_EQ(back.ToolName, "Ab");
    EXPECT_EQ(back.Power, 7);
}

TEST(ToolLibrary, MillingAndLatheRecordsInBothForms) {
    TDatiUtFresa f;
    // Sixty 'x' plus a non-ASCII character, past the 50-character limit, so the name read back
    // loses its tail including that character.
    f.ToolName = std::string(60, 'x') + "é";
    f.ToolType = 3;
    f.Angle = 30;
    EXPECT_EQ(Bytes(f, TToolStreamForm::Library).size(), 4u * 3 + 8 * 2 + 1 + 51 + 4 + 8 * 4 + 4 * 2);
    // By these sums the two forms store the name differently, 1 + 51 against 1 + 4 + 50, and
    // Operation form carries 80 more bytes.
    EXPECT_EQ(Bytes(f, TToolStreamForm::Operation).size(), 4u * 3 + 8 * 2 + 1 + 4 + 50 + 4 + 8 * 4 + 4 * 2 + 80);
    for (auto form : {TToolStreamForm::Library, TToolStreamForm::Operation}) {
        TDatiUtFresa back = RoundTrip(f, form);
        EXPECT_EQ(back.ToolName, std::string(50, 'x'));  // cut to 50 characters
        EXPECT_EQ(back.Angle, 30);
        TDatiUtTornio t;
        // A short name, so its non-ASCII character must survive in both forms.
        t.ToolName = "Insert é";
        t.InsertAngle = 35;
        TDatiUtTornio lathe = RoundTrip(t, form);
        EXPECT_EQ(lathe.ToolName, "Insert é");
        EXPECT_EQ(lathe.InsertAngle, 35);
    }
}

TEST(ToolLibrary, FilesKeepOrderAndStopAtDamage) {
    test::TempDir dir;
    TLibreriaUtBase lib(TToolKind::Laser);
    for (int i = 0; i < 3; ++i) {
        auto l = std::make_unique<TDatiLaser>();
        l->ToolName = "Setting " + std::to_string(i);
        l->Power = 100 * i;
        // GasOn runs 0, 1, 0 and Power 0, 100, 200, so each record is distinct.
        l->GasOn = i % 2;
        lib.Records.push_back(std::move(l));
    }
    lib.SaveToFile(dir / "a.llb");
    TLibreriaUtBase back(TToolKind::Laser);
    back.LoadFromFile(dir / "a.llb");
    ASSERT_EQ(back.Records.size(), 3u);
    EXPECT_EQ(back.Records[2]->ToolName, "Setting 2");
    EXPECT_EQ(static_cast<TDatiLaser&>(*back.Records[1]).GasOn, 1);
    EXPECT_EQ(back.Find("Setting 1"), back.Records[1].get());
    // No record's name contains "3", yet the third record, Records[2], is expected.
    EXPECT_EQ(back.Find("3"), back.Records[2].get());
    EXPECT_EQ(back.Find("nope"), nullptr);

    test::WriteText(dir / "empty.llb", "");
    // The empty file leaves no records, so loading replaces the three read before rather than
    // appending to them.
    back.LoadFromFile(dir / "empty.llb");
    EXPECT_TRUE(back.Records.empty());

    std::string cut = test::ReadText(dir / "a.llb");
    // Dropping the last 10 bytes breaks only the third record, so the first two are read before
    // the exception.
    test::WriteText(dir / "cut.llb", cut.substr(0, cut.size() - 10));
    EXPECT_THROW(back.LoadFromFile(dir / "cut.llb"), ECADFileNotValid);
    EXPECT_EQ(back.Records.size(), 2u);  // what was read before stays
    // For the tool library a missing file throws std::runtime_error, not ECADFileNotValid.
    EXPECT_THROW(back.LoadFromFile(dir / "missing.llb"), std::runtime_error);
}

TEST(ToolLibrary, ShippedLaserLibrariesLoad) {
    for (const char* name : {"Laser_mm.llb", "Laser_inch.llb"}) {
        TLibreriaUtBase lib(TToolKind::Laser);
        lib.LoadFromFile(std::filesystem::path(VORNIK_SOURCE_DIR "/resources/tools") / name);
        ASSERT_EQ(lib.Records.size(), 5u) << name;
        // Powers are percentages of the laser's full power.
        for (const auto& record : lib.Records) {
            const int power = static_cast<TDatiLaser&>(*record).Power;
            EXPECT_TRUE(power > 0 && power <= 100) << name << ": " << power;
        }
        // Besides every power lying in 1 to 100, the first setting of each shipped library runs at
        // 100.
        EXPECT_EQ(static_cast<TDatiLaser&>(*lib.Records[0]).Power, 100) << name;
    }
}

TEST(ToolLibrary, ShippedMillingAndLatheLibrariesLoad) {
    const std::filesystem::path dir = VORNIK_SOURCE_DIR "/resources/tools";
    for (const char* name : {"Tools_mm.tlb", "Tools_inch.tlb"}) {
        TLibreriaUtBase lib(TToolKind::Mill);
        lib.LoadFromFile(dir / name);
        EXPECT_EQ(lib.Records.size(), 3u) << name;
    }
    for (const char* name : {"Lathe_mm.rlb", "Lathe_inch.rlb"}) {
        TLibreriaUtBase lib(TToolKind::Lathe);
        lib.LoadFromFile(dir / name);
        EXPECT_EQ(lib.Records.size(), 2u) << name;
    }
}
