// kwo: the command-line tool over the vantrel library.
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

#include "cli_args.hpp"
#include "cli_commands.hpp"
#include "cli_run.hpp"

using namespace kwo_cli;

int main(int argc, char** argv) {
    // The language server takes over the process: stdio belongs to the protocol.
    const bool asks_help = argc >= 3 && (std::string_view(argv[2]) == "--help" || std::string_view(argv[2]) == "-h");
    // The lsp subcommand is dispatched before parsing and outside the try, so the language server
    // owns stdio; "kwo lsp --help" or "-h" still goes through the normal parser.
    if (argc >= 2 && std::string_view(argv[1]) == "lsp" && !asks_help) return run_lsp(argc, argv);
    try {
        Invocation inv = parse_command_line(argc, argv);
        switch (inv.kind) {
            case Invocation::Kind::Help:
                // A failed write of the help text turns into the error exit code.
                return write_stdout(inv.message) ? kExitOk : kExitError;
            case Invocation::Kind::Version:
                return write_stdout("kwo " + std::string(kVersion) + "\n") ? kExitOk : kExitError;
            case Invocation::Kind::UsageError:
                print_error(inv.message);
                return kExitError;
            case Invocation::Kind::Run:
                break;
        }
        // Only a Run invocation gets here; its command receives the full options it was parsed
        // with.
        return inv.options.command->run(inv.options);
    } catch (const std::bad_alloc&) {
        print_error("out of memory");
    } catch (const std::exception& e) {
        print_error(std::string("internal failure: ") + e.what());
    }
    return kExitError;
}
