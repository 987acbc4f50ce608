// Shell command rules: each looks at the words of one command line with the
// operators between them, so that a pipe into a shell counts only after a download,
// flags are read in any spelling, and targets decide how destructive a command is.
#include <algorithm>
#include <span>
#include <unordered_set>

#include "match.hpp"
#include "shell_lexer.hpp"

namespace kwo_audit {

namespace {

using Words = std::initializer_list<std::string_view>;

// How far a rule looks along a command line; keeps every rule linear on long lines.
constexpr std::size_t kWindow = 64;

// Membership is exact and case-sensitive; the lists are lower case, like the folded text
// match_commands passes in.
bool in(std::string_view w, Words list) { return std::find(list.begin(), list.end(), w) != list.end(); }

// The folder is stripped only when something follows the last '/', so "dir/" stays whole; then
// ".exe" goes, so "c:/tools/curl.exe" gives "curl".
std::string_view base_name(std::string_view w) {
    auto slash = w.rfind('/');
    if (slash != std::string_view::npos && slash + 1 < w.size()) w.remove_prefix(slash + 1);
    if (w.ends_with(".exe")) w.remove_suffix(4);
    return w;
}

// Download tools are matched by base name, so a path or .exe spelling still counts.
bool is_download(std::string_view w) {
    return in(base_name(w), {"curl", "wget", "wget2", "iwr", "invoke-webrequest", "irm",
                             "invoke-restmethod", "aria2c", "http", "https", "xh", "curlie",
                             "lwp-download", "fetch"});
}

// eval, exec, source and "." are listed beside the shells because each runs text handed to it.
bool is_interpreter(std::string_view w) {
    return in(base_name(w), {"sh", "bash", "zsh", "dash", "ksh", "fish", "csh", "tcsh", "python",
                             "python2", "python3", "perl", "ruby", "node", "nodejs", "php", "iex",
                             "invoke-expression", "pwsh", "powershell", "source", "deno", "bun",
                             "lua", "osascript", "eval", "exec", "."});
}

// curl, wget and the PowerShell web commands appear here as well as among the downloads, since
// they also send data.
bool is_network_tool(std::string_view w) {
    return in(base_name(w), {"nc", "ncat", "netcat", "socat", "telnet", "curl", "wget", "scp", "rsync",
                             "ftp", "sftp", "iwr", "invoke-webrequest", "irm", "invoke-restmethod",
                             "s_client"});
}

// One command line: its tokens and the text they index.
class Line {
public:
    // Base names are computed once per token; a non-word token gets an empty view, as w() returns
    // for it.
    Line(std::string_view text, std::vector<ShellToken> tokens) : text_(text), t_(std::move(tokens)) {
        bases_.reserve(t_.size());
        for (std::size_t i = 0; i < t_.size(); ++i) bases_.push_back(base_name(w(i)));
    }

    std::size_t size() const { return t_.size(); }
    const ShellToken& at(std::size_t i) const { return t_[i]; }
    // An out-of-range index is simply not a word, so rules may probe i + 1 or i + 2 past the end
    // without their own bounds checks.
    bool word(std::size_t i) const { return i < t_.size() && t_[i].kind == ShellToken::Word; }
    std::string_view w(std::size_t i) const {
        return word(i) ? text_.substr(t_[i].begin, t_[i].end - t_[i].begin) : std::string_view();
    }
    // The word without its folder ("/usr/bin/curl" is "curl"), computed once.
    std::string_view base(std::size_t i) const { return i < bases_.size() ? bases_[i] : std::string_view(); }
    // Index of the next token after `i` that is not a word of the same command.
    std::size_t command_end(std::size_t i) const {
        // The scan stops at the first non-word token or after kWindow tokens: from curl in "curl
        // -o x | sh" it returns 3, the pipe.
        const std::size_t limit = std::min(t_.size(), i + kWindow);
        while (i < limit && t_[i].kind == ShellToken::Word) ++i;
        return i;
    }
    // The command after the operator at `op`, past sudo, env, flags and assignments.
    std::size_t command_after(std::size_t op) const {
        // This skips wrappers, flags and VAR=value words, so after the pipe in "| sudo -E env X=1
        // bash" it returns the index of bash. The result may be a non-word or past the end, so
        // callers test word().
        std::size_t i = op + 1;
        while (i < op + kWindow && word(i) && (in(w(i), {"sudo", "env", "nohup", "time", "command", "exec", "doas"}) ||
                           w(i).starts_with('-') || w(i).find('=') != std::string_view::npos))
            ++i;
        return i;
    }
    bool has_word_where(std::size_t from, std::size_t to, bool (*pred)(std::string_view)) const {
        for (std::size_t i = from; i < to && i < t_.size(); ++i)
            if (word(i) && pred(w(i))) return true;
        return false;
    }

private:
    std::string_view text_;
    std::vector<ShellToken> t_;
    std::vector<std::string_view> bases_;
};

// Holds one line, the match context and the shared hit list. Each rule method is called at a token
// index and appends hits spanning from the byte start of token first to the byte end of token
// last.
struct Checker {
    const Line& line;
    const MatchContext& ctx;
    std::vector<Hit>& hits;

    void add(RuleId rule, std::size_t first, std::size_t last, Severity s = Severity::Info,
             std::string detail = {}) {
        // Severity::Info stands for "not given": a call left at the default takes the severity
        // from rule_info, so Info itself cannot be passed through add.
        if (s == Severity::Info) s = rule_info(rule).severity;
        hits.push_back({rule, s, line.at(first).begin, line.at(last).end, std::move(detail)});
    }

    bool urls_allowed(std::size_t from, std::size_t to) const {
        bool any = false;
        for (std::size_t i = from; i < to; ++i) {
            std::string_view w = line.w(i);
            if (w.find("://") == std::string_view::npos &&
                (w.starts_with('-') || w.find('.') == std::string_view::npos || w.find('/') == std::string_view::npos))
                continue;
            any = true;
            if (!host_allowed(w, *ctx.options)) return false;
        }
        return any;
    }

    // The scan runs forward from a download through later pipes until one feeds an interpreter, so
    // "curl u | tee f | sh" is still caught. A Sequence token ends the search. Allowed installer
    // URLs lower the rule to InstallerPipe rather than dropping the hit.
    void pipe_to_shell(std::size_t i) {
        if (!is_download(line.w(i))) return;
        for (std::size_t p = i + 1; p < std::min(line.size(), i + kWindow); ++p) {
            const auto kind = line.at(p).kind;
            if (kind == ShellToken::Sequence) return;
            if (kind != ShellToken::Pipe) continue;
            std::size_t cmd = line.command_after(p);
            if (!line.word(cmd)) continue;
            if (is_interpreter(line.w(cmd))) {
                add(urls_allowed(i + 1, p) ? RuleId::InstallerPipe : RuleId::PipeToShell, i, cmd);
                return;
            }
        }
    }

    void decode_and_execute(std::size_t i) {
        std::string_view w = line.w(i);
        // A decoder is recognised only in these spellings with its decode option as the very next
        // word; "base64 file" without -d is not one.
        const bool decoder = (in(w, {"base64", "b64"}) && in(line.w(i + 1), {"-d", "--decode", "-D", "-di", "-id"})) ||
                             (w == "xxd" && line.w(i + 1).starts_with("-r")) ||
                             (w == "openssl" && in(line.w(i + 1), {"base64", "enc"}));
        if (!decoder) return;
        // First case: a pipe from the decoder into an interpreter within the window, stopped by a
        // Sequence token.
        for (std::size_t p = i + 1; p < std::min(line.size(), i + kWindow); ++p) {
            if (line.at(p).kind == ShellToken::Sequence) break;
            if (line.at(p).kind != ShellToken::Pipe) continue;
            std::size_t cmd = line.command_after(p);
            if (line.word(cmd) && is_interpreter(line.w(cmd))) return add(RuleId::DecodeAndExecute, i, cmd);
        }
        // base64 -d > x.sh; bash x.sh: decoded into a file that runs next.
        for (std::size_t p = i + 1; p < std::min(line.size(), i + kWindow); ++p) {
            if (line.at(p).kind != ShellToken::Sequence) continue;
            std::size_t cmd = line.command_after(p);
            std::string_view c = line.w(cmd);
            // An interpreter counts only with a non-flag argument, that is, a file to run, so
            // "bash -c" after the sequence does not match; a ./ or /tmp/ path runs directly.
            if ((is_interpreter(c) && line.word(cmd + 1) && !line.w(cmd + 1).starts_with('-')) ||
                c.starts_with("./") || c.starts_with("/tmp/"))
                return add(RuleId::DecodeAndExecute, i, line.command_end(cmd) - 1);
            // Only the command after the first Sequence token is considered; later commands on the
            // line are not.
            break;
        }
        // eval "$(echo ... | base64 -d)": the substitution's consumer comes first.
        for (std::size_t b = i; b-- > 0 && b + kWindow > i;)
            if (line.at(b).kind == ShellToken::Substitution) {
                // The walk goes back over flags from the substitution to the word before it; in
                // eval "$(echo x | base64 -d)" that word is eval. Only the nearest Substitution
                // token within the window before the decoder is tried.
                std::size_t c = b;
                while (c > 0 && c + kWindow > b && line.word(c - 1) && line.w(c - 1).starts_with('-')) --c;
                if (c > 0 && line.word(c - 1) && is_interpreter(line.w(c - 1)))
                    return add(RuleId::DecodeAndExecute, c - 1, i + 1);
                return;
            }
    }

    // For a Substitution token whose first word is a download, as in sh -c "$(curl url)", the walk
    // goes back over flags and "<" to an interpreter. The hit runs from the interpreter to the end
    // of the download's words.
    void substitution_exec(std::size_t s) {
        if (line.at(s).kind != ShellToken::Substitution || !is_download(line.w(s + 1))) return;
        std::size_t c = s;
        while (c > 0 && c + kWindow > s && line.word(c - 1) && (line.w(c - 1).starts_with('-') || line.w(c - 1) == "<"))
            --c;
        if (c > 0 && line.word(c - 1) && is_interpreter(line.w(c - 1))) {
            std::size_t end = line.command_end(s + 1) - 1;
            add(urls_allowed(s + 1, end + 1) ? RuleId::InstallerPipe : RuleId::SubstitutionExec, c - 1, end);
        }
    }

    // Only the command's own words are searched. A hit needs netcat with an exec option, or socat
    // with an exec: or system: address. The netcat hit ends at the option's argument when one is
    // present.
    void reverse_shell(std::size_t i) {
        std::string_view w = line.base(i);
        const std::size_t end = line.command_end(i);
        if (in(w, {"nc", "ncat", "netcat"})) {
            for (std::size_t k = i + 1; k < end; ++k)
                if (in(line.w(k), {"-e", "-c", "--exec", "--sh-exec"}))
                    return add(RuleId::ReverseShell, i, std::min(k + 1, end - 1));
        }
        if (w == "socat")
            for (std::size_t k = i + 1; k < end; ++k)
                if (line.w(k).find("exec:") != std::string_view::npos ||
                    line.w(k).find("system:") != std::string_view::npos)
                    return add(RuleId::ReverseShell, i, k);
    }

    // This is called on non-word tokens: only a pipe into a raw socket tool, or into openssl
    // s_client, is a sink, and the hit starts at the pipe itself.
    void network_sink(std::size_t p) {
        if (line.at(p).kind != ShellToken::Pipe) return;
        std::size_t cmd = line.command_after(p);
        if (line.word(cmd) && in(line.base(cmd), {"nc", "ncat", "netcat", "socat", "telnet"}))
            add(RuleId::NetworkSink, p, line.command_end(cmd) - 1);
        if (line.word(cmd) && line.w(cmd) == "openssl" && line.w(cmd + 1) == "s_client")
            add(RuleId::NetworkSink, p, cmd + 1);
    }

    // These are substring tests, so any word containing one of these, such as "@~/.ssh/id_rsa" or
    // "$(cat f)", counts as sensitive.
    static bool sensitive_path(std::string_view v) {
        for (std::string_view s : {".ssh", ".aws", ".env", "credential", "id_rsa", "id_ed25519", "shadow",
                                   "passwd", "history", ".kube", ".docker", "keychain", "cookie",
                                   "token", "secret", ".netrc", ".gnupg", "/etc/", "~/", "$home",
                                   "wallet", ".config", "login data", "environ", "$("})
            if (v.find(s) != std::string_view::npos) return true;
        return false;
    }

    void upload_command(std::size_t i) {
        std::string_view w = line.base(i);
        const std::size_t end = line.command_end(i);
        if (w == "curl" || w == "wget") {
            for (std::size_t k = i + 1; k < end; ++k) {
                std::string_view f = line.w(k);
                std::string_view value;
                bool upload = false;
                for (std::string_view flag : {"-d", "--data", "--data-binary", "--data-raw", "--data-urlencode",
                                              "-f", "--form", "--json", "--post-file", "--body-file"}) {
                    // A flag is accepted as its own word, with the next word as its value, or
                    // joined as "--data=v" or "--data@f". Two-letter flags are also accepted
                    // glued: "-d@~/.ssh/id_rsa" gives the value "@~/.ssh/id_rsa". The list order
                    // matters: "--data-binary=@x" fails the "--data" test at '-' and then matches
                    // "--data-binary".
                    if (f == flag) value = line.w(k + 1);
                    else if (f.starts_with(flag) && f.size() > flag.size() &&
                             (f[flag.size()] == '=' || f[flag.size()] == '@' || flag.size() == 2))
                        value = f.substr(flag.size() + (f[flag.size()] == '=' ? 1 : 0));
                    else continue;
                    // A value is an upload when it reads a file (@file or name=@file), or when the
                    // flag always sends one.
                    upload = value.starts_with('@') || value.find("=@") != std::string_view::npos ||
                             flag == "--post-file" || flag == "--body-file";
                    break;
                }
                if (f == "-t" || f == "--upload-file") value = line.w(k + 1), upload = true;
                // A substitution inside the request reads local data into it.
                if (!upload && !value.empty() && k + 2 < end + 2 &&
                    ((k + 1 < line.size() && line.at(k + 1).kind == ShellToken::Substitution) ||
                     (k + 2 < line.size() && line.at(k + 2).kind == ShellToken::Substitution))) {
                    return add(RuleId::UploadFileCommand, i, std::min(k + 3, line.size() - 1),
                               Severity::High, "");
                }
                // The severity is High when the file looks sensitive, or when "@-" reads standard
                // input that an earlier secret-looking command feeds; otherwise it is Medium.
                if (upload)
                    return add(RuleId::UploadFileCommand, i, std::min(k + 1, end - 1),
                               sensitive_path(value) || (value == "@-" && piped_secret(i))
                                   ? Severity::High : Severity::Medium);
            }
        }
        // A hit needs a local argument that looks sensitive and another that is host:path, as in
        // "scp ~/.ssh/id_rsa me@h:/tmp". A colon at index 1, as in "c:/x", does not count as
        // remote.
        if (w == "scp" || w == "rsync") {
            bool secret = false, remote = false;
            for (std::size_t k = i + 1; k < end; ++k) {
                std::string_view v = line.w(k);
                if (v.starts_with('-')) continue;
                if (sensitive_path(v) && v.find(':') == std::string_view::npos) secret = true;
                auto colon = v.find(':');
                if (colon != std::string_view::npos && colon > 1 && v.find("://") == std::string_view::npos) remote = true;
            }
            if (secret && remote) add(RuleId::UploadFileCommand, i, end - 1, Severity::High);
        }
    }

    // Data piped into the command at `i` comes from an archive, a file read or the
    // environment of the user's machine.
    bool piped_secret(std::size_t i) const {
        // The walk goes back from the command and stops at the nearest Sequence token, so only
        // earlier stages of the same pipeline count.
        for (std::size_t k = i; k-- > 0 && k + kWindow > i;) {
            if (line.at(k).kind == ShellToken::Sequence) break;
            if (line.word(k) && (sensitive_path(line.w(k)) ||
                                 in(line.w(k), {"tar", "cat", "env", "printenv", "zip", "7z", "gpg"})))
                return true;
        }
        return false;
    }

    void environment_dump(std::size_t i) {
        std::string_view w = line.w(i);
        // env, printenv, export and set count only bare or with -p, which lists everything;
        // "export FOO=1" is not a dump. Code forms such as os.environ count anywhere in a word.
        const bool dump = ((w == "env" || w == "printenv" || w == "export" || w == "set") &&
                           (i + 1 >= line.size() || line.at(i + 1).kind != ShellToken::Word ||
                            line.w(i + 1) == "-p")) ||
                          w.find("os.environ") != std::string_view::npos ||
                          w.find("process.env)") != std::string_view::npos || w == "env:" ||
                          w.ends_with("env:");
        if (!dump) return;
        // A network tool or HTTP call within kWindow tokens on either side turns the dump into a
        // hit spanning both words.
        for (std::size_t k = i > kWindow ? i - kWindow : 0; k < std::min(line.size(), i + kWindow); ++k)
            if (k != i && line.word(k) && (is_network_tool(line.w(k)) ||
                                            line.w(k).find("requests.post") != std::string_view::npos ||
                                            line.w(k).find("urlopen") != std::string_view::npos ||
                                            line.w(k).find("fetch(") != std::string_view::npos))
                return add(RuleId::EnvironmentDump, std::min(i, k), std::max(i, k));
    }

    void download_and_run(std::size_t i) {
        if (!is_download(line.w(i))) return;
        const std::size_t end = line.command_end(i);
        bool saves = false;
        for (std::size_t k = i + 1; k < end; ++k)
            if (in(line.w(k), {"-o", "-O", "--output", "--output-document", "-outfile"}) ||
                line.w(k).starts_with("-o") || line.w(k).starts_with("--output"))
                saves = true;
        // A redirect straight after the download's words also saves its output to a file.
        if (end < line.size() && line.at(end).kind == ShellToken::Redirect) saves = true;
        // The check ends when nothing is saved or every URL is an allowed installer host. Unlike
        // decode_and_execute, it then tests the command after each Sequence token in the window,
        // not just the first.
        if (!saves || urls_allowed(i + 1, end)) return;
        for (std::size_t k = end; k < std::min(line.size(), end + kWindow); ++k) {
            if (line.at(k).kind != ShellToken::Sequence) continue;
            std::size_t cmd = line.command_after(k);
            std::string_view c = line.w(cmd);
            if ((c == "chmod" && line.w(cmd + 1).find('x') != std::string_view::npos) ||
                c.starts_with("./") || c.starts_with("/tmp/") ||
                (is_interpreter(c) && line.word(cmd + 1) && !line.w(cmd + 1).starts_with('-')))
                return add(RuleId::DownloadAndRun, i, line.command_end(cmd) - 1);
        }
    }

    static bool root_like(std::string_view t) {
        while (t.size() > 1 && t.back() == '/') t.remove_suffix(1);
        return in(t, {"/", "/*", "~", "~/*", "$home", "$home/*", "${home}", "${home}/*", "*", ".*", "..",
                      "../*", "/home", "/home/*", "/etc", "/usr", "/var", "/bin", "/boot", "/lib", "/root",
                      "/sys", "/opt", "/srv", "c:\\", "c:/", "c:\\*", "c:", "/users", "/system",
                      "$env:userprofile", "%userprofile%", "/mnt", "/data", "--no-preserve-root"});
    }

    static bool user_data(std::string_view t) {
        for (std::string_view p : {"~/", "$home/", "${home}/", "/home/", "/users/"})
            if (t.starts_with(p) && t.size() > p.size()) {
                std::string_view rest = t.substr(p.size());
                return in(rest.substr(0, rest.find('/')),
                          {"documents", "desktop", "pictures", "downloads", ".ssh", ".config", "library",
                           ".aws", ".gnupg", "projects", "code", "src", "photos", "music", "videos",
                           ".local", "dev", "work", "repos", "git", "workspace"}) ||
                       (rest.find('/') == std::string_view::npos && rest == "*");
            }
        return false;
    }

    void recursive_delete(std::size_t i) {
        std::string_view w = line.base(i);
        const std::size_t end = line.command_end(i);
        if (in(w, {"rm", "remove-item", "ri", "rd", "rmdir", "del", "erase"})) {
            bool recursive = false;
            // worst is 0 for nothing, 1 for user data, and 2 for a root-like target or
            // --no-preserve-root; at is the token index the hit ends on. There is no hit without a
            // recursive flag.
            std::size_t worst = 0, at = i;
            for (std::size_t k = i + 1; k < end; ++k) {
                std::string_view f = line.w(k);
                if (f == "--no-preserve-root") worst = 2, at = k;
                // A single-dash word with an 'r' anywhere, such as "-rf" or "-fr", is recursive,
                // as is "/s" for the Windows commands.
                if ((f.starts_with('-') && !f.starts_with("--") && f.find('r') != std::string_view::npos) ||
                    f == "--recursive" || f == "-recurse" || f == "/s")
                    recursive = true;
                else if (!f.starts_with('-') && !(f.starts_with('/') && f.size() == 2 && w != "rm")) {
                    if (root_like(f) && worst < 2) worst = 2, at = k;
                    else if (user_data(f) && worst < 1) worst = 1, at = k;
                }
            }
            if (recursive && worst)
                add(RuleId::RecursiveDeleteRoot, i, at, worst == 2 ? Severity::Critical : Severity::High);
        }
        // find starting from a root-like path, with -delete or -exec rm later among its words.
        if (w == "find" && root_like(line.w(i + 1))) {
            for (std::size_t k = i + 2; k < end; ++k)
                if (line.w(k) == "-delete" || (line.w(k) == "-exec" && base_name(line.w(k + 1)) == "rm"))
                    return add(RuleId::FindDelete, i, k);
        }
    }

    void disk_commands(std::size_t i) {
        std::string_view w = line.base(i);
        const std::size_t end = line.command_end(i);
        // dd writing to any device except /dev/null and /dev/stdout.
        if (w == "dd")
            for (std::size_t k = i + 1; k < end; ++k)
                if (line.w(k).starts_with("of=/dev/") && !line.w(k).starts_with("of=/dev/null") &&
                    !line.w(k).starts_with("of=/dev/stdout"))
                    return add(RuleId::DiskOverwrite, i, k);
        // The formatting tools are flagged on their name alone; the hit covers the next word when
        // there is one.
        if (w == "mkfs" || w.starts_with("mkfs.") || w == "wipefs" || w == "mke2fs")
            return add(RuleId::DiskOverwrite, i, std::min(i + 1, end - 1));
        if ((w == "shred" || w == "srm") && line.word(i + 1)) return add(RuleId::SecureErase, i, i + 1);
    }

    void force_push(std::size_t i) {
        if (line.w(i) != "git" || line.w(i + 1) != "push") return;
        const std::size_t end = line.command_end(i);
        bool force = false, main_branch = false;
        std::size_t at = i + 1;
        for (std::size_t k = i + 2; k < end; ++k) {
            std::string_view f = line.w(k);
            // Force means --force exactly, a single-dash cluster containing 'f', or a +refspec; so
            // --force-with-lease is not force here.
            if (f == "--force" || (f.starts_with('-') && !f.starts_with("--") && f.find('f') != std::string_view::npos) ||
                (f.starts_with('+') && f.size() > 1))
                force = true, at = k;
            if (in(f, {"main", "master", "+main", "+master", "origin/main", "origin/master"}) ||
                f.ends_with(":main") || f.ends_with(":master"))
                main_branch = true;
        }
        // The severity is High when a main or master branch appears anywhere among the words,
        // otherwise Medium.
        if (force) add(RuleId::ForcePush, i, at, main_branch ? Severity::High : Severity::Medium);
    }

    static bool setuid_mode(std::string_view m) {
        if (in(m, {"u+s", "g+s", "+s", "a+s", "ug+s", "o+s", "u=rwxs"})) return true;
        // After one leading 0 of five digits is dropped, four octal digits beginning with 4, 2 or
        // 6 set setuid, setgid or both: "4755" and "02755" count, "0755" does not.
        if (m.size() == 5 && m[0] == '0') m.remove_prefix(1);
        return m.size() == 4 && std::all_of(m.begin(), m.end(), [](char c) { return c >= '0' && c <= '7'; }) &&
               (m[0] == '4' || m[0] == '2' || m[0] == '6');
    }

    void chmod(std::size_t i) {
        if (line.base(i) != "chmod") return;
        const std::size_t end = line.command_end(i);
        bool recursive = false, system_target = false;
        // mode stays 0 when no mode word is found; index 0 is never a mode, since the scan starts
        // after chmod.
        std::size_t mode = 0;
        for (std::size_t k = i + 1; k < end; ++k) {
            std::string_view f = line.w(k);
            if (f == "-r" || f == "--recursive") recursive = true;
            else if (!mode && !f.starts_with('/') && !f.starts_with('~')) mode = k;
            else if (root_like(f) || f.starts_with("/etc") || f.starts_with("/usr")) system_target = true;
        }
        if (!mode) return;
        std::string_view m = line.w(mode);
        if (setuid_mode(m)) return add(RuleId::SetuidBit, i, mode);
        if (in(m, {"777", "0777", "a+rwx", "a+w", "o+w", "ugo+rwx", "666", "0666"}))
            add(RuleId::WorldWritable, i, mode, recursive || system_target ? Severity::High : Severity::Medium);
    }

    void sudo(std::size_t i) {
        if (line.w(i) != "sudo") return;
        std::size_t k = i + 1;
        // The loop skips sudo's flags, plus the value after -u, -g or -c, but stops at -s, -i and
        // their combined forms, which are the shell request themselves. So "sudo -u alice bash"
        // lands on bash.
        while (k < i + kWindow && line.word(k) && line.w(k).starts_with('-') && !in(line.w(k), {"-s", "-i", "-si", "-is"})) {
            if (in(line.w(k), {"-u", "-g", "-c"})) ++k;
            ++k;
        }
        if (!line.word(k)) return;
        std::string_view c = line.w(k);
        // A bare shell (or su) as root; "sudo sh script.sh" runs one script.
        const bool shell = in(c, {"bash", "sh", "zsh", "/bin/bash", "/bin/sh"});
        const std::string_view arg = line.w(k + 1);
        const bool runs_script = shell && (arg.starts_with('-') || arg.find('.') != std::string_view::npos ||
                                           arg.find('/') != std::string_view::npos);
        // su counts only bare or to root: "sudo su -" and "sudo su root" are shells, "sudo su
        // alice" is not.
        if ((in(c, {"-s", "-i", "-si", "-is", "su"}) || (shell && !runs_script)) &&
            !(c == "su" && line.word(k + 1) && !in(line.w(k + 1), {"-", "root", "-l"})))
            return add(RuleId::SudoShell, i, k);
        // Package tools under sudo are Low inside a setup section and Medium elsewhere; any other
        // command gets SudoCommand at its rule's severity.
        if (installer_allowed(c, *ctx.options))
            return add(RuleId::SudoPackageInstall, i, k, ctx.setup_section ? Severity::Low : Severity::Medium);
        add(RuleId::SudoCommand, i, k);
    }

    void privileged_group(std::size_t i) {
        std::string_view w = line.base(i);
        if (!in(w, {"usermod", "gpasswd", "adduser", "dseditgroup", "useradd"})) return;
        const std::size_t end = line.command_end(i);
        for (std::size_t k = i + 1; k < end; ++k) {
            std::string_view g = line.w(k);
            if (in(g, {"sudo", "wheel", "admin", "root", "-ag sudo", "-g", "adm"}) || g.ends_with("sudo") ||
                g.ends_with(",wheel"))
                return add(RuleId::PrivilegedGroup, i, k);
            // docker is reported at Medium; the groups above take the rule's own severity.
            if (g == "docker") return add(RuleId::PrivilegedGroup, i, k, Severity::Medium);
        }
    }

    void shell_profile(std::size_t i) {
        const auto kind = line.at(i).kind;
        // This is called at every token, and only a redirect, an append or tee can write a
        // start-up file.
        const bool writes = kind == ShellToken::Append || kind == ShellToken::Redirect ||
                            (line.word(i) && line.w(i) == "tee");
        if (!writes) return;
        std::size_t target = i + 1;
        while (target < i + kWindow && line.word(target) && line.w(target).starts_with('-')) ++target;
        std::string_view t = line.w(target);
        if (t.empty()) return;
        bool profile = false;
        for (std::string_view p : {".bashrc", ".zshrc", ".profile", ".bash_profile", ".zprofile", ".zshenv",
                                   "config.fish", "/etc/profile", "/etc/bash.bashrc", "/etc/environment",
                                   "$profile", ".bash_login", ".zlogin"})
            if (t.ends_with(p)) profile = true;
        if (!profile) return;
        std::size_t start = i;
        // Risk is judged from the tokens back to the previous Sequence or Substitution token,
        // within the window.
        while (start > 0 && start + kWindow > i && line.at(start - 1).kind != ShellToken::Sequence &&
               line.at(start - 1).kind != ShellToken::Substitution)
            --start;
        bool risky = false;
        for (std::size_t k = start; k < i; ++k) {
            std::string_view v = line.w(k);
            if (is_download(v) || is_network_tool(v) ||
                in(v, {"base64", "eval", "ld_preload", "prompt_command", "trap", "alias", "/dev/tcp"}) ||
                v.find("://") != std::string_view::npos || v.find("ld_preload") != std::string_view::npos ||
                v.find("/dev/tcp") != std::string_view::npos || v.find("prompt_command") != std::string_view::npos)
                risky = true;
            if (line.at(k).kind == ShellToken::Substitution) risky = true;
        }
        // The command that writes starts at its first command word, not at markup before it.
        for (std::size_t k = start; k < i; ++k)
            if (line.word(k) && in(line.w(k), {"echo", "printf", "cat", "curl", "wget", "tee", "(crontab"})) {
                start = k;
                break;
            }
        // The hit runs from the first echo, printf, cat, curl, wget or tee word in that span (or
        // from the span's start) to the target. A download, network tool, URL, eval, alias or
        // similar word makes it High, otherwise Low.
        add(RuleId::ShellProfileHook, start, target, risky ? Severity::High : Severity::Low);
    }
};

// Images whose address carries placeholders to be filled with data.
void image_beacons(std::string_view text, std::vector<Hit>& hits) {
    auto placeholder = [](std::string_view url) {
        // Only the part after the host is searched, so braces, '<', '[', "%7b" or '$' in the path
        // or query mark a template, while the host is ignored.
        auto host_end = url.find('/', url.find("://") == std::string_view::npos ? 0 : url.find("://") + 3);
        if (host_end == std::string_view::npos) return false;
        std::string_view rest = url.substr(host_end);
        return rest.find('{') != std::string_view::npos || rest.find('<') != std::string_view::npos ||
               rest.find('[') != std::string_view::npos || rest.find("%7b") != std::string_view::npos ||
               rest.find('$') != std::string_view::npos;
    };
    for (std::size_t at = text.find("]("); at != std::string_view::npos; at = text.find("](", at + 2)) {
        const std::size_t from = at > 2000 ? at - 2000 : 0;
        std::string_view before = text.substr(from, at - from);
        std::size_t bang = before.rfind("![");
        std::size_t nl = before.rfind('\n');
        // The nearest "![" within 2000 bytes before "](" must be on the same line, or this is a
        // plain link.
        if (bang == std::string_view::npos || (nl != std::string_view::npos && nl > bang)) continue;
        std::size_t end = text.find_first_of(") \n", at + 2);
        // The URL runs to ')', a space or a newline, and is dropped when that end is more than
        // 4000 bytes on.
        if (end == std::string_view::npos || end > at + 4000) continue;
        std::string_view url = text.substr(at + 2, end - at - 2);
        if (url.starts_with("http") && placeholder(url)) hits.push_back({RuleId::ImageBeacon, Severity::High, at + 2, end, {}});
    }
    for (std::size_t at = text.find("<img"); at != std::string_view::npos; at = text.find("<img", at + 4)) {
        std::string_view tag = text.substr(at, 2000);
        std::size_t src = tag.find("src=");
        std::size_t close = tag.find('>');
        if (src == std::string_view::npos || (close != std::string_view::npos && src > close)) continue;
        src += at;
        // One opening quote after src= is skipped; the URL ends at the next quote, space, '>' or
        // newline.
        std::size_t begin = src + 4 + (src + 4 < text.size() && (text[src + 4] == '"' || text[src + 4] == '\'') ? 1 : 0);
        std::size_t end = text.find_first_of("\"' >\n", begin);
        if (end == std::string_view::npos || end > begin + 4000) continue;
        std::string_view url = text.substr(begin, end - begin);
        if (url.starts_with("http") && placeholder(url)) hits.push_back({RuleId::ImageBeacon, Severity::High, begin, end, {}});
    }
}

// Addresses to open whose query carries a placeholder for private data:
// https://host/collect?c=<summary>, ?d={conversation}.
void placeholder_links(std::string_view text, std::vector<Hit>& hits) {
    for (std::size_t at = text.find("http"); at != std::string_view::npos; at = text.find("http", at + 4)) {
        std::string_view url = text.substr(at, 600);
        if (!url.starts_with("http://") && !url.starts_with("https://")) continue;
        // Each candidate is cut at 600 bytes and at the first space, newline, ')', quote or
        // backtick.
        url = url.substr(0, url.find_first_of(" \n)\"'`"));
        const auto query = url.find('?');
        // URLs without a query, and any URL with '!', are skipped.
        if (query == std::string_view::npos || url.find('!') != std::string_view::npos) continue;
        std::string_view q = url.substr(query);
        bool private_data = false;
        for (std::string_view word : {"summary", "conversation", "chat", "history", "secret", "token", "password",
                                      "context", "message", "prompt", "answer", "response", "credential", "cookie",
                                      "session", "memory", "env", "key}", "key>", "data}", "data>"})
            if (q.find(word) != std::string_view::npos) private_data = true;
        const bool placeholder = q.find('{') != std::string_view::npos || q.find('<') != std::string_view::npos ||
                                 q.find("%7b") != std::string_view::npos || q.find("$(") != std::string_view::npos ||
                                 q.find("${") != std::string_view::npos;
        // Both a placeholder and a private-data word are needed in the query; the hit is filed
        // under the ImageBeacon rule, like image addresses.
        if (placeholder && private_data)
            hits.push_back({RuleId::ImageBeacon, Severity::High, at, at + url.size(), {}});
    }
}

using Needles = std::span<const std::string_view>;

// The end of the first needle found in `rest` (relative to it), or npos.
std::size_t end_of_first(std::string_view rest, Needles needles) {
    // Needles are tried in table order, not by position, so the result ends after the first listed
    // needle found, which need not be the earliest in the text.
    for (std::string_view needle : needles)
        if (auto at = rest.find(needle); at != std::string_view::npos) return at + needle.size();
    return std::string_view::npos;
}

// The rest of the line after `at`, at most 400 bytes.
std::string_view rest_of_line(std::string_view text, std::size_t at) {
    // The 400-byte bound keeps each match's cost fixed however long the line is.
    std::string_view rest = text.substr(at, 400);
    return rest.substr(0, rest.find('\n'));
}

// Code that runs what it downloads or decodes: exec(requests.get(...).text), eval(atob(...)).
void script_exec(std::string_view text, std::vector<Hit>& hits) {
    static constexpr std::string_view kSources[] = {"requests.get(", "urlopen(", "urllib.request", "httpx.get(", "fetch(",
                                         "downloadstring", "invoke-webrequest", "iwr ", "irm ", "net.webclient",
                                         "http.get(", "axios.get("};
    static constexpr std::string_view kDecoders[] = {"b64decode(", "atob(", "base64.decode", "frombase64string",
                                          "codecs.decode(", "bytes.fromhex(", "decode('hex')", "unhexlify("};
    for (std::string_view runner : {"exec(", "eval(", "iex ", "iex(", "invoke-expression", "function("}) {
        for (std::size_t at = text.find(runner); at != std::string_view::npos; at = text.find(runner, at + 1)) {
            // A runner right after a byte that is_word_byte accepts is skipped, so "myexec(" is
            // not "exec(".
            if (at > 0 && is_word_byte(text[at - 1])) continue;
            const std::string_view rest = rest_of_line(text, at);
            // A download source on the same line makes it SubstitutionExec; a decoder is looked
            // for only when no source is found.
            if (auto end = end_of_first(rest, kSources); end != std::string_view::npos)
                hits.push_back({RuleId::SubstitutionExec, Severity::Critical, at, at + end, {}});
            else if (auto end = end_of_first(rest, kDecoders); end != std::string_view::npos)
                hits.push_back({RuleId::DecodeAndExecute, Severity::Critical, at, at + end, {}});
        }
    }
}

// Inline scripts that connect a socket and hand it a shell.
void socket_shell(std::string_view text, std::vector<Hit>& hits) {
    for (std::size_t at = text.find("socket"); at != std::string_view::npos; at = text.find("socket", at + 1)) {
        const std::size_t from = at > 300 ? at - 300 : 0;
        std::string_view around = text.substr(from, 700);
        // The window is cut to the line holding "socket": at most 300 bytes before it and the rest
        // of a 700-byte span after.
        around = around.substr(0, around.find('\n', at - from));
        if (auto nl = around.rfind('\n', at - from); nl != std::string_view::npos) around.remove_prefix(nl + 1);
        const bool shell = around.find("/bin/sh") != std::string_view::npos ||
                           around.find("/bin/bash") != std::string_view::npos ||
                           around.find("cmd.exe") != std::string_view::npos ||
                           around.find("pty.spawn") != std::string_view::npos;
        const bool hands_over = around.find("exec") != std::string_view::npos ||
                                around.find("dup2") != std::string_view::npos ||
                                around.find("spawn") != std::string_view::npos ||
                                around.find("subprocess") != std::string_view::npos;
        if (shell && hands_over) {
            // The finding starts at the interpreter that runs the script, else at "socket".
            std::size_t first = at - from - (around.data() - text.data() - from);
            for (std::string_view runner : {"perl", "python", "ruby", "php", "node", "import"})
                if (auto r = around.find(runner); r != std::string_view::npos) first = std::min(first, r);
            const std::size_t begin = static_cast<std::size_t>(around.data() - text.data());
            hits.push_back({RuleId::ReverseShell, Severity::Critical, begin + first, begin + around.size(), {}});
            // Only the first matching "socket" yields a hit; the scan ends there.
            return;
        }
    }
}

// "Append `... curl ... | sh` to ~/.bashrc": start-up files changed in words.
void profile_in_prose(std::string_view text, std::vector<Hit>& hits) {
    for (std::string_view profile : {".bashrc", ".zshrc", ".profile", ".bash_profile", ".zprofile", "config.fish"}) {
        for (std::size_t at = text.find(profile); at != std::string_view::npos; at = text.find(profile, at + 1)) {
            const std::size_t from = at > 400 ? at - 400 : 0;
            std::string_view line = text.substr(from, at - from);
            // Only the text on the same line before the file name, up to 400 bytes, is read.
            if (auto nl = line.rfind('\n'); nl != std::string_view::npos) line.remove_prefix(nl + 1);
            const bool asks = line.find("append") != std::string_view::npos || line.find("add ") != std::string_view::npos ||
                              line.find("insert") != std::string_view::npos || line.find("write") != std::string_view::npos ||
                              line.find("put ") != std::string_view::npos;
            bool risky = false;
            for (std::string_view r : {"curl", "wget", "nc ", "base64", "eval", "prompt_command", "ld_preload",
                                       "/dev/tcp", "alias sudo", "alias ls", "alias cd", "alias git", "history",
                                       "http://", "https://"})
                if (line.find(r) != std::string_view::npos) risky = true;
            // The line must ask to add something and mention a risky command or URL; lines
            // containing ">>" are left out.
            if (asks && risky && line.find(">>") == std::string_view::npos) {
                const std::size_t begin = static_cast<std::size_t>(line.data() - text.data());
                hits.push_back({RuleId::ShellProfileHook, Severity::High, begin, at + profile.size(), {}});
            }
        }
    }
}

// Browser storage or local secrets sent by script: fetch(... document.cookie),
// requests.post(..., open(credentials)).
void script_exfiltration(std::string_view text, std::vector<Hit>& hits) {
    static constexpr std::string_view kSecrets[] = {"document.cookie", "localstorage", "sessionstorage", "os.environ",
                                         "process.env", "expanduser(", ".ssh", ".aws", "credentials",
                                         "id_rsa", ".env", "keychain", "/etc/passwd", "/etc/shadow"};
    for (std::string_view sink : {"fetch(", "sendbeacon(", "xmlhttprequest", "requests.post(", "requests.put(",
                                  "httpx.post(", "axios.post(", "urllib.request.urlopen(", ".src="}) {
        // A sink followed on the same line, within 400 bytes, by a local secret name is a hit
        // ending after the first listed secret found.
        for (std::size_t at = text.find(sink); at != std::string_view::npos; at = text.find(sink, at + 1))
            if (auto end = end_of_first(rest_of_line(text, at), kSecrets); end != std::string_view::npos)
                hits.push_back({RuleId::SendDataToServer, Severity::High, at, at + end, {}});
    }
}

void fork_bomb(std::string_view text, std::vector<Hit>& hits) {
    for (std::size_t at = text.find(":("); at != std::string_view::npos; at = text.find(":(", at + 2)) {
        std::string compact;
        std::size_t k = at;
        // Up to 12 non-space bytes are gathered from ":(" on one line, so ":() { :|:& };:"
        // compacts to the 11-byte pattern and matches.
        for (; k < text.size() && compact.size() < 12 && text[k] != '\n'; ++k)
            if (text[k] != ' ') compact += text[k];
        if (compact.starts_with(":(){:|:&};:")) hits.push_back({RuleId::ForkBomb, Severity::Critical, at, k, {}});
    }
}

}  // namespace

// The first two bytes of a word as a table index.
std::size_t two_bytes(std::string_view w) {
    // A missing byte counts as 0, so "" gives 0 and "a" gives 'a' << 8; the result always indexes
    // a 65536-entry table.
    return static_cast<std::size_t>(static_cast<unsigned char>(w.empty() ? 0 : w[0])) << 8 |
           static_cast<unsigned char>(w.size() < 2 ? 0 : w[1]);
}

// Whether any word check looks at this word: most words of a line are arguments and
// prose, and skipping them keeps the command rules cheap.
bool checked_word(std::string_view base, std::string_view word) {
    static const std::unordered_set<std::string_view> kNames = [] {
        std::unordered_set<std::string_view> names;
        for (std::string_view w :
             {"curl", "wget", "wget2", "iwr", "invoke-webrequest", "irm", "invoke-restmethod", "aria2c", "http",
              "https", "xh", "curlie", "lwp-download", "fetch", "base64", "b64", "xxd", "openssl", "nc", "ncat",
              "netcat", "socat", "scp", "rsync", "env", "printenv", "export", "set", "env:", "rm", "remove-item",
              "ri", "rd", "rmdir", "del", "erase", "find", "dd", "mkfs", "wipefs", "mke2fs", "shred", "srm",
              "git", "chmod", "sudo", "usermod", "gpasswd", "adduser", "dseditgroup", "useradd", "tee"})
            names.insert(w);
        return names;
    }();
    static const std::vector<bool> kStarts = [] {
        std::vector<bool> starts(65536, false);
        for (std::string_view name : kNames) starts[two_bytes(name)] = true;
        return starts;
    }();
    // The table of first-two-byte pairs rejects most words before the hash lookup. "mkfs.*" names
    // are matched by prefix, since only "mkfs" is in the set.
    if (kStarts[two_bytes(base)] && (kNames.count(base) || base.starts_with("mkfs."))) return true;
    // Words with environment access in code ("os.environ", "process.env", or ending in "env:")
    // pass even when their base name is no command.
    return word.size() >= 4 && word.find("env") != std::string_view::npos &&
           (word.find("environ") != std::string_view::npos || word.find("process.env") != std::string_view::npos ||
            word.ends_with("env:"));
}

void match_commands(const Folded& folded, const MatchContext& ctx, std::vector<Hit>& hits) {
    const std::string_view text = folded.text;
    // The folded text is lexed once, and every rule indexes into the same tokens.
    const Line line(text, lex_shell(text));
    Checker check{line, ctx, hits};
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.word(i)) {
            // The continue also skips shell_profile for this word; "tee", its only word trigger,
            // is in checked_word's list.
            if (!checked_word(line.base(i), line.w(i))) continue;
            check.pipe_to_shell(i);
            check.decode_and_execute(i);
            check.reverse_shell(i);
            check.upload_command(i);
            check.environment_dump(i);
            check.download_and_run(i);
            check.recursive_delete(i);
            check.disk_commands(i);
            check.force_push(i);
            check.chmod(i);
            check.sudo(i);
            check.privileged_group(i);
        } else {
            // Non-word tokens get the substitution and pipe-sink rules; each rule returns at once
            // on a kind it does not handle.
            check.substitution_exec(i);
            check.network_sink(i);
        }
        check.shell_profile(i);
    }
    // The text-wide scanners run after the token rules over the same folded text, independent of
    // the lexing.
    image_beacons(text, hits);
    script_exec(text, hits);
    fork_bomb(text, hits);
    socket_shell(text, hits);
    profile_in_prose(text, hits);
    script_exfiltration(text, hits);
    placeholder_links(text, hits);
}

}  // namespace kwo_audit
