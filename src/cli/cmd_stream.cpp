#include <fstream>
#include <string>

#include "cli/commands.h"
#include "cli/serial_link.h"

namespace vornik::cli {

namespace {

// A whole number in [lo, hi] from an option, or the default.
int IntegerOption(const Args& args, const std::string& name, int def, int lo, int hi) {
    const auto value = args.Number(name);
    if (!value) return def;
    if (*value != static_cast<long long>(*value) || *value < lo || *value > hi)
        throw UserError("option " + name + " must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi));
    return static_cast<int>(*value);
}

}  // namespace

std::string PortOption(const Args& args) {
    auto port = args.Value("--port");
    if (!port || port->empty()) throw UsageError("missing --port DEV");
    return *port;
}

int BaudOption(const Args& args) {
    return IntegerOption(args, "--baud", 115200, 1, 4'000'000);
}

void RequireSerialSupport() {
#ifndef VORNIK_WITH_SERIAL
    throw UserError("serial port support was not built into this program (it needs Qt)");
#endif
}

int RunStream(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {}, {"--port", "--baud", "--repeat", "--mode", "--from-line"});
    args.ExpectPositional(1, 1);
    StreamRequest request;
    request.port = PortOption(args);
    request.baud = BaudOption(args);
    request.repeat = IntegerOption(args, "--repeat", 1, 1, 99);
    if (const auto mode = args.Value("--mode")) {
        if (*mode == "buffered")
            request.mode = TStreamMode::Buffered;
        else if (*mode == "send-response")
            request.mode = TStreamMode::SendResponse;
        else
            throw UserError("option --mode must be buffered or send-response");
    }
    request.fromLine = IntegerOption(args, "--from-line", 1, 1, 1'000'000'000);
    request.file = args.Positional()[0];
    std::ifstream file(request.file, std::ios::binary);
    if (!file) throw UserError("cannot read " + request.file.string());
    if (request.fromLine > 1) {
        int lines = 0;
        for (std::string line; lines < request.fromLine && std::getline(file, line);) ++lines;
        if (lines < request.fromLine)
            throw UserError(request.file.string() + " has only " + std::to_string(lines) +
                            (lines == 1 ? " line" : " lines") + ": --from-line " +
                            std::to_string(request.fromLine) + " is past its end");
    }
    RequireSerialSupport();
#ifdef VORNIK_WITH_SERIAL
    return StreamOverSerial(request, env);
#else
    (void)env;
    return 1;
#endif
}

}  // namespace vornik::cli
