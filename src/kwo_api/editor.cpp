// check and the outline: the operations behind `kwo lint`, the language server and
// `vantrel.check` / `vantrel.outline`.
#include "api.hpp"
#include "kwo_check/check.hpp"
#include "kwo_check/outline.hpp"

namespace kwo_api {

Result<std::string> check(std::string_view text, std::string_view format_name,
                          const std::optional<std::string>& path) {
    // The format name is checked before any configuration is read, so an unknown format fails even
    // when path is unusable; the message lists the valid names.
    auto format = kwo_check::find_input_format(format_name);
    if (!format) {
        return Result<std::string>::err({ErrorKind::UnknownFormat, "Unknown format: " + std::string(format_name) +
                                                                       " (valid: " +
                                                                       std::string(kwo_check::input_format_list()) + ")"});
    }
    kwo_check::CheckOptions options;
    // config lives in this function's scope because options.config holds a raw pointer to it that
    // must stay valid through check_text; without a path, options keeps its defaults.
    std::optional<kwo_check::Config> config;
    if (path) {
        auto found = kwo_check::config_for(*path);
        if (!found.is_ok()) return Result<std::string>::err({ErrorKind::Config, "Invalid configuration: " + found.error()});
        config = std::move(found.value());
        options.config = &*config;
        options.file = *path;
    }
    auto findings = kwo_check::check_text(text, *format, options);
    // A failure from check_text is reported with kind InvalidJson, carrying its message unchanged.
    if (!findings.is_ok()) return Result<std::string>::err({ErrorKind::InvalidJson, findings.error()});
    return Result<std::string>::ok(kwo_check::findings_json(text, findings.value()));
}

std::string outline(std::string_view source) {
    return kwo_check::outline_json(source, kwo_check::outline_source(source));
}

Result<std::string> document_symbols(std::string_view source, std::string_view encoding) {
    // The encoding name is validated before the outline is built; the symbols' columns are then
    // counted in the chosen unit.
    auto unit = kwo_check::find_column_unit(encoding);
    if (!unit) {
        return Result<std::string>::err({ErrorKind::UnknownFormat, "Unknown encoding: " + std::string(encoding) +
                                                                       " (use utf-8, utf-16 or utf-32)"});
    }
    return Result<std::string>::ok(
        kwo_check::document_symbols_json(source, kwo_check::outline_source(source), *unit));
}

}  // namespace kwo_api
