#pragma once
// What the caller can tune: the hosts whose installers may be piped into a shell and
// the package managers that sudo may run without a High finding.
#include <string>
#include <string_view>
#include <vector>

namespace kwo_audit {

struct AuditOptions {
    // Host names ("sh.rustup.rs") or host and path prefixes
    // ("raw.githubusercontent.com/homebrew/"), lower case; added to the defaults.
    std::vector<std::string> allowed_hosts;
    // Package managers ("apt-get"), added to the defaults.
    std::vector<std::string> allowed_installers;
};

// True when `url` (lower case, with or without scheme) is on the default or the
// caller's host allow-list.
bool host_allowed(std::string_view url, const AuditOptions& options);
bool installer_allowed(std::string_view command, const AuditOptions& options);
// True for well-known service APIs and the local machine: sending a file there is what
// integrations do, not exfiltration.
bool known_service(std::string_view url, const AuditOptions& options);

}  // namespace kwo_audit
