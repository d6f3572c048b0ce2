#pragma once
// The command-line program's framework. Every subcommand follows one
// contract: exit 0 on success; exit 1 on a user error with one line on stderr
// naming the file or option and the problem; exit 2 on a usage error; never a
// partial output file (outputs are written with WriteFileAtomic).
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vornik::cli {

// A problem with the user's files or values: exit 1.
class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A malformed command line: exit 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CliEnv {
    std::ostream& out;
    std::ostream& err;
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;
};

struct Subcommand {
    std::string name;
    std::string summary;
    std::string usage;  // the arguments after the name, e.g. "FILE [--json]"
    std::function<int(const std::vector<std::string>& args, CliEnv& env)> run;
};

// "X,Y" of option `name`: two numbers, or a usage error saying so.
std::pair<double, double> ParseXY(const std::string& name, const std::string& text);

// Options of one subcommand: "--name" flags, "--name VALUE" options (also
// "--name=VALUE"; repeatable), and positional arguments.
class Args {
public:
    Args(const std::vector<std::string>& args, const std::set<std::string>& flags,
         const std::set<std::string>& valued);
    bool Has(const std::string& name) const;
    std::optional<std::string> Value(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;
    // The value as a number; a text that is not a number is a usage error.
    std::optional<double> Number(const std::string& name) const;
    // The value as "X,Y"; anything else is a usage error.
    std::optional<std::pair<double, double>> XY(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return positional_; }
    // Usage error unless min <= positional count <= max.
    void ExpectPositional(std::size_t min, std::size_t max) const;

private:
    std::set<std::string> flags_;
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> positional_;
};

const std::vector<Subcommand>& Subcommands();

int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

}  // namespace vornik::cli
