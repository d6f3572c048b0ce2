// Imports the SVG files of Debian's librsvg2-tests package: the W3C SVG 1.1
// test suite and a set of deliberately broken files. None may crash, hang or
// trip a sanitizer; a broken file ends its import with the parser's message.
// The normal suite takes every 10th file; the corpus program (make
// test-corpus) takes them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "exchange/svg_import.h"

#ifndef VORNIK_SVG_CORPUS_STRIDE
#define VORNIK_SVG_CORPUS_STRIDE 10
#endif

namespace vornik {
namespace {

constexpr const char* kCorpusDir = "/usr/libexec/installed-tests/RSVG";

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(kCorpusDir, ec)) return files;
    for (auto& e : std::filesystem::recursive_directory_iterator(kCorpusDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".svg") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> picked;
    for (std::size_t i = 0; i < files.size(); i += VORNIK_SVG_CORPUS_STRIDE) picked.push_back(files[i]);
    return picked;
}

struct Counting final : ISvgImportDrawing {
    int objects = 0;
    void SetLayerPen(int layer, std::uint32_t) override { EXPECT_TRUE(layer >= 35 && layer <= 179); }
    void SetCurrentLayer(int) override {}
    void AddObject(std::unique_ptr<TObject2D> o) override {
        ASSERT_NE(o, nullptr);
        ++objects;
    }
};

class SvgCorpusTest : public testing::TestWithParam<std::string> {};

TEST_P(SvgCorpusTest, Imports) {
    Counting drawing;
    NullProgress progress;
    const TSvgImportResult r = ImportSvgFile(GetParam(), drawing, progress);
    EXPECT_EQ(r.Objects, drawing.objects);
    if (r.Failed) {
        EXPECT_FALSE(r.Error.empty());
    }
}

std::string CaseName(const testing::TestParamInfo<std::string>& p) {
    std::string name = std::filesystem::path(p.param).stem().string() + "_" + std::to_string(p.index);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Librsvg, SvgCorpusTest, testing::ValuesIn(CorpusFiles()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SvgCorpusTest);

}  // namespace
}  // namespace vornik
