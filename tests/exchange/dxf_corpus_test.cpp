// Imports the DXF files of Debian's librecad-data package, written by many
// real CAD programs: every one must open and import without a crash, a hang
// or a sanitizer report, every object on a layer of the file's table. The normal
// suite takes every 25th file; the corpus program (make test-corpus) takes
// them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "exchange/dxf_import.h"
#include "fake_drawing.h"

#ifndef VORNIK_DXF_CORPUS_STRIDE
#define VORNIK_DXF_CORPUS_STRIDE 25
#endif

namespace vornik {
namespace {

constexpr const char* kCorpusDir = "/usr/share/librecad";

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(kCorpusDir, ec)) return files;
    for (auto& e : std::filesystem::recursive_directory_iterator(kCorpusDir, ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (e.is_regular_file() && ext == ".dxf") files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> picked;
    for (std::size_t i = 0; i < files.size(); i += VORNIK_DXF_CORPUS_STRIDE) picked.push_back(files[i]);
    return picked;
}

class DxfCorpusTest : public testing::TestWithParam<std::string> {};

TEST_P(DxfCorpusTest, Imports) {
    for (bool polyInLA : {false, true}) {
        TDXF2DImport imp{std::filesystem::path(GetParam())};
        ASSERT_FALSE(imp.Failed()) << imp.ErrorText();
        imp.PolyInLA = polyInLA;
        test::FakeImportDrawing d;
        imp.ImportDrawing(d);
        for (auto& o : d.objects) EXPECT_LT(o->Layer, std::max<std::size_t>(imp.LayerNames.size(), 1));
        EXPECT_EQ(d.updates, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Librecad, DxfCorpusTest, testing::ValuesIn(CorpusFiles()),
                         [](const testing::TestParamInfo<std::string>& p) {
                             std::string name = std::to_string(p.index) + "_" +
                                                std::filesystem::path(p.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DxfCorpusTest);

}  // namespace
}  // namespace vornik
