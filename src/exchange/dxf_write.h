#pragma once
// Writing DXF groups: a group code line ("%3d") and a value line formatted by
// the kind of the code (see DXFValueKind), lines ended by CR LF. The text is
// built in memory and written to the file at Close, through a temporary file
// renamed over the target, so a failed export never leaves half a file.
#include <filesystem>
#include <string>
#include <string_view>

#include "exchange/dxf_read.h"

namespace vornik {

class TDXFWrite {
public:
    // A writer for the file `fileName`; nothing is written before Close.
    explicit TDXFWrite(std::filesystem::path fileName);
    // A writer that only collects the text (see Text).
    TDXFWrite() = default;
    // Closes when Close was not called, ignoring a failure to write.
    ~TDXFWrite();
    TDXFWrite(const TDXFWrite&) = delete;
    TDXFWrite& operator=(const TDXFWrite&) = delete;

    // String codes: the text, cut to 255 bytes; real codes: "%.6f" with "."
    // as the decimal separator; integer codes: "%6d"; raw codes: an empty
    // value line. A value of another kind is converted to the code's kind.
    void WriteGroup(int code, std::string_view value);
    void WriteGroup(int code, double value);
    void WriteGroup(int code, int value);
    void WriteGroup(int code, const char* value) { WriteGroup(code, std::string_view(value)); }

    // 0 "SECTION" and 2 with the section's name (HEADER, TABLES, BLOCKS or
    // ENTITIES; any other kind writes ENTITIES).
    void BeginSection(TDXFSection kind);
    // 0 "ENDSEC".
    void EndSection();

    const std::string& Text() const { return text_; }
    // Writes the text to the file (when there is one) and ends the writer;
    // later calls do nothing. Throws std::runtime_error naming the file.
    void Close();

private:
    void WriteCode(int code);
    void WriteLine(std::string_view line);

    std::filesystem::path fileName_;
    std::string text_;
    bool closed_ = false;
};

}  // namespace vornik
