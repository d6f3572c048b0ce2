#include "nc/post_processor.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace vornik;

namespace {

TPostProcessor Post(const std::string& text, bool mm = true, double tol = 0.0001) {
    TPostProcessor p;
    p.LoadFrom(IniFile::Parse(text), "Test", mm, tol);
    return p;
}

}  // namespace

TEST(PostProcessor, AbsentPostIsAPlainIsoPost) {
    test::TempDir dir;
    TPostProcessor p;
    p.Load(dir.path(), "NoSuchPost", true, 0.0001);
    EXPECT_EQ(p.Dialect, TPostDialect::ISO);
    EXPECT_EQ(p.PstVersion, 2);
    EXPECT_EQ(p.FormatAxis, "%1.3f");
    EXPECT_EQ(p.FormatF, "%1.1f");
    EXPECT_EQ(p.FormatDwell, "%1.1f");
    EXPECT_EQ(p.FormatTool, "%1.1d");
    EXPECT_EQ(p.FileExtension, "nc");
    EXPECT_EQ(p.Separator, " ");
    EXPECT_TRUE(p.FModal);
    EXPECT_FALSE(p.G0Modal);
    EXPECT_FALSE(p.Scaling);
    EXPECT_EQ(p.UnitName, "MM");
    EXPECT_EQ(p.GRapid, "G0");
    EXPECT_EQ(p.RapidFeedrate, 2000);
    EXPECT_TRUE(p.Cycles[1].Exploded);
    EXPECT_EQ(p.BlockCounter, 1);
    TPostProcessor inch;
    inch.Load(dir.path(), "NoSuchPost", false, 0.000005);
    EXPECT_EQ(inch.FormatAxis, "%1.4f");
    EXPECT_EQ(inch.UnitName, "INCH");
}

TEST(PostProcessor, ReadsOnlyTheKeysOfTheConfiguredUnit) {
    const std::string text = "[Units]\nMM_FormatAxis=8.3\nMM_GCode=G21\nINCH_FormatAxis=1.5\nINCH_GCode=G20\n";
    EXPECT_EQ(Post(text, true).FormatAxis, "%8.3f");
    EXPECT_EQ(Post(text, true).UnitGCode, "G21");
    EXPECT_EQ(Post(text, false).FormatAxis, "%1.5f");
    EXPECT_EQ(Post(text, false).UnitGCode, "G20");
    // A malformed format would put stray text into every number.
    EXPECT_EQ(Post("[Units]\nMM_FormatAxis=3f%s\n").FormatAxis, "%1.3f");
}

TEST(PostProcessor, TemplateSectionsSkipGapsAndStopAtMaxLines) {
    auto p = Post("[Start_of_file]\n1=first\n2=second\n5=fifth\n21=beyond\n");
    EXPECT_EQ(p.Section(TPostSection::Start_of_file), (std::vector<std::string>{"first", "second", "fifth"}));
    auto q = Post("[Default]\nMaxLinesSection=21\n[Start_of_file]\n1=first\n21=beyond\n");
    EXPECT_EQ(q.Section(TPostSection::Start_of_file), (std::vector<std::string>{"first", "beyond"}));
    EXPECT_FALSE(p.BeforeFirstFeedPresent);
    EXPECT_TRUE(Post("[BeforeFirstFeedMove]\n3=M3\n").BeforeFirstFeedPresent);
}

TEST(PostProcessor, ModalKeysFollowGModal) {
    auto p = Post("[Default]\nGModal=1\nG1Modal=0\n");
    EXPECT_TRUE(p.G0Modal);
    EXPECT_FALSE(p.G1Modal);
    EXPECT_TRUE(p.G2Modal);
    EXPECT_TRUE(p.G3Modal);
}

TEST(PostProcessor, Dialects) {
    EXPECT_EQ(Post("[Default]\nDialect=LASER\n").Dialect, TPostDialect::LASER);
    EXPECT_EQ(Post("[Default]\nDialect=laser\n").Dialect, TPostDialect::Other);
    EXPECT_EQ(Post("[Default]\nDialect=HEI\nMachineType=Lathe\n").Dialect, TPostDialect::Lathe);
    EXPECT_EQ(Post("[Default]\nDialect=SBO\n").Dialect, TPostDialect::SBO);
}

TEST(PostProcessor, ScalingNeedsAScaleBeyondTheTolerance) {
    EXPECT_FALSE(Post("[X Axis]\nScale=1.00001\n").Scaling);
    auto p = Post("[X Axis]\nScale=25.4\n");
    EXPECT_TRUE(p.Scaling);
    EXPECT_EQ(p.XScale, 25.4);
    EXPECT_EQ(p.YScale, 1);
}

TEST(PostProcessor, CommentsStopAtTheFirstMissingKey) {
    auto p = Post("[Post Comment]\n1=GRBL laser\n2=millimetres\n4=never shown\n[Default]\nFile_extension=TAP\n");
    EXPECT_EQ(p.Comments, (std::vector<std::string>{"GRBL laser", "millimetres"}));
    EXPECT_EQ(p.FileExtension, "tap");
}

TEST(PostProcessor, CyclesAndBlockNumbering) {
    auto p = Post("[Cycle_2]\nExploded=0\nBeforeCycle_def=G0 Z5\nCycle_def=\nCycle_move=[x][y]\n"
                  "Cycle_cancel=G80\n[Block Numbering]\nOutputSeq=1\nSeqStart=10\nSeqInc=5\n");
    EXPECT_FALSE(p.Cycles[1].Exploded);
    EXPECT_EQ(p.Cycles[1].Def, (std::vector<std::string>{"G0 Z5"}));
    EXPECT_EQ(p.Cycles[1].Cancel, (std::vector<std::string>{"G80"}));
    EXPECT_TRUE(p.OutputSeq);
    EXPECT_EQ(p.BlockCounter, 10);
    EXPECT_EQ(p.SeqInc, 5);
}

TEST(PostProcessor, ListsPostsOnceByName) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "pst");
    for (const char* f : {"b.pst", "A.pst", "c.PST", "notes.txt", "b.lng"}) test::WriteText(dir / "pst" / f, "");
    EXPECT_EQ(TPostProcessor::ListPosts(dir.path()), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_TRUE(TPostProcessor::CaptionFile(dir.path(), "b").has_value());
    EXPECT_FALSE(TPostProcessor::CaptionFile(dir.path(), "A").has_value());
}

TEST(PostProcessor, ShippedPostsLoadAsIntended) {
    const std::filesystem::path data = VORNIK_SOURCE_DIR "/resources";
    auto names = TPostProcessor::ListPosts(data);
    EXPECT_EQ(names, (std::vector<std::string>{"GRBL_Laser_inch", "GRBL_Laser_mm", "Mach2-3_inch", "Mach2-3_mm"}));
    for (const auto& name : names) {
        TPostProcessor p;
        p.Load(data, name, name.find("inch") == std::string::npos, 0.0001);
        EXPECT_GE(p.PstVersion, 3) << name;
        EXPECT_FALSE(p.Comments.empty()) << name;
        EXPECT_FALSE(p.Section(TPostSection::Start_of_file).empty()) << name;
        EXPECT_FALSE(p.Section(TPostSection::End_of_file).empty()) << name;
        if (name.rfind("GRBL", 0) == 0) {
            EXPECT_EQ(p.Dialect, TPostDialect::LASER) << name;
            EXPECT_TRUE(p.OmitZ) << name;
        }
    }
}
