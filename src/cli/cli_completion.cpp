// `kwo completion bash|zsh|fish`: shell completion scripts drawn from the command
// table, so that a new command or option completes without editing a script.
#include <string>

#include "cli_args.hpp"
#include "cli_commands.hpp"

namespace kwo_cli {

namespace {

// Joins with single spaces, giving a word list for compgen. An empty list gives an empty string.
std::string words(const std::vector<std::string_view>& list) {
    std::string out;
    for (std::string_view word : list) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// A single-quoted shell word: every ' becomes '\''.
std::string quoted(std::string_view text) {
    // For example, it's becomes 'it'\''s': the quote is closed, an escaped quote is added, and the
    // quote is reopened.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Keeps the order of all_commands, so the scripts list commands in table order.
std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const CommandInfo& command : all_commands()) names.push_back(command.name);
    return names;
}

// In bash, the first word completes to a command name, --help or --version. Later words look up
// the command in COMP_WORDS[1]. A word starting with "-" completes from that command's options;
// any other word completes to a file name. An unknown command has no options.
std::string bash_script() {
    std::string out =
        "# kwo completion for bash: eval \"$(kwo completion bash)\"\n"
        "_kwo() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
        "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
        "        COMPREPLY=($(compgen -W \"" + words(command_names()) + " --help --version\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    case ${COMP_WORDS[1]} in\n";
    for (const CommandInfo& command : all_commands()) {
        out += "    " + std::string(command.name) + ") local opts=\"" + words(option_spellings(command)) +
               " --help\" ;;\n";
    }
    out += "    *) local opts=\"\" ;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"));\n"
           "    else COMPREPLY=($(compgen -f -- \"$cur\")); fi\n"
           "}\n"
           "complete -o filenames -F _kwo kwo\n";
    return out;
}

// In zsh, each entry is "name:summary", quoted as one shell word so that spaces or quotes in the
// summary stay inside it. _describe shows the part after the colon as the description.
std::string zsh_script() {
    std::string out =
        "#compdef kwo\n"
        "# kwo completion for zsh: kwo completion zsh > \"${fpath[1]}/_kwo\"\n"
        "_kwo() {\n"
        "    local -a commands\n"
        "    commands=(\n";
    for (const CommandInfo& command : all_commands())
        out += "        " + quoted(std::string(command.name) + ":" + std::string(command.summary)) + "\n";
    out += "    )\n"
           "    if (( CURRENT == 2 )); then _describe command commands; return; fi\n"
           "    case $words[2] in\n";
    for (const CommandInfo& command : all_commands())
        out += "    " + std::string(command.name) + ") _arguments '*:file:_files' " +
               [&] {
                   std::string specs;
                   for (std::string_view option : option_spellings(command))
                       specs += "'" + std::string(option) + "[]' ";
                   return specs;
               }() + ";;\n";
    out += "    esac\n"
           "}\n"
           "compdef _kwo kwo\n";
    return out;
}

// In fish, a command name is offered only before any subcommand, with its summary. Its options are
// offered only once that command has been seen.
std::string fish_script() {
    std::string out = "# kwo completion for fish: kwo completion fish > ~/.config/fish/completions/kwo.fish\n"
                      "complete -c kwo -f -n '__fish_use_subcommand' -l help -d 'show help'\n"
                      "complete -c kwo -f -n '__fish_use_subcommand' -l version -d 'show the version'\n";
    for (const CommandInfo& command : all_commands()) {
        const std::string name(command.name);
        out += "complete -c kwo -f -n '__fish_use_subcommand' -a " + name + " -d " +
               quoted(command.summary) + "\n";
        for (std::string_view option : option_spellings(command)) {
            // Only long options are registered, because -l takes the name without its dashes:
            // "--output" becomes "-l output". Short spellings are skipped.
            if (!option.starts_with("--")) continue;
            out += "complete -c kwo -n '__fish_seen_subcommand_from " + name + "' -l " +
                   std::string(option.substr(2)) + "\n";
        }
    }
    return out;
}

}  // namespace

int run_completion(const Options& options) {
    // With no argument the shell name is empty, which falls through to the error below.
    const std::string& shell = options.inputs.empty() ? std::string() : options.inputs.front();
    // A failed write to standard output turns into kExitError.
    if (shell == "bash") return write_stdout(bash_script()) ? kExitOk : kExitError;
    if (shell == "zsh") return write_stdout(zsh_script()) ? kExitOk : kExitError;
    if (shell == "fish") return write_stdout(fish_script()) ? kExitOk : kExitError;
    print_error("completion: unknown shell '" + shell + "'; choose bash, zsh or fish");
    return kExitError;
}

}  // namespace kwo_cli
