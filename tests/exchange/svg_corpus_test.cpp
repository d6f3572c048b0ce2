// Imports the SVG files of Debian's librsvg2-tests package: the W3C SVG 1.1
// test suite and a set of deliberately broken files. None may crash, hang or
// trip a sanitizer, and each must end as stated below: imported (with the
// warnings listed, if any), or refused with the parser's message. The normal
// suite takes every 10th file; the corpus program (make test-corpus) takes
// them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "exchange/svg_import.h"

#ifndef VORNIK_SVG_CORPUS_STRIDE
#define VORNIK_SVG_CORPUS_STRIDE 10
#endif

namespace vornik {
namespace {

constexpr const char* kCorpusDir = "/usr/libexec/installed-tests/RSVG";

// The files that do not simply import, by their path in the corpus folder.
struct Expectation {
    std::string Error;                  // refused with this message; empty: imported
    std::vector<std::string> Warnings;  // what an imported file skips, in order
};

const std::map<std::string, Expectation>& Expectations() {
    static const std::map<std::string, Expectation> table = {
        // Not well-formed XML: refused with the XML library's message.
        {"fixtures/crash/335-non-svg-toplevel.svg", {"no element found at line 2", {}}},
        {"fixtures/crash/349-empty-data-uri.svg", {"unclosed token at line 1", {}}},
        {"fixtures/crash/349-too-big-image-in-href-data.svg", {"unclosed token at line 1", {}}},
        {"fixtures/crash/463-characters-outside-first-element.svg",
         {"XML or text declaration not at start of entity at line 1", {}}},
        {"fixtures/crash/467-xinclude-without-parent-element.svg", {"no element found at line 2", {}}},
        {"fixtures/crash/785276-empty.svg", {"no element found at line 1", {}}},
        {"fixtures/crash/785276-short-file.svg", {"no element found at line 2", {}}},
        {"fixtures/crash/xml-pi-without-data.svg", {"no element found at line 2", {}}},
        {"fixtures/loading/bar.svg", {"no element found at line 2", {}}},
        {"fixtures/loading/foo.svg", {"no element found at line 2", {}}},
        {"fixtures/loading/subdir/baz.svg", {"no element found at line 2", {}}},
        // Imported; a circle of radius 0 draws nothing, a path is kept up to a bad segment.
        {"fixtures/reftests/svg1.1/paths-data-18-f.svg",
         {"", {"path_tokenizer::next : Invalid Character #", "path_tokenizer::next : Invalid Character #"}}},
        {"fixtures/reftests/svg1.1/paths-data-20-f.svg",
         {"",
          {"parse_path: Command a: bad or missing parameters",
           "parse_path: Command a: bad or missing parameters",
           "parse_path: Command a: bad or missing parameters",
           "parse_path: Command a: bad or missing parameters",
           "parse_path: Command a: bad or missing parameters"}}},
        {"fixtures/reftests/svg1.1/shapes-intro-01-t.svg",
         {"",
          {"parse_circle: Invalid radius: 0.000000", "parse_circle: Invalid radius: 0.000000",
           "parse_ellipse: Invalid radius: 0.000000", "parse_ellipse: Invalid radius: 0.000000",
           "parse_ellipse: Invalid radius: 0.000000", "parse_ellipse: Invalid radius: 0.000000"}}},
        // The first bad path is a clip path's, which draws nothing where it stands.
        {"fixtures/render-crash/497-path-with-all-invalid-commands.svg",
         {"", {"parse_path: Command M: bad or missing parameters"}}},
        // An ellipse with neither radius draws nothing.
        {"fixtures/reftests/svg2-reftests/ellipse-auto-rx-ry.svg",
         {"", {"parse_ellipse: Invalid radius: 0.000000"}}},
        // Uses of other files, of paint servers by url() and of their own
        // ancestors draw nothing; a use bomb stops at the copy bound.
        {"fixtures/errors/323-nested-use.svg", {"", {"use: too many copies, the rest are left out"}}},
        {"fixtures/reftests/include-compressed.svg",
         {"", {"use: reference not found: gzip-compressed.svg#a"}}},
        {"fixtures/reftests/svg1.1/pservers-grad-24-f.svg",
         {"", {"use: reference not found: url(#testLinear)", "use: reference not found: url(#testRadial)"}}},
        {"fixtures/reftests/svg1.1/pservers-pattern-06-f.svg",
         {"", {"use: reference not found: url(#testPattern)"}}},
        {"fixtures/reftests/svg1.1/struct-use-04-b.svg",
         {"",
          {"use: reference not found: resources/svgRef4.svg#alpha",
           "use: reference not found: resources/svgRef4.svg#beta",
           "use: reference not found: resources/svgRef4.svg#gamma",
           "use: reference not found: resources/svgRef4.svg#delta",
           "use: reference not found: resources/svgRef4.svg#testContent"}}},
        {"fixtures/render-crash/342-use-references-ancestor.svg", {"", {"use: reference cycle: #g"}}},
        // Its bad path lies inside a mask, which draws nothing where it stands.
        {"fixtures/render-crash/593-mask-empty-bbox.svg", {"", {}}},
    };
    return table;
}

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(kCorpusDir, ec)) return files;
    for (auto& e : std::filesystem::recursive_directory_iterator(kCorpusDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".svg")
            files.push_back(std::filesystem::relative(e.path(), kCorpusDir).string());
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

// An expectation as a line of the table, to show what a file gave.
std::string TableLine(const std::string& file, const TSvgImportResult& r) {
    std::string line = "{\"" + file + "\", {\"" + (r.Failed ? r.Error : std::string()) + "\", {";
    for (std::size_t i = 0; i < r.Warnings.size(); ++i) line += (i ? ", \"" : "\"") + r.Warnings[i] + "\"";
    return line + "}}},";
}

class SvgCorpusTest : public testing::TestWithParam<std::string> {};

TEST_P(SvgCorpusTest, ImportsAsStated) {
    const std::string& file = GetParam();
    Counting drawing;
    NullProgress progress;
    const TSvgImportResult r = ImportSvgFile(std::filesystem::path(kCorpusDir) / file, drawing, progress);
    EXPECT_EQ(r.Objects, drawing.objects);
    const auto it = Expectations().find(file);
    const Expectation expected = it == Expectations().end() ? Expectation{} : it->second;
    EXPECT_EQ(r.Failed, !expected.Error.empty()) << TableLine(file, r);
    EXPECT_EQ(r.Error, expected.Error) << TableLine(file, r);
    EXPECT_EQ(r.Warnings, expected.Warnings) << TableLine(file, r);
}

// Every stated file exists, so a table that no longer matches the corpus shows.
TEST(SvgCorpusTable, NamesFilesOfTheCorpus) {
    std::error_code ec;
    if (!std::filesystem::is_directory(kCorpusDir, ec)) GTEST_SKIP() << kCorpusDir << " is not installed";
    for (const auto& [file, expected] : Expectations())
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(kCorpusDir) / file)) << file;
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
