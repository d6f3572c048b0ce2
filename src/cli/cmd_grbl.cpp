#include <filesystem>
#include <sstream>
#include <system_error>

#include "cli/commands.h"
#include "cli/serial_link.h"
#include "config/app_config.h"
#include "config/file_util.h"
#include "machine/grbl_settings.h"
#include "machine/serial_ports.h"
#include "simulation/machine_profile.h"
#ifdef VORNIK_WITH_SERIAL
#include "platform/serial_ports.h"
#endif

namespace vornik::cli {

namespace {

// The serial ports of the device folder, one path a line. Without Qt the
// on-board ports (ttyS*) cannot be told from empty device nodes and are left
// out.
int ListPorts(const std::filesystem::path& devDir, CliEnv& env) {
    std::error_code ec;
    if (!std::filesystem::is_directory(devDir, ec)) throw UserError("cannot read folder " + devDir.string());
#ifdef VORNIK_WITH_SERIAL
    const std::vector<std::string> ports = SystemSerialPorts(devDir);
#else
    const std::vector<std::string> ports = SerialPortPaths(devDir, {});
#endif
    for (const std::string& port : ports) env.out << port << "\n";
    return 0;
}

}  // namespace

#ifdef VORNIK_WITH_SERIAL
namespace {

// One line a machine: what the planned time estimate works with.
std::string MachineSummary(const TMachineProfile& p) {
    std::string text = std::string(p.Firmware == TFirmwareFamily::GrblHal ? "grblHAL " : "GRBL ") +
                       p.Version + ", " + std::to_string(p.PlannerBlocks) + " planner blocks";
    const char* axes = "XYZ";
    for (std::size_t i = 0; i < 3; ++i)
        text += std::string(", ") + axes[i] + " " + Format3(p.MaxRate[i]) + " mm/min " +
                Format3(p.Acceleration[i]) + " mm/s^2";
    return text + ", junction deviation " + Format3(p.JunctionDeviation) + " mm, arc tolerance " +
           Format3(p.ArcTolerance) + " mm";
}

}  // namespace
#endif

namespace {

// --settings, --backup FILE and --restore FILE.
int SettingsCommand(const Args& args, GrblRequest& request, CliEnv& env) {
    std::vector<TGrblSetting> restore;
    if (const auto file = args.Value("--restore")) {
        // The whole file is checked before the first setting is written.
        const std::optional<std::string> text = ReadFileBytes(*file);
        if (!text) throw UserError("cannot read " + *file);
        try {
            restore = ReadGrblSettingsBackup(*text);
        } catch (const std::invalid_argument& e) {
            throw UserError(*file + ": " + e.what());
        }
    }
    RequireSerialSupport();
#ifdef VORNIK_WITH_SERIAL
    if (!restore.empty()) {
        request.stopAtError = true;
        for (const TGrblSetting& s : restore) request.texts.push_back(GrblSettingCommand(s));
        std::ostringstream replies;
        CliEnv quiet{replies, env.err, env.programFolder, env.dataFolder};
        GrblOverSerial(request, quiet);
        env.out << "Restored " << restore.size() << (restore.size() == 1 ? " setting" : " settings") << "\n";
        return 0;
    }
    request.texts = {"$$"};
    std::ostringstream replies;
    CliEnv quiet{replies, env.err, env.programFolder, env.dataFolder};
    GrblOverSerial(request, quiet);
    const std::vector<TGrblSetting> settings = ParseGrblSettings(replies.str());
    if (settings.empty()) throw UserError("the controller listed no settings");
    if (const auto file = args.Value("--backup")) {
        try {
            WriteFileAtomic(*file, GrblSettingsBackup(settings));
        } catch (const std::exception&) {
            throw UserError("cannot write " + *file);
        }
        env.out << "Saved " << settings.size() << " settings in " << *file << "\n";
        return 0;
    }
    for (const TGrblSetting& s : settings) env.out << DescribeGrblSetting(s) << "\n";
    return 0;
#else
    (void)request;
    (void)env;
    return 1;
#endif
}

}  // namespace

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
    Args args(options, {"--list-ports", "--settings"},
              {"--port", "--baud", "--dev", "--save-machine", "--backup", "--restore"});
    args.ExpectPositional(0, 0);
    if (args.Has("--list-ports")) {
        if (sawSend || args.Has("--port")) throw UsageError("--list-ports takes no --port or --send");
        return ListPorts(args.Value("--dev").value_or("/dev"), env);
    }
    if (args.Has("--dev")) throw UsageError("--dev goes with --list-ports");
    int actions = sawSend ? 1 : 0;
    for (const char* a : {"--save-machine", "--settings", "--backup", "--restore"})
        actions += args.Has(a) ? 1 : 0;
    if (actions > 1)
        throw UsageError("give one of --send, --save-machine, --settings, --backup and --restore");
    request.port = PortOption(args);
    request.baud = BaudOption(args);
    if (args.Has("--settings") || args.Has("--backup") || args.Has("--restore"))
        return SettingsCommand(args, request, env);
    // --save-machine NAME reads the build info and the settings into
    // machines/NAME.ini, the profile the planned time estimate uses.
    const std::optional<std::string> machine = args.Value("--save-machine");
    std::filesystem::path machineFile;
    if (machine) {
        if (sawSend) throw UsageError("--save-machine sends $I and $$ itself, without --send");
        try {
            machineFile = MachineProfileFile(env.dataFolder, *machine);
        } catch (const std::invalid_argument& e) {
            throw UserError(std::string("--save-machine: ") + e.what());
        }
        request.texts = {"$I", "$$"};
    } else if (!sawSend || request.texts.empty()) {
        throw UsageError("missing --send TEXT");
    }
    RequireSerialSupport();
#ifdef VORNIK_WITH_SERIAL
    if (!machine) return GrblOverSerial(request, env);
    std::ostringstream replies;
    CliEnv quiet{replies, env.err, env.programFolder, env.dataFolder};
    GrblOverSerial(request, quiet);
    TMachineProfile profile;
    try {
        profile = ParseGrblListing(replies.str());
    } catch (const std::invalid_argument& e) {
        throw UserError(std::string("the controller's replies to $I and $$: ") + e.what());
    }
    SaveMachineProfile(env.dataFolder, *machine, profile);
    env.out << "Saved " << machineFile.string() << "\n" << MachineSummary(profile) << "\n";
    return 0;
#else
    (void)env;
    return 1;
#endif
}

}  // namespace vornik::cli
