#include <fstream>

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
    Args args(argv, {}, {"--port", "--baud", "--repeat", "--mode"});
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
    request.file = args.Positional()[0];
    if (!std::ifstream(request.file, std::ios::binary))
        throw UserError("cannot read " + request.file.string());
    RequireSerialSupport();
#ifdef VORNIK_WITH_SERIAL
    return StreamOverSerial(request, env);
#else
    (void)env;
    return 1;
#endif
}

}  // namespace vornik::cli
