#pragma once
// The serial side of the "stream" and "grbl" subcommands. Built only with Qt
// (the transport is QSerialPort); the subcommands themselves exist in every
// build and check their arguments first.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "machine/grbl_cnc.h"

namespace vornik::cli {

struct StreamRequest {
    std::filesystem::path file;
    std::string port;
    int baud = 115200;
    int repeat = 1;
    TStreamMode mode = TStreamMode::Buffered;
    int fromLine = 1;  // the first pass starts here, after the restored state
};

struct GrblRequest {
    std::string port;
    int baud = 115200;
    std::vector<std::string> texts;
    // Every text must be answered "ok": the first error reply ends the run
    // with a UserError naming the text (settings being restored).
    bool stopAtError = false;
};

// Option helpers shared by both subcommands (cmd_stream.cpp).
std::string PortOption(const Args& args);  // UsageError when --port is missing
int BaudOption(const Args& args);          // --baud, default 115200; UserError when not a positive integer
// UserError when this build has no serial port support.
void RequireSerialSupport();

// Each runs a Qt event loop until done; throws UserError when the port fails.
int StreamOverSerial(const StreamRequest& request, CliEnv& env);
int GrblOverSerial(const GrblRequest& request, CliEnv& env);

}  // namespace vornik::cli
