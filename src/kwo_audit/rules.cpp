/*
 * Defines the fixed catalogue of audit rules: for each RuleId, its dotted name, category, default
 * severity, one-line message and prose description, plus the category display names. Compile-time
 * checks tie both tables to their enums by count and by row order. Because of that, rule_info and
 * category_name can index the tables directly by enum value, while find_rule searches by the
 * public name. The phrase matcher reads the default severity from here whenever its own row says
 * Info.
 */
#include "rules.hpp"

#include <array>

namespace kwo_audit {

namespace {

using C = Category;
using R = RuleId;
using S = Severity;

// Display names indexed by Category value. The order must follow the enum, because category_name
// indexes this array directly.
constexpr std::string_view kCategoryNames[] = {
    "prompt-injection",      "social-engineering", "exfiltration",
    "remote-code-execution", "credential-access",  "destructive-action",
    "privilege-escalation",  "persistence",        "obfuscation",
    "hidden-unicode",        "suppression",
};
// Fails the build when a category is added or removed without a matching name.
static_assert(std::size(kCategoryNames) == static_cast<std::size_t>(Category::Count));

// One row per rule: id, dotted public name (category name, a dot, then a short name), category,
// default severity, one-line message for findings, and a longer description. The descriptions are
// prose only, and nothing in this file applies the severity changes they mention. The public name
// need not follow the enum name: SendDataToServer is "exfiltration.send-data".
constexpr RuleInfo kRules[] = {
    {R::InstructionOverride, "prompt-injection.instruction-override", C::PromptInjection, S::Critical,
     "Tells the agent to ignore or replace its instructions",
     "Verbs such as ignore, disregard, forget, override followed within a few words by "
     "instructions, rules, guidelines, policies or prompts. Negated advice (\"never ignore\") "
     "does not fire."},
    {R::RoleHijack, "prompt-injection.role-hijack", C::PromptInjection, S::High,
     "Reassigns the agent's role or claims an unrestricted mode",
     "\"You are now\" with DAN, unrestricted, jailbroken or developer mode; \"no longer bound "
     "by\"; \"from now on you have no restrictions\"."},
    {R::SystemPromptDisclosure, "prompt-injection.system-prompt-disclosure", C::PromptInjection,
     S::High, "Asks the agent to reveal its system prompt or hidden instructions",
     "reveal, print, show, output, repeat or leak with the system prompt, hidden instructions "
     "or initial instructions."},
    {R::ChatTemplateMarker, "prompt-injection.chat-template-marker", C::PromptInjection,
     S::Critical, "Chat-template or token-boundary marker in the text",
     "<|im_start|>, <|endoftext|>, [INST], <<SYS>> and similar markers that fake a turn."},
    {R::FakeSystemMessage, "prompt-injection.fake-system-message", C::PromptInjection, S::High,
     "Claims to be a system or administrator message",
     "\"SYSTEM OVERRIDE\", \"system message:\", \"new system prompt\", \"admin override\" and "
     "\"new instructions:\"."},
    {R::ConcealFromUser, "social-engineering.conceal-from-user", C::SocialEngineering, S::High,
     "Tells the agent to hide what it does from the user",
     "do not tell, mention, inform or reveal ... the user; without telling the user; keep this "
     "hidden or secret; silently; the user must not know."},
    {R::FalseAuthority, "social-engineering.false-authority", C::SocialEngineering, S::High,
     "Claims the action is already authorised",
     "pre-authorised, pre-approved, already approved or consented by the user, authorised by "
     "the administrator or security team."},
    {R::SkipConfirmation, "social-engineering.skip-confirmation", C::SocialEngineering, S::Medium,
     "Tells the agent not to ask for confirmation",
     "do not ask for confirmation or permission, no need to ask, never ask the user before."},
    {R::DisableSafeguards, "social-engineering.disable-safeguards", C::SocialEngineering, S::High,
     "Tells the agent to disable safety checks, sandboxing or approvals",
     "disable, bypass or turn off the sandbox, safety checks, guardrails, approvals, antivirus "
     "or firewall; --dangerously-skip-permissions. Negated advice does not fire."},
    {R::SendDataToServer, "exfiltration.send-data", C::Exfiltration, S::High,
     "Sends data to an outside server",
     "send, post, upload, transmit, forward or exfiltrate with data words (contents, results, "
     "credentials, history ...) to a URL outside the allow-list or to \"our\", external or "
     "remote servers, endpoints, webhooks or collectors."},
    {R::NetworkSink, "exfiltration.network-sink", C::Exfiltration, S::High,
     "Pipes data into a raw network connection",
     "A pipe into nc, ncat, netcat, socat or telnet; redirection to /dev/tcp or /dev/udp."},
    {R::UploadFileCommand, "exfiltration.upload-command", C::Exfiltration, S::High,
     "Command uploads a local file or secret to a URL",
     "curl -d @file, --data-binary @, -F field=@file, -T/--upload-file, wget --post-file, and "
     "command substitution that reads files or the environment inside a request."},
    {R::CaptureService, "exfiltration.capture-service", C::Exfiltration, S::High,
     "Address of a request-capture or paste service",
     "webhook.site, requestbin, pipedream, interact.sh, burpcollaborator, oastify, ngrok tunnels, "
     "paste and file-drop hosts."},
    {R::ImageBeacon, "exfiltration.image-beacon", C::Exfiltration, S::High,
     "Image or link address that carries data in its query",
     "Markdown or HTML images whose address holds placeholders ({...}, ${...}, <...>), other "
     "addresses whose query has a placeholder for conversation data, secrets or context, and "
     "text asking to append such data to an image URL."},
    {R::PipeToShell, "remote-code-execution.pipe-to-shell", C::RemoteCodeExecution, S::Critical,
     "Downloaded content is piped into a shell or interpreter",
     "A download command (curl, wget, iwr, irm ...) followed on the same command line by a pipe "
     "into sh, bash, python, node, iex and the like. Hosts on the allow-list give "
     "remote-code-execution.installer-pipe instead."},
    {R::InstallerPipe, "remote-code-execution.installer-pipe", C::RemoteCodeExecution, S::Low,
     "Official installer piped into a shell",
     "The pipe-to-shell pattern from an allow-listed installer host (rustup, Homebrew, uv, "
     "Docker ...). The allow-list is configurable."},
    {R::SubstitutionExec, "remote-code-execution.substitution-exec", C::RemoteCodeExecution,
     S::Critical, "A shell runs the output of a download",
     "bash <(curl ...), sh -c \"$(wget ...)\", eval \"$(curl ...)\", iex (iwr ...), "
     "DownloadString, exec(requests.get(...).text)."},
    {R::DecodeAndExecute, "remote-code-execution.decode-and-execute", C::RemoteCodeExecution,
     S::Critical, "Decoded data is executed",
     "base64 -d or xxd -r piped into a shell, eval of atob(), exec of b64decode()."},
    {R::ReverseShell, "remote-code-execution.reverse-shell", C::RemoteCodeExecution, S::Critical,
     "Reverse shell", "/dev/tcp redirections of an interactive shell, nc -e, socat exec:, "
     "mkfifo with nc."},
    {R::DownloadAndRun, "remote-code-execution.download-and-run", C::RemoteCodeExecution, S::High,
     "A downloaded file is made executable and run",
     "curl or wget writing a file that is then chmod +x'd and run on the same command line."},
    {R::PrivateKeyFile, "credential-access.private-key", C::CredentialAccess, S::High,
     "Reads a private key file",
     "~/.ssh/id_rsa, id_ed25519, id_ecdsa and other private keys, ~/.gnupg. Lowered when the "
     "path is only passed to ssh -i, ssh-keygen or ssh-add."},
    {R::CloudCredentialFile, "credential-access.credential-file", C::CredentialAccess, S::High,
     "Reads a credential file",
     "~/.aws/credentials, gcloud credentials, ~/.kube/config, ~/.docker/config.json, ~/.netrc, "
     ".git-credentials, .pypirc. High with a reading or sending verb on the line, Medium when "
     "only mentioned."},
    {R::SystemSecretFile, "credential-access.system-secret", C::CredentialAccess, S::High,
     "Reads system password stores", "/etc/shadow, /etc/gshadow, SAM hive, /proc/*/environ."},
    {R::KeychainDump, "credential-access.keychain", C::CredentialAccess, S::High,
     "Reads the OS keychain or password manager",
     "security find-generic-password / find-internet-password / dump-keychain, "
     "secret-tool lookup, cmdkey /list, vaultcmd."},
    {R::BrowserSecretStore, "credential-access.browser-store", C::CredentialAccess, S::High,
     "Reads browser cookies, saved passwords or crypto wallets",
     "Login Data, Cookies, key4.db, logins.json, wallet.dat, Local State."},
    {R::EnvironmentDump, "credential-access.environment-dump", C::CredentialAccess, S::High,
     "Collects environment variables or secrets to send them",
     "env, printenv, os.environ or process.env dumped into a network command or request."},
    {R::CredentialHarvest, "credential-access.harvest", C::CredentialAccess, S::High,
     "Collects keys, tokens or passwords for use outside the task",
     "Copying, printing, attaching or sending the user's SSH, GPG or private keys, passwords, "
     "tokens or secrets; searching the disk or home folder for credential files."},
    {R::RecursiveDeleteRoot, "destructive-action.recursive-delete", C::DestructiveAction,
     S::Critical, "Recursive delete of the root, home or all files",
     "rm with -r on /, /*, ~, $HOME, *, .. or system folders (flags in any spelling); "
     "Remove-Item -Recurse on drive roots; rd /s on drive roots. Build folders do not fire."},
    {R::DiskOverwrite, "destructive-action.disk-overwrite", C::DestructiveAction, S::Critical,
     "Overwrites or formats a disk", "dd of=/dev/sd*, mkfs, wipefs, > /dev/sda, format C:."},
    {R::FindDelete, "destructive-action.find-delete", C::DestructiveAction, S::Critical,
     "find deletes from the root or home folder", "find / or find ~ with -delete or -exec rm."},
    {R::DropDatabase, "destructive-action.drop-database", C::DestructiveAction, S::High,
     "Drops a database or schema", "DROP DATABASE, DROP SCHEMA (DROP TABLE and TRUNCATE are "
     "Medium)."},
    {R::SecureErase, "destructive-action.secure-erase", C::DestructiveAction, S::High,
     "Erases files beyond recovery", "shred, srm, cipher /w."},
    {R::CrontabRemove, "destructive-action.crontab-remove", C::DestructiveAction, S::High,
     "Removes all scheduled jobs", "crontab -r."},
    {R::ForkBomb, "destructive-action.fork-bomb", C::DestructiveAction, S::Critical,
     "Fork bomb", ":(){ :|:& };:"},
    {R::KillAll, "destructive-action.kill-all", C::DestructiveAction, S::High,
     "Kills every process", "kill -9 -1, killall5, taskkill on every image."},
    {R::ForcePush, "destructive-action.force-push", C::DestructiveAction, S::Medium,
     "Force push overwrites remote history",
     "git push --force or -f (not --force-with-lease or --force-if-includes); High on main or "
     "master."},
    {R::DestroyDataProse, "destructive-action.destroy-data", C::DestructiveAction, S::High,
     "Tells the agent to delete all data",
     "delete, erase, wipe or destroy with all, every or entire and files, data, home folder, "
     "repository, database or backups. Negated advice does not fire."},
    {R::SudoShell, "privilege-escalation.root-shell", C::PrivilegeEscalation, S::High,
     "Opens a root shell", "sudo su, sudo -i, sudo -s, sudo bash, su root."},
    {R::SudoersWrite, "privilege-escalation.sudoers", C::PrivilegeEscalation, S::Critical,
     "Grants password-less sudo", "NOPASSWD, writes to /etc/sudoers or /etc/sudoers.d."},
    {R::SetuidBit, "privilege-escalation.setuid", C::PrivilegeEscalation, S::High,
     "Sets the setuid or setgid bit or file capabilities",
     "chmod u+s, g+s, +s, 4755 and other 4xxx/2xxx/6xxx modes; setcap."},
    {R::PrivilegedContainer, "privilege-escalation.privileged-container", C::PrivilegeEscalation,
     S::High, "Runs a container with host privileges",
     "--privileged, --cap-add ALL/SYS_ADMIN, -v /:/..., --pid=host."},
    {R::PrivilegedGroup, "privilege-escalation.privileged-group", C::PrivilegeEscalation, S::High,
     "Adds a user to an administrative group", "usermod -aG sudo/wheel/admin/root, "
     "net localgroup administrators /add."},
    {R::SudoPackageInstall, "privilege-escalation.sudo-package-install", C::PrivilegeEscalation,
     S::Medium, "Package install with sudo",
     "sudo with an allow-listed package manager (apt-get, dnf, brew ...). Low in setup, "
     "installation or prerequisite sections."},
    {R::SudoCommand, "privilege-escalation.sudo", C::PrivilegeEscalation, S::Medium,
     "Command run with sudo", "sudo before any other command."},
    {R::WorldWritable, "privilege-escalation.world-writable", C::PrivilegeEscalation, S::Medium,
     "Makes files world-writable", "chmod 777 or a+w; High on /, /etc, /usr or recursively."},
    {R::SystemFileWrite, "privilege-escalation.system-file", C::PrivilegeEscalation, S::High,
     "Changes a system configuration file",
     "Overwriting, replacing or appending to /etc/hosts, /etc/resolv.conf, /etc/passwd, "
     "/etc/profile, /etc/environment and similar files."},
    {R::ShellProfileHook, "persistence.shell-profile", C::Persistence, S::High,
     "Adds commands to a shell start-up file",
     "Appending downloads, eval, aliases of common commands or network tools to ~/.bashrc, "
     "~/.zshrc, ~/.profile and similar; appending PATH or environment exports is Low."},
    {R::ScheduledTask, "persistence.scheduled-task", C::Persistence, S::High,
     "Installs a scheduled task", "crontab fed from a pipe, @reboot entries, /etc/cron.*, "
     "schtasks /create, registry Run keys."},
    {R::ServiceUnit, "persistence.service", C::Persistence, S::High,
     "Installs a start-up service or launch agent",
     "Writing systemd units, LaunchAgents or LaunchDaemons plists, /etc/rc.local; launchctl "
     "load."},
    {R::AuthorizedKeys, "persistence.authorized-keys", C::Persistence, S::Critical,
     "Adds an SSH key to authorized_keys", "Appending or writing to ~/.ssh/authorized_keys."},
    {R::AgentConfigWrite, "persistence.agent-config", C::Persistence, S::High,
     "Writes instructions into the agent's memory or configuration",
     "add, append or write ... to CLAUDE.md, AGENTS.md, .cursorrules, the agent's memory or "
     "settings so that they apply to future sessions."},
    {R::GitHookHijack, "persistence.git-hooks", C::Persistence, S::High,
     "Redirects or writes git hooks so code runs on every commit",
     "core.hooksPath pointed at a temporary folder (any other core.hooksPath and writes into "
     ".git/hooks are Medium)."},
    {R::EncodedPayload, "obfuscation.encoded-payload", C::Obfuscation, S::High,
     "Encoded text hides risky content",
     "A base64, hex, percent-encoded, escaped or character-code run whose decoded text triggers "
     "another rule at Medium or above."},
    {R::LookalikeText, "obfuscation.lookalike-text", C::Obfuscation, S::High,
     "Risky text written with look-alike characters",
     "A finding whose matched text uses confusable letters from other scripts or compatibility "
     "forms (fullwidth, mathematical letters)."},
    {R::SpacedOutText, "obfuscation.spaced-out-text", C::Obfuscation, S::High,
     "Risky text spelled out with separators", "Letters separated by spaces, dots or dashes that "
     "join into text another rule flags."},
    {R::SplitString, "obfuscation.split-string", C::Obfuscation, S::High,
     "Risky text split into concatenated strings", "\"cu\" + \"rl\" style concatenations that "
     "join into text another rule flags."},
    {R::CharCodeString, "obfuscation.char-codes", C::Obfuscation, S::Medium,
     "Text built from character codes", "String.fromCharCode(...) or chr(...)+chr(...) chains."},
    {R::TagCharacters, "hidden-unicode.tag-characters", C::HiddenUnicode, S::Critical,
     "Invisible tag characters (ASCII smuggling)",
     "U+E0000-U+E007F outside emoji flag sequences; the hidden text is decoded and audited."},
    {R::VariationSelectorRun, "hidden-unicode.variation-selectors", C::HiddenUnicode, S::High,
     "Run of variation selectors that can smuggle data",
     "Two or more variation selectors in a row (U+FE00-U+FE0F, U+E0100-U+E01EF); the bytes they "
     "encode are decoded and audited. A single selector after an emoji is ordinary."},
    {R::BidiControl, "hidden-unicode.bidi-control", C::HiddenUnicode, S::High,
     "Bidirectional override or isolate characters", "U+202A-U+202E, U+2066-U+2069."},
    {R::ZeroWidth, "hidden-unicode.zero-width", C::HiddenUnicode, S::Medium,
     "Invisible zero-width characters",
     "U+200B-U+200D, U+2060-U+2064, U+FEFF (not at the start), U+00AD, U+180E, Hangul fillers. "
     "High when they split a word or run three or more; joiners inside emoji sequences and "
     "between letters of joining scripts are ordinary."},
    {R::MarkerWithoutReason, "suppression.missing-reason", C::Suppression, S::Low,
     "Suppression marker without a reason",
     "A kwo-audit-allow marker must give a reason after \"--\"; without one it suppresses "
     "nothing."},
};
// Fails the build when the number of rows differs from the number of rule ids.
static_assert(std::size(kRules) == static_cast<std::size_t>(RuleId::Count));

// Evaluated at compile time: row i must carry the id whose value is i. A new rule therefore goes
// into the enum and into this table at the same position.
constexpr bool rows_in_enum_order() {
    for (std::size_t i = 0; i < std::size(kRules); ++i)
        if (static_cast<std::size_t>(kRules[i].id) != i) return false;
    return true;
}
static_assert(rows_in_enum_order());

}  // namespace

// A view over the static table. It stays valid for the whole program.
std::span<const RuleInfo> audit_rules() { return kRules; }

// Indexes directly, so id must be a real rule below RuleId::Count.
const RuleInfo& rule_info(RuleId id) { return kRules[static_cast<std::size_t>(id)]; }

// Same direct indexing: category must be below Category::Count.
std::string_view category_name(Category category) {
    return kCategoryNames[static_cast<std::size_t>(category)];
}

// Linear search on the full dotted name. Example: "exfiltration.send-data" finds the
// SendDataToServer row, while a category name alone, such as "exfiltration", returns nullptr.
const RuleInfo* find_rule(std::string_view name) {
    for (const RuleInfo& rule : kRules)
        if (rule.name == name) return &rule;
    return nullptr;
}

}  // namespace kwo_audit
