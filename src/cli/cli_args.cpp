/*
 * Turns the kwo command line into an Invocation, using a table of subcommands and a table of
 * options. Each subcommand entry holds its help texts, a bit set of the options it allows and its
 * run function. parse_command_line reads the first argument as help, --version or a command name,
 * then walks the rest with an ArgCursor. Arguments starting with '-' go to read_option, which maps
 * the name to an Opt bit with option_bit, refuses bits the command does not allow, and stores a
 * flag or a value in Options. Other arguments, and everything after "--", become inputs, which
 * check_operands validates last. general_help, command_help and option_spellings read the same two
 * tables, and an option prints in help only if kOptionHelp has its bit.
 */
#include "cli_args.hpp"

#include "cli_commands.hpp"

#include <charconv>
#include <cmath>

#include "kwo_audit/audit.hpp"

namespace kwo_cli {

namespace {

// Options shared by commands that handle many files: an output path and the worker count.
constexpr unsigned kBatch = kOutput | kJobs;

// Each entry gives name, summary, operands, details, example, the allowed option bits, max_inputs
// (1 for keygen, preview and completion, 0 for any number) and the run function. find_command
// searches this table in order, and general_help lists commands in the same order.
const CommandInfo kCommands[] = {
    {"parse", "KWO source to JSON IR", "PATH...",
     "Parses each KWO document and writes its JSON IR.", "kwo parse examples/deploy-service.kwo",
     kBatch, 0, run_parse},
    {"compile", "KWO source to HTML, Markdown, LML or JSON IR", "PATH...",
     "Parses each KWO document and renders it in FORMAT (default html).\n"
     "--standalone with html writes the themed, self-contained page.",
     "kwo compile --to lml-compact -o out/ examples/", kBatch | kTo | kStandalone, 0, run_compile},
    {"render", "JSON IR to HTML, Markdown, LML or JSON IR", "PATH...",
     "Reads each JSON IR document and renders it in FORMAT (default html).\n"
     "Directories are walked for *.json files.",
     "kwo parse skill.kwo | kwo render --to markdown -", kBatch | kTo, 0, run_render},
    {"lint", "check documents: structure, references, skill metadata", "PATH...",
     "Checks KWO sources and SKILL.md files (folders are walked for both; hidden\n"
     "folders are skipped) and prints one finding a line, by position, then a summary:\n"
     "  PATH:LINE:COL: SEVERITY[RULE] MESSAGE\n"
     "The rules are the ten structural checks and the source rules (unknown\n"
     "directives, unclosed containers, stray closing lines, empty sections, skill\n"
     "name and description, ...). kwo.toml or [tool.kwo] in pyproject.toml above\n"
     "each file selects rules; kwo-audit-allow RULE -- REASON silences one in place.\n"
     "--json prints one object keyed by path, --jsonl one finding a line, --sarif a\n"
     "SARIF 2.1.0 log with regions. Exits 1 when a finding reaches --fail-on\n"
     "(default error, or fail-on of the configuration).\n"
     "--basic runs the ten structural checks alone, with their original report:\n"
     "  PATH:LINE: SEVERITY CHECK MESSAGE",
     "kwo lint --sarif -o lint.sarif examples/",
     kBatch | kJson | kSarif | kFailOn | kBasic | kQuiet | kColor | kJsonl | kInclude | kExclude, 0, run_lint},
    {"scan", "security audit (or the basic OWASP AST10 scan)", "PATH...",
     "Audits each skill (KWO, SKILL.md, Markdown, HTML or JSON IR; --from or the file\n"
     "name decides) and prints one finding a line:\n"
     "  PATH:LINE:COLUMN: SEVERITY RULE MESSAGE\n"
     "Directories are walked for *.kwo, *.md, *.html and *.htm files (more with\n"
      "--include/--exclude globs; hidden folders skipped). Findings covered\n"
     "by a kwo-audit-allow marker or by the --baseline file are left out of the text\n"
     "report and marked suppressed in --json and --sarif. --write-baseline FILE\n"
     "records the current findings as accepted.\n"
     "--basic runs the basic scan instead (KWO only, PATH:LINE: SEVERITY RULE MESSAGE).\n"
     "--json prints one object keyed by path (the library's JSON for each file);\n"
     "--sarif prints a SARIF 2.1.0 log.\n"
     "Exits 1 when an unsuppressed finding reaches the --fail-on severity (default High).",
     "kwo scan --sarif -o audit.sarif skills/",
     kBatch | kJson | kSarif | kFailOn | kBasic | kBaseline | kWriteBaseline | kAllowHost |
         kAllowInstaller | kFrom | kInclude | kExclude,
     0,
     run_scan_command},
    {"infer", "annotate inferred semantic types, as JSON IR", "PATH...",
     "Runs pattern-based semantic inference and writes the enriched JSON IR.",
     "kwo infer --min-confidence 0.7 notes.kwo", kBatch | kMinConfidence, 0, run_infer},
    {"hash", "SHA-256 content hash of the skill", "PATH...",
     "Prints the content hash of the first top-level @skill block. With several\n"
     "files, each line is HASH, two spaces and the path.",
     "kwo hash examples/deploy-service.kwo", kBatch, 0, run_hash},
    {"keygen", "new Ed25519 key pair", "KEYFILE",
     "Writes a new private key file to KEYFILE (mode 0600; missing folders are made\n"
     "with mode 0700) and the public key file to KEYFILE.pub, and prints the public\n"
     "key file. Refuses to overwrite either file unless --force is given. The secret\n"
     "key is never printed.",
     "kwo keygen ~/.kwo/signing.key", kForce, 1, run_keygen},
    {"sign", "Ed25519 signature of the skill", "PATH...",
     "Signs each file with the private key file of --key and writes the signature\n"
     "file beside it as PATH.sig (standard input: to standard output; -o: to that\n"
     "file, or for several inputs into that directory). A *.kwo file or a *.json JSON\n"
     "IR document is signed over the full canonical form of its first top-level\n"
     "@skill block (kwo-skill-full-v1: every title, id, attribute, block and inline);\n"
     "a SKILL.md file over all of its bytes (kwo-skill-md-v1). The trusted comment\n"
     "(time and file name) is signed too. --legacy prints the legacy Base64 signature\n"
     "of the content hash instead, which does not cover titles, attributes or\n"
     "non-skill children. The key file must not be readable by group or others.",
     "kwo sign --key ~/.kwo/signing.key examples/deploy-service.kwo", kBatch | kKey | kLegacy,
     0, run_sign},
    {"verify", "check skills' signatures", "PATH...",
     "Verifies each file against its signature file (PATH.sig, or the --signature\n"
     "file for a single input) with the public key file of --key, and prints one\n"
     "line per file: valid, with the signing key id and the trusted comment, or\n"
     "invalid, with the reason; a valid line names the metadata and top-level blocks\n"
     "beside the skill block, which the signature does not cover. --legacy checks\n"
     "legacy Base64 signatures of the content hash, which do not cover titles,\n"
     "attributes or non-skill children.\n"
     "Exits 0 when every signature is valid, 1 when one is invalid.",
     "kwo verify --key ~/.kwo/signing.key.pub examples/deploy-service.kwo",
     kJobs | kKey | kSignature | kLegacy, 0, run_verify},
    {"export-skill-md", "the skill as a SKILL.md file", "PATH...",
     "Exports the first top-level @skill block as SKILL.md Markdown.",
     "kwo export-skill-md -o SKILL.md examples/deploy-service.kwo", kBatch, 0, run_export_skill_md},
    {"import", "Markdown, HTML or SKILL.md to KWO source", "PATH...",
     "Imports each file and writes it as KWO source (--to json writes the JSON IR,\n"
     "any other format renders it). A SKILL.md file gives a document holding its\n"
     "skill block. --from is guessed from the file name when omitted: SKILL.md is\n"
     "skill-md, *.md markdown, *.html and *.htm html; it is required for standard\n"
     "input. Directories are walked for files of that kind.\n"
     "--strip-chrome keeps only the main content of an HTML page.",
     "kwo import --from html --strip-chrome page.html", kBatch | kTo | kFrom | kStripChrome, 0,
     run_import},
    {"preview", "serve themed pages that reload on change", "PATH",
     "Serves the themed pages of a KWO file or folder on 127.0.0.1 (a free port unless\n"
     "--port is given), with lint and scan findings beside the text, and reloads the\n"
     "browser when the file changes. Prints the address, then serves until interrupted.\n"
     "Only files inside the folder given are served.",
     "kwo preview --port 8000 examples/", kPort, 1, run_preview},
    {"extract", "the main content of web pages, with their metadata", "PATH...",
     "Extracts the story of each HTML page (no navigation, comments, side panels,\n"
     "forms or widgets) with its title, author, date, summary, language, address and\n"
     "site name, and renders it in FORMAT (default html). Directories are walked for\n"
     "*.html and *.htm files; - reads standard input.",
     "kwo extract --to markdown -o articles/ pages/", kBatch | kTo, 0, run_extract},
    {"migrate-syntax", "rewrite legacy v1 source (@end) to v2 in place", "PATH...",
     "Rewrites each file in place, atomically (a temporary file in the same folder,\n"
     "then a rename; the file mode is kept), and prints the paths it rewrote. Files\n"
     "that need no change are left untouched. With --check nothing is written: the\n"
     "paths that would change are printed and the exit code is 1 if there are any.\n"
     "Standard input is migrated to standard output (or to -o FILE).",
     "kwo migrate-syntax --check skills/", kBatch | kCheck, 0, run_migrate},
    {"fmt", "rewrite KWO source in the canonical layout, in place", "PATH...",
     "Rewrites each file in the canonical layout of the KWO writer, in place and\n"
     "atomically, and prints the paths it rewrote; files already in that layout are\n"
     "left untouched. Formatting twice changes nothing. With --check nothing is\n"
     "written: the paths that would change are printed and the exit code is 1 if\n"
     "there are any. --diff prints a unified diff of each change instead (exit 1\n"
     "when there is one). Standard input is formatted to standard output.",
     "kwo fmt --check examples/", kBatch | kCheck | kDiff, 0, run_fmt},
    {"lsp", "the language server, over standard input and output", "[--stdio]",
     "Serves editors with the Language Server Protocol: diagnostics of check as you\n"
     "type, symbols, definitions and references of ids, hover, completion,\n"
     "formatting and code actions. Starts the vantrel_lsp package with the Python\n"
     "interpreter installed beside kwo (KWO_PYTHON chooses another); it needs\n"
     "pygls: pip install 'vantrel[lsp]'.",
     "kwo lsp", 0, 0, run_lsp},
    {"completion", "shell completion script for bash, zsh or fish", "SHELL",
     "Prints a completion script for SHELL (bash, zsh or fish), drawn from the\n"
     "commands and options of this kwo.",
     "kwo completion bash > /etc/bash_completion.d/kwo", 0, 1, run_completion},
};

// Joins an option bit to its help spelling and text. command_help and option_spellings walk
// kOptionHelp in its own order, not in bit order.
struct OptionInfo {
    Opt bit;
    std::string_view spelling;
    std::string_view help;
};

// Continuation lines start with 22 spaces, so they line up after the two-space indent and the
// 20-column spelling field that command_help prints.
const OptionInfo kOptionHelp[] = {
    {kTo, "--to FORMAT", "html, markdown (md), lml, lml-compact, lml-conservative,\n"
                         "                      lml-moderate, lml-aggressive, json, html-standalone,\n"
                         "                      commonmark, skill-md or kwo"},
    {kJson, "--json", "print the library's JSON results"},
    {kSarif, "--sarif", "print a SARIF 2.1.0 log (for code-scanning upload)"},
    {kFailOn, "--fail-on LEVEL", "the lowest severity that fails: error, warning, info (lint);\n"
                                 "                      low, medium, high, critical (scan); never"},
    {kBasic, "--basic", "the original report: the ten checks alone (lint), the basic\n"
                        "                      pattern scan instead of the audit (scan)"},
    {kQuiet, "-q, --quiet", "no summary line"},
    {kColor, "--color WHEN", "auto (a terminal without NO_COLOR), always or never"},
    {kJsonl, "--jsonl", "one JSON finding a line, with its path"},
    {kInclude, "--include GLOB", "also take matching files from walked folders (** crosses folders)"},
    {kExclude, "--exclude GLOB", "leave out matching files of walked folders"},
    {kMinConfidence, "--min-confidence X", "lowest confidence to annotate (default 0.5)"},
    {kKey, "--key FILE", "the key file (private for sign, public for verify)"},
    {kSignature, "--signature FILE", "the signature file (default: PATH.sig)"},
    {kLegacy, "--legacy", "legacy Base64 signatures of the content hash (weaker)"},
    {kFrom, "--from KIND", "markdown, html or skill-md (scan: also kwo and json)"},
    {kBaseline, "--baseline FILE", "leave out findings recorded in FILE"},
    {kWriteBaseline, "--write-baseline FILE", "record the current findings in FILE"},
    {kAllowHost, "--allow-host HOST", "another installer host that may be piped into a shell"},
    {kAllowInstaller, "--allow-installer CMD", "another package manager that sudo may run (Low/Medium)"},
    {kStripChrome, "--strip-chrome", "keep only an HTML page's main content"},
    {kPort, "--port N", "the port to listen on (default: a free one)"},
    {kStandalone, "--standalone", "the themed page (html-standalone) for --to html"},
    {kCheck, "--check", "change nothing; exit 1 when a file would change"},
    {kDiff, "--diff", "change nothing; print a unified diff of each change"},
    {kForce, "--force", "overwrite existing key files"},
    {kOutput, "-o, --output PATH", "write to a file, or for several inputs to a directory"},
    {kJobs, "-j, --jobs N", "files processed in parallel (default: the core count)"},
};

// Replaces the -o help for commands that allow --sarif (only lint and scan in kCommands). These
// commands write one report for all inputs.
constexpr std::string_view kReportOutputHelp = "write the report to a file";

// "--name=value" and "--name value" both give the value.
struct ArgCursor {
    // Count of entries in argv, as passed to main.
    int argc;
    char** argv;
    // Starts at 1 to skip argv[0], the program name.
    int index = 1;

    bool done() const { return index >= argc; }
    // Returns the current argument and advances; it has no bounds check, so callers test done()
    // first.
    std::string_view next() { return argv[index++]; }
};

// Linear search over every accepted spelling, short and long; an unknown name gives nullopt.
// read_option still rejects a known name whose bit the command does not allow.
std::optional<Opt> option_bit(std::string_view name) {
    struct Name { std::string_view text; Opt bit; };
    static constexpr Name kNames[] = {
        {"-o", kOutput},       {"--output", kOutput},       {"-j", kJobs},
        {"--jobs", kJobs},     {"--to", kTo},               {"--json", kJson},
        {"--sarif", kSarif},   {"--fail-on", kFailOn},      {"--min-confidence", kMinConfidence},
        {"--key", kKey},       {"--signature", kSignature}, {"--force", kForce},
        {"--check", kCheck},   {"--from", kFrom},           {"--strip-chrome", kStripChrome},
        {"--legacy", kLegacy},
        {"--standalone", kStandalone}, {"--port", kPort},
        {"--basic", kBasic},   {"--baseline", kBaseline},   {"--write-baseline", kWriteBaseline},
        {"--allow-host", kAllowHost}, {"--allow-installer", kAllowInstaller},
        {"-q", kQuiet},        {"--quiet", kQuiet},
        {"--color", kColor},   {"--jsonl", kJsonl},         {"--include", kInclude},
        {"--exclude", kExclude},
        {"--diff", kDiff},
    };
    for (const Name& n : kNames)
        if (n.text == name) return n.bit;
    return std::nullopt;
}

// Options that take no value. read_option sends these to store_flag and refuses an attached value,
// while any other bit takes the next argument as its value. A flag bit missing from this set would
// therefore swallow the argument after it.
constexpr unsigned kFlags = kJson | kSarif | kForce | kCheck | kStripChrome | kLegacy | kStandalone |
                            kBasic | kQuiet | kJsonl | kDiff;

// Succeeds only when from_chars reads the whole text as an unsigned decimal within [low, high]. An
// empty text, a sign or a leading space fails the parse, and "8x" fails the end test. "70000"
// parses but fails the range test for a port.
bool parse_number(std::string_view text, unsigned& value, unsigned low, unsigned high) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// 0 is refused even though Options reads jobs == 0 as one per core, so that default is reached
// only by leaving out -j.
bool parse_jobs(std::string_view text, unsigned& jobs) { return parse_number(text, jobs, 1, 1024); }

// A confidence is a share: 0 to 1.
bool parse_confidence(const std::string& text, double& value) {
    char* end = nullptr;
    // strtod skips leading whitespace and accepts forms like "7e-1" or "inf". The checks that
    // follow refuse an empty text, trailing characters such as "0.7x", inf and nan, and anything
    // outside 0 to 1.
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value) && value >= 0.0 &&
           value <= 1.0;
}

// Stores one option value; returns an error message or "".
std::string store_value(Options& o, Opt bit, const std::string& value) {
    // Values are checked here as they are read. The first bad value stops parsing with its
    // message.
    switch (bit) {
        case kOutput: o.output = value; break;
        case kJobs:
            if (!parse_jobs(value, o.jobs)) return "-j needs a whole number from 1 to 1024";
            break;
        case kTo:
            o.to = value;
            o.to_given = true;
            break;
        case kPort:
            // Checked as a number from 1 to 65535 but stored as the text given. Options keeps an
            // empty string to mean a free port.
            if (unsigned port = 0; !parse_number(value, port, 1, 65535))
                return "--port needs a whole number from 1 to 65535";
            o.port = value;
            break;
        case kFailOn:
            // The level is not validated here. fail_on_given tells an explicit level apart from
            // the "High" default, so the audit can prefer a file's configured level only when none
            // was given.
            o.fail_on = value;
            o.fail_on_given = true;
            break;
        case kColor:
            // The value must be exactly one of the three words, in lower case.
            if (value != "auto" && value != "always" && value != "never")
                return "--color takes auto, always or never, not '" + value + "'";
            o.color = value;
            break;
        // Repeated --include and --exclude accumulate in order, as --allow-host and
        // --allow-installer do below.
        case kInclude: o.include.push_back(value); break;
        case kExclude: o.exclude.push_back(value); break;
        case kMinConfidence:
            if (!parse_confidence(value, o.min_confidence))
                return "--min-confidence needs a number from 0 to 1, such as 0.7, not '" + value + "'";
            break;
        case kKey: o.key = value; break;
        case kSignature: o.signature = value; break;
        // --from is read per command. Only scan and import allow kFrom.
        case kFrom:
            // o.command is always set by now, because parse_command_line returns on an unknown
            // command before reading options. For scan, the text is checked against the audit's
            // input formats and kept as text in audit_from.
            if (o.command->name == "scan") {
                if (!kwo_audit::input_format(value))
                    return "--from takes " + std::string(kwo_audit::input_format_names()) + ", not '" +
                           value + "'";
                o.audit_from = value;
                break;
            }
            // For import, the name is resolved to an ImportFormat pointer; null means unknown and
            // gives the error.
            o.from = kwo_api::find_import_format(value);
            if (!o.from) return "--from takes markdown, html or skill-md, not '" + value + "'";
            break;
        case kBaseline: o.baseline = value; break;
        case kWriteBaseline: o.write_baseline = value; break;
        case kAllowHost: o.allow_hosts.push_back(value); break;
        case kAllowInstaller: o.allow_installers.push_back(value); break;
        // Flag bits never arrive here, because read_option sends them to store_flag.
        default: break;
    }
    return "";
}

// Sets the bool matching a bit of kFlags. Each of its eleven bits sets exactly one field, so
// repeating a flag changes nothing.
void store_flag(Options& o, Opt bit) {
    if (bit == kJson) o.json = true;
    if (bit == kSarif) o.sarif = true;
    if (bit == kForce) o.force = true;
    if (bit == kCheck) o.check = true;
    if (bit == kDiff) o.diff = true;
    if (bit == kStripChrome) o.strip_chrome = true;
    if (bit == kLegacy) o.legacy = true;
    if (bit == kStandalone) o.standalone = true;
    if (bit == kBasic) o.basic = true;
    if (bit == kQuiet) o.quiet = true;
    if (bit == kJsonl) o.jsonl = true;
}

// The Invocation keeps default options; callers return it at once and drop whatever was parsed so
// far.
Invocation usage_error(std::string message) {
    Invocation inv;
    inv.kind = Invocation::Kind::UsageError;
    inv.message = std::move(message);
    return inv;
}

// Reads one option at the cursor (its name already taken); "" on success.
std::string read_option(ArgCursor& args, Options& o, std::string_view arg) {
    std::string_view name = arg;
    std::optional<std::string> inline_value;
    // Only long options split at '=', and only at the first one: "--to=md" gives name "--to" and
    // value "md", and "--key=a=b" gives value "a=b".
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inline_value = std::string(arg.substr(eq + 1));
    } else if (!arg.starts_with("--") && arg.size() > 2) {  // "-j8", "-oout"
        // Any short argument longer than two characters splits after its second character. "-qq"
        // becomes -q with value "q" and is refused because -q takes no value, so bundled flags are
        // not accepted.
        name = arg.substr(0, 2);
        inline_value = std::string(arg.substr(2));
    }
    auto bit = option_bit(name);
    const std::string cmd(o.command->name);
    // An unknown spelling and a known option the command does not allow give the same message.
    if (!bit || !(o.command->options & *bit))
        return "'" + cmd + "' has no option " + std::string(name) + " (see kwo " + cmd + " --help)";
    if (kFlags & *bit) {
        if (inline_value) return std::string(name) + " takes no value";
        store_flag(o, *bit);
        return "";
    }
    // A separate value is the next argument, whatever it looks like. "-o -" writes to "-", and
    // "--key --force" uses "--force" as the key file.
    if (!inline_value) {
        if (args.done()) return std::string(name) + " needs a value";
        inline_value = std::string(args.next());
    }
    return store_value(o, *bit, *inline_value);
}

// Runs after every argument is read, so these checks do not depend on option order.
std::string check_operands(const Options& o) {
    const CommandInfo& c = *o.command;
    const std::string cmd(c.name);
    // The message reuses the operands text, e.g. "'hash' needs PATH...".
    if (o.inputs.empty()) return "'" + cmd + "' needs " + std::string(c.operands);
    // max_inputs of 0 means no limit. With 1, a second input gives "'keygen' takes one KEYFILE".
    if (c.max_inputs && o.inputs.size() > c.max_inputs)
        return "'" + cmd + "' takes one " + std::string(c.operands);
    // Each bool counts as 0 or 1, so the sum is the number of output modes given; two or more is
    // an error.
    if (int(o.json) + int(o.sarif) + int(o.jsonl) > 1) return "--json, --jsonl and --sarif exclude each other";
    if (o.basic && o.jsonl) return "--jsonl reports check findings; --basic has none";
    // Commands that allow --key (sign and verify) require it.
    if ((c.options & kKey) && !o.key) return "'" + cmd + "' needs --key FILE";
    return "";
}

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const CommandInfo> all_commands() { return kCommands; }

std::vector<std::string_view> option_spellings(const CommandInfo& command) {
    std::vector<std::string_view> spellings;
    for (const OptionInfo& opt : kOptionHelp) {
        if (!(command.options & opt.bit)) continue;
        // "-o, --output PATH" gives "-o" and "--output".
        std::string_view rest = opt.spelling;
        // Trace for "-o, --output PATH": ',' at 2 gives "-o". The rest ", --output PATH" begins
        // with ", ", so it restarts at the '-' and gives "--output" up to the space. " PATH" does
        // not begin with ", ", so the loop stops. "--json" has no separator and is pushed whole.
        while (!rest.empty()) {
            std::size_t end = rest.find_first_of(", ");
            spellings.push_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest = rest.substr(end);
            std::size_t next = rest.find('-');
            if (rest.substr(0, 2) != ", " || next == std::string_view::npos) break;
            rest = rest.substr(next);
        }
    }
    return spellings;
}

// Linear search; nullptr for an unknown name, which callers turn into an error or the general
// help.
const CommandInfo* find_command(std::string_view name) {
    for (const CommandInfo& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

Invocation parse_command_line(int argc, char** argv) {
    ArgCursor args{argc, argv};
    Invocation inv;
    // With no command, nothing else is parsed.
    if (args.done()) return usage_error("no command given (see kwo --help)");
    std::string_view first = args.next();
    if (first == "-h" || first == "--help" || first == "help") {
        inv.kind = Invocation::Kind::Help;
        // "kwo help scan" prints scan's help. A missing or unknown name falls back to the general
        // help instead of an error, and later arguments are ignored.
        const CommandInfo* c = args.done() ? nullptr : find_command(args.next());
        inv.message = c ? command_help(*c) : general_help();
        return inv;
    }
    // --version and the help words are recognized only as the first argument; after a command,
    // --version is an option the command lacks.
    if (first == "--version") {
        inv.kind = Invocation::Kind::Version;
        return inv;
    }
    Options& o = inv.options;
    o.command = find_command(first);
    if (!o.command) return usage_error("unknown command '" + std::string(first) + "' (see kwo --help)");
    // Once "--" is seen, every later argument, even "-h" or "--json", is an input.
    bool options_ended = false;
    while (!args.done()) {
        std::string_view arg = args.next();
        if (!options_ended && (arg == "-h" || arg == "--help")) {
            inv.kind = Invocation::Kind::Help;
            inv.message = command_help(*o.command);
            return inv;
        }
        if (!options_ended && arg == "--") {
            options_ended = true;
        } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
            if (std::string err = read_option(args, o, arg); !err.empty()) return usage_error(err);
        } else {
            o.inputs.emplace_back(arg);
        }
    }
    // The Kind stays Run unless a check fails.
    if (std::string err = check_operands(o); !err.empty()) return usage_error(err);
    return inv;
}

std::string general_help() {
    std::string text =
        "kwo: the KWO toolkit on the command line.\n\n"
        "usage: kwo COMMAND [options] PATH...\n\n"
        "PATH is a file, a directory (walked for *.kwo files, and SKILL.md for lint;\n"
        "hidden folders are skipped) or - for standard input.\n"
        "lint, scan, infer, hash and export-skill-md read any file they can import,\n"
        "told by its name: *.json is JSON IR; SKILL.md, *.md, *.markdown, *.html and\n"
        "*.htm are imported first; anything else is KWO source.\n"
        "Several files run in parallel (-j N); -o writes to a file, or for several\n"
        "inputs to a directory. Exit codes: 0 success, 1 a check failed (lint, scan,\n"
        "verify, migrate-syntax --check, fmt --check), 2 an error (bad input or usage).\n\n"
        "Commands:\n";
    for (const CommandInfo& c : kCommands) {
        std::string name(c.name);
        // Pads each name to 17 columns. The longest name, "export-skill-md", has 15 characters, so
        // summaries always start at the same column after at least two spaces.
        name.resize(17, ' ');
        text += "  " + name + std::string(c.summary) + "\n";
    }
    text +=
        "\nExamples:\n"
        "  kwo compile --to html -o site/ examples/\n"
        "  kwo lint --sarif -o lint.sarif examples/\n\n"
        "Run kwo COMMAND --help for the options and an example of each command.\n";
    return text;
}

std::string command_help(const CommandInfo& c) {
    std::string text = "usage: kwo " + std::string(c.name) + " [options] " +
                       std::string(c.operands) + "\n\nkwo " + std::string(c.name) + ": " +
                       std::string(c.summary) + "\n\n" + std::string(c.details) + "\n";
    // The heading appears only when the command allows some option; lsp and completion allow none.
    if (c.options) text += "\nOptions:\n";
    for (const OptionInfo& opt : kOptionHelp) {
        if (!(c.options & opt.bit)) continue;
        std::string spelling(opt.spelling);
        // Pads the spelling to 20 columns, which with the two-space indent gives the 22-column
        // start that continuation lines in kOptionHelp assume.
        spelling.resize(20, ' ');
        // lint and scan write one report for all inputs.
        const bool report = opt.bit == kOutput && (c.options & kSarif);
        text += "  " + spelling + std::string(report ? kReportOutputHelp : opt.help) + "\n";
    }
    // Every command ends with its one example line from kCommands.
    text += "\nExample:\n  " + std::string(c.example) + "\n";
    return text;
}

}  // namespace kwo_cli
