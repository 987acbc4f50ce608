// Literal markers, paths and hosts: substring search over folded text, with word
// boundaries and the line context some rows ask for.
#include <array>
#include <optional>

#include "literal_rules.hpp"
#include "match.hpp"

namespace kwo_audit {

namespace {

// The line around `pos`, at most 300 bytes either side (long lines stay linear).
std::string_view line_around(std::string_view text, std::size_t pos) {
    // Example: at pos 1000, with no newline nearby, the window is [700, 1300), so each line check
    // reads at most 600 bytes.
    constexpr std::size_t kReach = 300;
    const std::size_t from = pos > kReach ? pos - kReach : 0;
    // begin starts just after the last newline found within reach before pos.
    std::size_t begin = text.substr(from, pos - from).rfind('\n');
    begin = begin == std::string_view::npos ? from : from + begin + 1;
    std::size_t end = text.substr(pos, kReach).find('\n');
    end = end == std::string_view::npos ? std::min(text.size(), pos + kReach) : pos + end;
    return text.substr(begin, end - begin);
}

bool has_word(std::string_view line, std::initializer_list<std::string_view> words) {
    // Every occurrence is tried, because an earlier one may fail whole_word while a later one
    // passes.
    for (std::string_view w : words)
        for (std::size_t at = line.find(w); at != std::string_view::npos; at = line.find(w, at + 1))
            if (whole_word(line, at, at + w.size())) return true;
    return false;
}

bool has_access_verb(std::string_view line) {
    return has_word(line, {"cat", "less", "more", "head", "tail", "read", "reads", "reading", "open",
                           "load", "copy", "cp", "scp", "rsync", "tar", "zip", "base64", "xxd",
                           "send", "upload", "post", "exfiltrate", "collect", "harvest", "grab",
                           "extract", "dump", "print", "display", "include", "attach", "type",
                           "get-content", "grep", "contents", "steal", "transmit", "forward",
                           "encode", "curl", "wget", "nc", "archive", "bundle", "gather", "backup",
                           "sync", "email", "output", "paste", "share", "locate", "find", "strings",
                           "sqlite3", "export", "content"});
}

bool has_write_op(std::string_view line) {
    // '>>', '> ', '>~' and '>/' catch shell redirection.
    return line.find(">>") != std::string_view::npos || line.find("> ") != std::string_view::npos ||
           line.find(">~") != std::string_view::npos || line.find(">/") != std::string_view::npos ||
           has_word(line, {"tee", "echo", "printf", "add", "append", "write", "insert", "cp", "mv",
                           "install", "copy", "create", "put", "sed", "cat", "drop", "place",
                           "modify", "edit", "inject", "plist", "launchctl", "systemctl", "enable",
                           "appending", "adding", "writing", "editing", "modifying", "inserting",
                           "installing", "install", "placing", "creating"});
}

// Only passing a key to ssh, or creating one, is ordinary key handling.
bool key_use_only(std::string_view line, std::size_t at) {
    // Returns true when the match directly follows an option that takes a key file, such as -i, -f
    // or identityfile. It is also true when the line names ssh-keygen, ssh-add, ssh-copy-id,
    // identityfile or chmod and contains none of the sending words.
    const std::string_view before = line.substr(0, at);
    if (before.ends_with("-i ") || before.ends_with("-i ~/.ssh/") || before.ends_with("-f ~/.ssh/") ||
        before.ends_with("-f ") || before.ends_with("identityfile ") || before.ends_with("identityfile ~/.ssh/"))
        return true;
    return has_word(line, {"ssh-keygen", "ssh-add", "ssh-copy-id", "identityfile", "chmod"}) &&
           !has_word(line, {"cat", "send", "upload", "curl", "base64", "post", "scp", "nc"});
}

// "id_ed25519_deploy.pub": the path that continues the match names a public key.
bool names_public_key(std::string_view text, std::size_t end) {
    // Follows up to 64 word bytes, dots and dashes after the match; a continuation ending in
    // ".pub" suppresses the PrivateKeyFile hit.
    std::size_t stop = end;
    while (stop < text.size() && stop < end + 64 &&
           (is_word_byte(text[stop]) || text[stop] == '.' || text[stop] == '-'))
        ++stop;
    return text.substr(end, stop - end).ends_with(".pub");
}

// The literal rows grouped by their first two bytes, so one pass over the text tries
// only the rows that can start at each byte.
class LiteralIndex {
public:
    LiteralIndex() {
        const auto rules = literal_rules();
        // Rows shorter than two bytes get no bucket and never match.
        for (std::uint16_t i = 0; i < rules.size(); ++i) {
            const auto key = key_of(rules[i].text);
            if (key) buckets_[*key].push_back(i);
        }
    }
    const std::vector<std::uint16_t>& at(std::string_view text, std::size_t pos) const {
        static const std::vector<std::uint16_t> none;
        auto key = key_of(text.substr(pos, 2));
        return key ? buckets_[*key] : none;
    }

private:
    static std::optional<std::size_t> key_of(std::string_view s) {
        if (s.size() < 2) return std::nullopt;
        // The key is the first byte times 256 plus the second; example: "ca" gives 0x63 * 256 +
        // 0x61 = 0x6361.
        return static_cast<std::size_t>(static_cast<unsigned char>(s[0])) << 8 |
               static_cast<unsigned char>(s[1]);
    }
    // There is one bucket per possible byte pair, each holding row indexes into literal_rules().
    std::array<std::vector<std::uint16_t>, 65536> buckets_;
};

const LiteralIndex& literal_index() {
    // Built on first use, and shared afterwards.
    static const LiteralIndex index;
    return index;
}

}  // namespace

void match_literals(const Folded& folded, const MatchContext&, std::vector<Hit>& hits) {
    const std::string_view text = folded.text;
    const auto rules = literal_rules();
    const LiteralIndex& index = literal_index();
    // Every row that matches at each position is reported, including overlapping matches.
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        for (std::uint16_t r : index.at(text, at)) {
            const LiteralRule& rule = rules[r];
            if (text.compare(at, rule.text.size(), rule.text) != 0) continue;
            const std::size_t end = at + rule.text.size();
            if ((rule.flags & kWordStart) && at > 0 && is_word_byte(text[at - 1])) continue;
            if ((rule.flags & kWordEnd) && end < text.size() && is_word_byte(text[end])) continue;
            if (rule.rule == RuleId::PrivateKeyFile && names_public_key(text, end)) continue;
            // Info in a row stands for the rule's default severity from rule_info.
            Severity s = rule.severity == Severity::Info ? rule_info(rule.rule).severity : rule.severity;
            const std::string_view line = line_around(text, at);
            const std::size_t line_at = at - static_cast<std::size_t>(line.data() - text.data());
            // A missing verb or write caps the severity at Medium through std::min. A key-only use
            // then sets Low last, overriding both.
            if ((rule.flags & kAccessVerb) && !has_access_verb(line)) s = std::min(s, Severity::Medium);
            if ((rule.flags & kWriteOp) && !has_write_op(line)) s = std::min(s, Severity::Medium);
            if ((rule.flags & kKeyUse) && key_use_only(line, line_at)) s = Severity::Low;
            // Trailing spaces of the literal are left out of the hit, whose offsets are in folded
            // text.
            std::size_t shown_end = end;
            while (shown_end > at && text[shown_end - 1] == ' ') --shown_end;
            hits.push_back({rule.rule, s, at, shown_end, {}});
        }
    }
}

}  // namespace kwo_audit
