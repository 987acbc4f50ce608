// The audit operation: the format looked up, then the audit, which never fails.
#include "api.hpp"
#include "kwo_audit/audit.hpp"

namespace kwo_api {

Result<std::string> audit(std::string_view text, std::string_view format) {
    auto kind = kwo_audit::input_format(format);
    if (!kind)
        return Result<std::string>::err(
            Error{ErrorKind::UnknownFormat, "Unknown audit format: " + std::string(format) + " (valid: " +
                                                std::string(kwo_audit::input_format_names()) + ")"});
    return Result<std::string>::ok(kwo_audit::audit_report_json(kwo_audit::audit_source(text, *kind)));
}

}  // namespace kwo_api
