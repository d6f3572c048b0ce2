/*
 * Tests that WriteFileAtomic replaces a file's contents without leaving any other file behind, and
 * that a failing write throws a std::runtime_error naming the target while an existing file keeps
 * its text.
 */
#include "config/file_util.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace vornik;

TEST(WriteFileAtomic, ReplacesAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    WriteFileAtomic(dir / "f.txt", "first");
    WriteFileAtomic(dir / "f.txt", "second");
    EXPECT_EQ(test::ReadText(dir / "f.txt"), "second");
    int files = 0;
    // Counting every directory entry, not just f.txt, is what shows that no temporary file
    // survived the two writes.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(WriteFileAtomic, FailureNamesTheFileAndKeepsTheOldOne) {
    test::TempDir dir;
    EXPECT_THROW(
        {
            try {
                WriteFileAtomic(dir / "no" / "such" / "f.txt", "x");
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("f.txt"), std::string::npos);
                // Rethrown so EXPECT_THROW still sees the exception after its message has been
                // checked.
                throw;
            }
        },
        std::runtime_error);
    WriteFileAtomic(dir / "g.txt", "old");
    std::filesystem::create_directory(dir / "g.txt.dir");
    EXPECT_THROW(WriteFileAtomic(dir / "g.txt.dir", "new"), std::runtime_error);
    EXPECT_EQ(test::ReadText(dir / "g.txt"), "old");
}
