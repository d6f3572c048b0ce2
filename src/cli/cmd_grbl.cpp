#include "cli/commands.h"
#include "cli/serial_link.h"

namespace vornik::cli {

int RunGrbl(const std::vector<std::string>& argv, CliEnv& env) {
    // Every argument after --send up to the next option is one command, so
    // that "--send '$$' '$#' ?" keeps its order.
    GrblRequest request;
    std::vector<std::string> options;
    bool inSend = false, sawSend = false;
    for (const std::string& a : argv) {
        if (a == "--send") {
            inSend = sawSend = true;
        } else if (a.rfind("--send=", 0) == 0) {
            request.texts.push_back(a.substr(7));
            sawSend = true;
            inSend = false;
        } else if (inSend && a.rfind("--", 0) != 0) {
            request.texts.push_back(a);
        } else {
            inSend = false;
            options.push_back(a);
        }
    }
    Args args(options, {}, {"--port", "--baud"});
    args.ExpectPositional(0, 0);
    request.port = PortOption(args);
    request.baud = BaudOption(args);
    if (!sawSend || request.texts.empty()) throw UsageError("missing --send TEXT");
    RequireSerialSupport();
#ifdef VORNIK_WITH_SERIAL
    return GrblOverSerial(request, env);
#else
    (void)env;
    return 1;
#endif
}

}  // namespace vornik::cli
