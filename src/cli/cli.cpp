#include "cli/cli.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include "cli/commands.h"
#include "config/number_format.h"
#include "config/paths.h"

#ifndef VORNIK_VERSION
#define VORNIK_VERSION "0.0.0"
#endif

namespace vornik::cli {

Args::Args(const std::vector<std::string>& args, const std::set<std::string>& flags,
           const std::set<std::string>& valued) {
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyPositional || a.size() < 2 || a[0] != '-' || a == "-") {
            positional_.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        if (flags.count(name) && !hasValue) {
            flags_.insert(name);
        } else if (valued.count(name)) {
            if (!hasValue) {
                if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
                value = args[++i];
            }
            values_[name].push_back(value);
        } else {
            throw UsageError("unknown option " + a);
        }
    }
}

bool Args::Has(const std::string& name) const {
    return flags_.count(name) || values_.count(name);
}

std::optional<std::string> Args::Value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second.back();
}

std::vector<std::string> Args::Values(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

std::optional<double> Args::Number(const std::string& name) const {
    auto v = Value(name);
    if (!v) return std::nullopt;
    auto d = ParseDouble(*v);
    if (!d) throw UsageError("option " + name + ": \"" + *v + "\" is not a number");
    return d;
}

std::pair<double, double> ParseXY(const std::string& name, const std::string& text) {
    const auto comma = text.find(',');
    const auto x = comma == std::string::npos ? std::nullopt : ParseDouble(text.substr(0, comma));
    const auto y = comma == std::string::npos ? std::nullopt : ParseDouble(text.substr(comma + 1));
    if (!x || !y) throw UsageError("option " + name + ": expected X,Y, not \"" + text + "\"");
    return {*x, *y};
}

std::optional<std::pair<double, double>> Args::XY(const std::string& name) const {
    const auto v = Value(name);
    if (!v) return std::nullopt;
    return ParseXY(name, *v);
}

void Args::ExpectPositional(std::size_t min, std::size_t max) const {
    if (positional_.size() < min) throw UsageError("missing argument");
    if (positional_.size() > max) throw UsageError("unexpected argument \"" + positional_[max] + "\"");
}

namespace {

std::string UsageLine(const Subcommand& c) {
    return "Usage: vornik-cli " + c.name + (c.usage.empty() ? "" : " " + c.usage);
}

// The options of a usage line in their order, each with the word that
// follows it when that is its value ("--kerf D", "--side outside|inside|off").
std::vector<std::pair<std::string, std::string>> UsageOptions(const std::string& usage) {
    std::vector<std::pair<std::string, std::string>> options;
    // The words without the brackets around them; brackets inside a value
    // ("X,Y[;X,Y...]") stay.
    std::vector<std::string> words;
    std::istringstream in(usage);
    for (std::string word; in >> word;) {
        word.erase(0, word.find_first_not_of("[("));
        auto count = [&word](char c) { return std::count(word.begin(), word.end(), c); };
        while (!word.empty() && (word.back() == ']' || word.back() == ')') &&
               count(word.back()) > count(word.back() == ']' ? '[' : '('))
            word.pop_back();
        if (!word.empty()) words.push_back(word);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() < 2 || w[0] != '-' || w == "--") continue;
        const std::string value =
            i + 1 < words.size() && words[i + 1][0] != '-' && words[i + 1] != "|" ? words[i + 1] : "";
        bool seen = false;
        for (const auto& o : options) seen = seen || o.first == w;
        if (!seen) options.emplace_back(w, value);
    }
    return options;
}

void PrintCommandHelp(const Subcommand& c, std::ostream& out) {
    out << UsageLine(c) << "\n" << c.summary << "\n";
    const auto options = UsageOptions(c.usage);
    if (options.empty()) return;
    out << "\nOptions:\n";
    for (const auto& [option, value] : options) {
        out << "  " << option << (value.empty() ? "" : " " + value) << "\n";
        if (std::string text = OptionText(c.name, option); !text.empty()) out << "      " << text << "\n";
    }
}

void PrintHelp(std::ostream& out) {
    out << "Usage: vornik-cli COMMAND [ARGS...]\n"
           "       vornik-cli --help | --version\n"
           "       vornik-cli COMMAND --help\n\n"
           "Vornik without a window: laser CAM jobs from the command line.\n\n"
           "Commands:\n";
    for (const auto& c : Subcommands()) {
        std::string head = "  " + c.name;
        if (head.size() < 14) head.resize(14, ' ');
        out << head << "  " << c.summary << "\n";
    }
    out << "\nExit status: 0 success, 1 a problem with a file or value, 2 a malformed command line.\n"
           "Settings and data: $VORNIK_DATA, else $XDG_DATA_HOME/vornik, else ~/.local/share/vornik.\n";
}

}  // namespace

int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
    if (args.empty()) {
        err << "vornik-cli: missing command (try --help)\n";
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(out);
        return 0;
    }
    if (args[0] == "--version") {
        out << "vornik-cli " << VORNIK_VERSION << "\n";
        return 0;
    }
    const Subcommand* cmd = nullptr;
    for (const auto& c : Subcommands())
        if (c.name == args[0]) cmd = &c;
    if (!cmd) {
        err << "vornik-cli: unknown command \"" << args[0] << "\" (try --help)\n";
        return 2;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const auto& a : rest)
        if (a == "--help") {
            PrintCommandHelp(*cmd, out);
            return 0;
        }
    CliEnv env{out, err, ProgramFolder(), DataFolderFromEnvironment()};
    try {
        return cmd->run(rest, env);
    } catch (const UsageError& e) {
        err << "vornik-cli " << cmd->name << ": " << e.what() << "\n" << UsageLine(*cmd) << "\n";
        return 2;
    } catch (const std::exception& e) {
        err << "vornik-cli " << cmd->name << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace vornik::cli
