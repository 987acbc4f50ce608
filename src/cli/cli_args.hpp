#pragma once
// The command line of `kwo`: the subcommand table, the options each one takes, and
// the parsed options.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kwo_api/formats.hpp"

namespace kwo_cli {

struct Options;

// Options a subcommand may accept (a bit set per command).
enum Opt : unsigned {
    kOutput = 1u << 0,
    kJobs = 1u << 1,
    kTo = 1u << 2,
    kJson = 1u << 3,
    kSarif = 1u << 4,
    kFailOn = 1u << 5,
    kMinConfidence = 1u << 6,
    kKey = 1u << 7,
    kSignature = 1u << 8,
    kForce = 1u << 9,
    kCheck = 1u << 10,
    kFrom = 1u << 11,
    kStripChrome = 1u << 12,
    kLegacy = 1u << 13,
    kStandalone = 1u << 14,
    kPort = 1u << 15,
    kBasic = 1u << 16,
    kBaseline = 1u << 17,
    kWriteBaseline = 1u << 18,
    kAllowHost = 1u << 19,
    kAllowInstaller = 1u << 20,
    kQuiet = 1u << 21,
    kColor = 1u << 22,
    kJsonl = 1u << 23,
    kInclude = 1u << 24,
    kExclude = 1u << 25,
    kDiff = 1u << 26,
};

struct CommandInfo {
    std::string_view name;
    std::string_view summary;   // one line, for `kwo --help`
    std::string_view operands;  // the usage line after the options
    std::string_view details;   // paragraphs for `kwo CMD --help`
    std::string_view example;
    unsigned options;
    std::size_t max_inputs;     // 0: any number
    int (*run)(const Options&); // the command; returns the exit code
};

std::span<const CommandInfo> all_commands();
const CommandInfo* find_command(std::string_view name);

struct Options {
    const CommandInfo* command = nullptr;
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    unsigned jobs = 0;  // 0: one per core
    std::string to = "html";
    bool to_given = false;  // --to was on the command line
    std::string port;  // preview: the port, empty for a free one
    bool json = false;
    bool sarif = false;
    std::string fail_on = "High";
    bool fail_on_given = false;  // lint takes its default from the configuration
    double min_confidence = 0.5;
    std::optional<std::string> key;
    std::optional<std::string> signature;
    bool force = false;
    bool check = false;
    bool diff = false;
    const kwo_api::ImportFormat* from = nullptr;  // null: guessed from each file name
    bool strip_chrome = false;
    bool legacy = false;
    bool standalone = false;  // the themed, self-contained page of --to html
    bool basic = false;                          // lint, scan: the original report, not check/audit
    std::optional<std::string> baseline;         // scan: findings accepted earlier
    std::optional<std::string> write_baseline;   // scan: record the current findings
    std::vector<std::string> allow_hosts;        // scan: more installer hosts
    std::vector<std::string> allow_installers;   // scan: more package managers for sudo
    std::optional<std::string> audit_from;       // scan: the input format, for every file
    bool quiet = false;               // no summary line
    std::string color = "auto";       // auto, always, never
    bool jsonl = false;               // one JSON finding a line
    std::vector<std::string> include; // more files taken from walked folders
    std::vector<std::string> exclude; // files of walked folders left out
};

// What the command line asked for: run a command, print help or the version, or
// stop with a usage error (the message names the problem).
struct Invocation {
    enum class Kind { Run, Help, Version, UsageError } kind = Kind::Run;
    Options options;
    std::string message;  // help text or usage error
};

Invocation parse_command_line(int argc, char** argv);

// Every spelling of the options `command` accepts ("--json", "-o", "--output", ...).
std::vector<std::string_view> option_spellings(const CommandInfo& command);

std::string general_help();
std::string command_help(const CommandInfo& command);

}  // namespace kwo_cli
