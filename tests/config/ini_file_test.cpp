/*
 * Tests IniFile: section and key names match without regard to case, a value is everything after
 * the first equals sign, missing or unreadable values give the caller's default, saving keeps
 * section order and reloads to the same text, and loading turns Windows-1252 bytes into UTF-8 or
 * gives no value for a missing file.
 */
#include "config/ini_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace vornik;

TEST(IniFile, NamesMatchWithoutCaseAndValueFollowsFirstEquals) {
    // CRLF line ends, blanks around key and value, and a comment line must not disturb the lookups
    // below.
    auto ini = IniFile::Parse("[Default]\r\n  ChainTol = 0.01 \r\nexpr=a=b\n; comment\n[color]\nGrid=5\n");
    EXPECT_EQ(ini.ReadFloat("default", "CHAINTOL", 1), 0.01);
    EXPECT_EQ(ini.ReadString("Default", "expr"), "a=b");
    EXPECT_EQ(ini.ReadInteger("COLOR", "grid", 0), 5);
    EXPECT_TRUE(ini.HasSection("Color"));
}

TEST(IniFile, MissingOrBadValuesGiveTheDefault) {
    auto ini = IniFile::Parse("[S]\nA=abc\nB=\nC=1.5\nD=12,5\n");
    EXPECT_EQ(ini.ReadFloat("S", "A", 7), 7);
    EXPECT_EQ(ini.ReadFloat("S", "B", 7), 7);
    EXPECT_EQ(ini.ReadFloat("S", "D", 7), 7);
    // 1.5 is no integer, so ReadInteger gives the default rather than truncating to 1.
    EXPECT_EQ(ini.ReadInteger("S", "C", 3), 3);
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 3), 3);
    EXPECT_EQ(ini.ReadString("Nope", "A", "def"), "def");
    // ReadBool reads an integer; abc is none, so the default true comes back.
    EXPECT_TRUE(ini.ReadBool("S", "A", true));
}

TEST(IniFile, BoolIsAnyNonZeroInteger) {
    auto ini = IniFile::Parse("[S]\nA=0\nB=1\nC=-1\nD=true\n");
    EXPECT_FALSE(ini.ReadBool("S", "A", true));
    EXPECT_TRUE(ini.ReadBool("S", "B", false));
    EXPECT_TRUE(ini.ReadBool("S", "C", false));
    // The word true is not an integer, so the default false is returned.
    EXPECT_FALSE(ini.ReadBool("S", "D", false));
}

TEST(IniFile, GarbageNeverFails) {
    std::string junk = "\x01\xff=\n[\n]]]\n=x\n[S\nk=v\n\0\0[T]\nno equals\n";
    auto ini = IniFile::Parse(junk);
    EXPECT_EQ(ini.ReadString("S", "k"), "v");
}

TEST(IniFile, WriteKeepsOrderAndRoundTrips) {
    test::TempDir dir;
    IniFile ini = IniFile::Parse("[B]\nx=1\n[A]\ny=2\n");
    // The existing y in [A] is updated in place despite the case difference, and the new section C
    // is appended after the others.
    ini.WriteString("a", "Y", "3");
    ini.WriteFloat("C", "f", 0.000005);
    ini.WriteBool("C", "b", true);
    ini.Save(dir / "t.ini");
    // A blank line separates sections, 0.000005 stays in plain decimal and true is written as 1.
    EXPECT_EQ(test::ReadText(dir / "t.ini"), "[B]\nx=1\n\n[A]\ny=3\n\n[C]\nf=0.000005\nb=1\n");
    auto back = IniFile::Load(dir / "t.ini");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToText(), ini.ToText());
}

TEST(IniFile, LoadsWindows1252Text) {
    test::TempDir dir;
    test::WriteText(dir / "l.ini", "[S]\nk=perch\xe9\n");
    auto ini = IniFile::Load(dir / "l.ini");
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->ReadString("S", "k"), "perch\xc3\xa9");
    EXPECT_FALSE(IniFile::Load(dir / "missing.ini").has_value());
}
