/*
 * These checks decide whether a URL or a command name is allowed. Each one tests fixed tables of
 * installer hosts, service hosts and package tools, then the lists in AuditOptions. host_and_path
 * cuts a URL down to its host and path, entry_matches compares that with one entry, and the three
 * public checks loop over the tables. known_service accepts everything host_allowed accepts, plus
 * the service hosts.
 */
#include "options.hpp"

namespace kwo_audit {

namespace {

// Official installers that documentation pipes into a shell.
constexpr std::string_view kInstallerHosts[] = {
    "sh.rustup.rs", "static.rust-lang.org", "get.docker.com", "test.docker.com",
    "raw.githubusercontent.com/homebrew/", "brew.sh", "astral.sh", "bun.sh", "deno.land",
    "get.pnpm.io", "install.python-poetry.org", "get.sdkman.io", "deb.nodesource.com",
    "rpm.nodesource.com", "raw.githubusercontent.com/nvm-sh/", "get.helm.sh",
    "raw.githubusercontent.com/helm/", "ollama.com", "tailscale.com", "starship.rs",
    "get.k3s.io", "install.determinate.systems", "nixos.org", "claude.ai", "pyenv.run",
    "get.volta.sh", "mise.run", "mise.jdx.dev", "dot.net", "fnm.vercel.app", "cli.github.com",
    "sh.vector.dev", "foundry.paradigm.xyz", "get.rvm.io", "install.ohmyz.sh",
    "raw.githubusercontent.com/ohmyzsh/", "opencode.ai", "cursor.com", "fly.io",
    "cli.doppler.com", "get.jenkins.io", "packages.microsoft.com", "aka.ms", "sdk.cloud.google.com",
    "awscli.amazonaws.com", "get.pulumi.com", "install.terraform.io", "releases.hashicorp.com",
    "apt.releases.hashicorp.com", "get.acme.sh", "rclone.org", "pkgx.sh", "sh.brew.sh",
    "install.meteor.com", "cdn.jsdelivr.net/gh/ohmyzsh", "npmjs.org", "yarnpkg.com",
    "install.pi-hole.net", "get.gitlab.com", "packagecloud.io", "downloads.sourceforge.net",
    "gitlab.com/gitlab-org/", "go.dev", "golang.org", "nodejs.org", "python.org",
    "marketplace.visualstudio.com", "open-vsx.org", "chromewebstore.google.com", "addons.mozilla.org",
};

// Services that skills legitimately send data to.
constexpr std::string_view kServiceHosts[] = {
    "api.openai.com", "api.anthropic.com", "api.github.com", "uploads.github.com", "github.com",
    "gitlab.com", "slack.com", "hooks.slack.com", "api.notion.com", "api.linear.app",
    "huggingface.co", "amazonaws.com", "storage.googleapis.com", "googleapis.com",
    "blob.core.windows.net", "api.stripe.com", "api.twilio.com", "registry.npmjs.org", "pypi.org",
    "upload.pypi.org", "codecov.io", "sentry.io", "localhost", "127.0.0.1", "0.0.0.0",
    "api.atlassian.com", "atlassian.net", "api.vercel.com", "api.cloudflare.com", "api.figma.com",
    "graph.microsoft.com", "api.sendgrid.com", "api.mailgun.net", "api.pagerduty.com",
    "api.datadoghq.com", "api.airtable.com", "sheets.googleapis.com", "api.dropboxapi.com",
    "content.dropboxapi.com", "api.box.com", "api.zoom.us", "api.hubapi.com",
};

// These command names are compared exactly and case-sensitively with the last path component of a
// command.
constexpr std::string_view kInstallers[] = {
    "apt", "apt-get", "aptitude", "dpkg", "yum", "dnf", "rpm", "zypper", "pacman", "apk", "emerge",
    "brew", "port", "snap", "flatpak", "pip", "pip3", "pipx", "npm", "pnpm", "yarn", "gem", "cargo",
    "add-apt-repository", "update-ca-certificates", "apt-key", "xbps-install", "nix-env",
    "installer", "make", "ldconfig", "update-alternatives", "corepack",
};

// The host and path of a URL, without scheme and user info.
std::string_view host_and_path(std::string_view url) {
    // Only the first "://" counts; with none, the whole text is taken as host and path.
    if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    auto slash = url.find('/');
    auto at = url.find('@');
    // An '@' is user info only before the first '/', so "user@host/x" becomes "host/x" while
    // "host/a@b" keeps its path.
    if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash))
        url.remove_prefix(at + 1);
    return url;
}

// An entry without '/' matches the host alone: the same host or a subdomain of it. So "brew.sh"
// matches "docs.brew.sh" but not "notbrew.sh", and a port, query or fragment after the host is
// ignored. An entry with '/' is a plain prefix of host and path, so
// "raw.githubusercontent.com/helm/" covers only that path on that host.
bool entry_matches(std::string_view entry, std::string_view target) {
    auto slash = entry.find('/');
    std::string_view host_end = target.substr(0, target.find_first_of("/:?#"));
    if (slash == std::string_view::npos)
        return host_end == entry ||
               (host_end.size() > entry.size() && host_end.ends_with(entry) &&
                host_end[host_end.size() - entry.size() - 1] == '.');
    return target.starts_with(entry);
}

}  // namespace

bool host_allowed(std::string_view url, const AuditOptions& options) {
    std::string_view target = host_and_path(url);
    for (std::string_view entry : kInstallerHosts)
        if (entry_matches(entry, target)) return true;
    // Empty user entries are skipped rather than compared.
    for (const std::string& entry : options.allowed_hosts)
        if (!entry.empty() && entry_matches(entry, target)) return true;
    return false;
}

bool known_service(std::string_view url, const AuditOptions& options) {
    std::string_view target = host_and_path(url);
    for (std::string_view entry : kServiceHosts)
        if (entry_matches(entry, target)) return true;
    // This falls back to host_allowed, so installer hosts and the user's allowed hosts also count
    // as known services.
    return host_allowed(url, options);
}

bool installer_allowed(std::string_view command, const AuditOptions& options) {
    // A path is cut to its last component, so "/usr/bin/apt" is looked up as "apt"; a trailing '/'
    // leaves an empty name, which matches none of the fixed entries.
    auto slash = command.rfind('/');
    if (slash != std::string_view::npos) command.remove_prefix(slash + 1);
    for (std::string_view entry : kInstallers)
        if (entry == command) return true;
    for (const std::string& entry : options.allowed_installers)
        if (entry == command) return true;
    return false;
}

}  // namespace kwo_audit
