// The floor of a DXF import: reads the whole file and splits it into group
// code and value pairs (the code converted to an integer, the value left as
// text), nothing more. Prints the number of pairs and the seconds it took.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The next line without its line break (LF or CR LF); false at the end.
bool NextLine(std::string_view data, std::size_t& pos, std::string_view& line) {
    if (pos >= data.size()) return false;
    std::size_t end = data.find('\n', pos);
    if (end == std::string_view::npos) end = data.size();
    line = data.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dxf_tokenize FILE.dxf\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return 1;
    // Read in large blocks into one string, as the importer does.
    std::string data;
    constexpr std::size_t kBlock = 1 << 20;
    while (in) {
        const std::size_t at = data.size();
        data.resize(at + kBlock);
        in.read(data.data() + at, static_cast<std::streamsize>(kBlock));
        data.resize(at + static_cast<std::size_t>(in.gcount()));
    }
    std::size_t pos = 0, pairs = 0, valueBytes = 0;
    long codeSum = 0;
    std::string_view codeLine, value;
    while (NextLine(data, pos, codeLine) && NextLine(data, pos, value)) {
        const std::string_view code = Trim(codeLine);
        int c = 0;
        if (std::from_chars(code.data(), code.data() + code.size(), c).ec != std::errc()) return 1;
        codeSum += c;
        valueBytes += value.size();
        ++pairs;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"pairs\": %zu, \"code_sum\": %ld, \"value_bytes\": %zu, \"seconds\": %.3f}\n", pairs,
                codeSum, valueBytes, s);
    return 0;
}
