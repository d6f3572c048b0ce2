#include "exchange/dxf_write.h"

#include <cmath>

#include "config/file_util.h"
#include "config/number_format.h"

namespace vornik {

namespace {

constexpr std::size_t kMaxStringLength = 255;

const CFormat& CodeFormat() {
    static const CFormat f("%3d");
    return f;
}
const CFormat& RealFormat() {
    static const CFormat f("%.6f");
    return f;
}
const CFormat& IntegerFormat() {
    static const CFormat f("%6d");
    return f;
}

}  // namespace

TDXFWrite::TDXFWrite(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

TDXFWrite::~TDXFWrite() {
    try {
        Close();
    } catch (const std::exception&) {
        // A destructor cannot report; callers who care call Close themselves.
    }
}

void TDXFWrite::WriteLine(std::string_view line) {
    text_.append(line);
    text_.append("\r\n");
}

void TDXFWrite::WriteCode(int code) {
    WriteLine(CodeFormat()(code));
}

void TDXFWrite::WriteGroup(int code, std::string_view value) {
    switch (DXFValueKind(code)) {
        case TDXFValueKind::String:
            WriteCode(code);
            WriteLine(value.substr(0, kMaxStringLength));
            break;
        case TDXFValueKind::Real:
            WriteGroup(code, ParseDXFReal(value));
            break;
        case TDXFValueKind::Integer:
            WriteGroup(code, static_cast<int>(ParseDXFInteger(value)));
            break;
        default:
            WriteCode(code);
            WriteLine("");
            break;
    }
}

void TDXFWrite::WriteGroup(int code, double value) {
    switch (DXFValueKind(code)) {
        case TDXFValueKind::Real:
            WriteCode(code);
            WriteLine(RealFormat()(value));
            break;
        case TDXFValueKind::Integer:
            WriteGroup(code, std::fabs(value) < 2147483647.0 ? static_cast<int>(value) : 0);
            break;
        case TDXFValueKind::String:
            WriteGroup(code, std::string_view(TrimZeros(RealFormat()(value))));
            break;
        default:
            WriteGroup(code, std::string_view());
            break;
    }
}

void TDXFWrite::WriteGroup(int code, int value) {
    switch (DXFValueKind(code)) {
        case TDXFValueKind::Integer:
            WriteCode(code);
            WriteLine(IntegerFormat()(value));
            break;
        case TDXFValueKind::Real:
            WriteGroup(code, static_cast<double>(value));
            break;
        case TDXFValueKind::String:
            WriteGroup(code, std::string_view(std::to_string(value)));
            break;
        default:
            WriteGroup(code, std::string_view());
            break;
    }
}

void TDXFWrite::BeginSection(TDXFSection kind) {
    WriteGroup(0, "SECTION");
    switch (kind) {
        case kDXFHeader:
            WriteGroup(2, "HEADER");
            break;
        case kDXFTables:
            WriteGroup(2, "TABLES");
            break;
        case kDXFBlocks:
            WriteGroup(2, "BLOCKS");
            break;
        default:
            WriteGroup(2, "ENTITIES");
            break;
    }
}

void TDXFWrite::EndSection() {
    WriteGroup(0, "ENDSEC");
}

void TDXFWrite::Close() {
    if (closed_) return;
    closed_ = true;
    if (!fileName_.empty()) WriteFileAtomic(fileName_, text_);
}

}  // namespace vornik
