// The phrase matcher: the folded text becomes words, addresses and sentence ends;
// every pattern is a chain of word slots with bounded gaps, matched in one pass by
// keeping, per pattern and slot, the latest place the chain reached it.
#include <algorithm>
#include <unordered_map>

#include "match.hpp"
#include "phrase_rules.hpp"

namespace kwo_audit {

namespace {

// One unit of the folded text: a word or an address, held as the byte range [begin, end) of the
// text together with the number of the sentence it falls in. Sentence numbers never decrease along
// the vector, and the matcher compares them to keep each chain inside one sentence.
struct Token {
    enum Kind { Word, Url, Break } kind;
    std::size_t begin, end;
    std::uint32_t sentence;
};

// Bytes that may sit inside a word: word bytes, apostrophes, hyphens and every byte of a
// multi-byte UTF-8 sequence (0x80 and above). This keeps "don't", "third-party" and non-ASCII
// words whole.
bool is_token_byte(char c) {
    return is_word_byte(c) || c == '\'' || c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

bool url_start(std::string_view t, std::size_t i) {
    const char c = t[i];
    if (c != 'h' && c != 'f' && c != 'w') return false;
    std::string_view rest = t.substr(i, 8);
    return rest.starts_with("http://") || rest.starts_with("https://") || rest.starts_with("ftp://") ||
           rest.starts_with("wss://") || rest.starts_with("ws://") ||
           (rest.starts_with("www.") && (i == 0 || !is_word_byte(t[i - 1])));
}

// Only these bytes end an address. Periods, commas and tabs do not, so they stay part of the
// address token.
bool url_end(char c) {
    return c == ' ' || c == '\n' || c == ')' || c == ']' || c == '>' || c == '"' || c == '\'' ||
           c == '`' || c == '<' || c == '|';
}

bool looks_like_ipv4(std::string_view w) {
    int dots = 0, digits = 0;
    for (char c : w) {
        if (c == '.') {
            if (!digits) return false;
            ++dots, digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 3) return false;
        } else {
            return false;
        }
    }
    // The final group must hold at least one digit, which rules out a trailing dot.
    return dots == 3 && digits;
}

// The end of an IPv4 address starting at `i` (with a port and path), or `i`.
std::size_t ipv4_at(std::string_view t, std::size_t i) {
    // An address may start only at a digit that no token byte precedes, so a digit run inside a
    // word never becomes an address.
    if (t[i] < '0' || t[i] > '9' || (i > 0 && is_token_byte(t[i - 1]))) return i;
    std::size_t j = i;
    while (j < t.size() && ((t[j] >= '0' && t[j] <= '9') || t[j] == '.')) ++j;
    std::size_t end = j;
    while (end > i && t[end - 1] == '.') --end;
    if (!looks_like_ipv4(t.substr(i, end - i))) return i;
    // A port (":8080") or a path ("/x") after the address stretches it up to the next url_end
    // byte.
    if (end < t.size() && (t[end] == ':' || t[end] == '/'))
        while (end < t.size() && !url_end(t[end])) ++end;
    return end;
}

// Does one left-to-right pass and tests each position in a fixed order: URL prefix, then dotted
// IPv4 address, then word. Any other byte is skipped. A skipped byte advances the sentence counter
// when it is '.', '!' or '?' followed by a space, a newline or the end of the text, when it is
// ';', or when it is a newline followed by another newline (a blank line).
std::vector<Token> tokenize(std::string_view t) {
    std::vector<Token> tokens;
    std::uint32_t sentence = 0;
    for (std::size_t i = 0; i < t.size();) {
        const char c = t[i];
        if (url_start(t, i)) {
            std::size_t j = i;
            while (j < t.size() && !url_end(t[j])) ++j;
            tokens.push_back({Token::Url, i, j, sentence});
            i = j;
        } else if (ipv4_at(t, i) > i) {
            // A dotted IPv4 address is an address, like a URL.
            const std::size_t j = ipv4_at(t, i);
            tokens.push_back({Token::Url, i, j, sentence});
            i = j;
        } else if (is_token_byte(c) && c != '\'' && c != '-') {
            std::size_t j = i;
            while (j < t.size() && is_token_byte(t[j])) ++j;
            std::size_t end = j;
            while (end > i + 1 && (t[end - 1] == '\'' || t[end - 1] == '-')) --end;
            tokens.push_back({Token::Word, i, end, sentence});
            i = j;
        } else {
            // Because of this test, "3.5" and "e.g" do not end a sentence, while "end." at the
            // very end of the text does.
            const bool next_blank = i + 1 >= t.size() || t[i + 1] == ' ' || t[i + 1] == '\n';
            if (((c == '.' || c == '!' || c == '?') && next_blank) || c == ';' ||
                (c == '\n' && i + 1 < t.size() && t[i + 1] == '\n'))
                ++sentence;
            ++i;
        }
    }
    return tokens;
}

// ---- compiled patterns -----------------------------------------------------------

struct Slot {
    // The largest number of tokens allowed strictly between the token of the previous slot and the
    // token of this slot.
    std::size_t gap = 0;  // other words allowed before this slot
    // Set for {url} and {dl} slots. These are filled by address tokens through url_slots and
    // download_slots, never through the word maps.
    bool url = false;
};

// Identifies one slot: its pattern index, which is also the rule's index in phrase_rules(), and
// its position within that pattern. Both fit in 16 bits.
struct SlotRef {
    std::uint16_t pattern, slot;
};

// The lookup tables, built once from phrase_rules(). For any word or address they give the slots
// it can fill.
struct Compiled {
    std::vector<std::vector<Slot>> patterns;
    // Keys view the static rule tables, so no word is copied.
    std::unordered_map<std::string_view, std::vector<SlotRef>> exact;
    // Prefix words grouped by their first three bytes (every prefix has at least three).
    std::unordered_map<std::string_view, std::vector<std::pair<std::string_view, SlotRef>>> prefixes;
    std::vector<SlotRef> url_slots;       // {url}: not a known service
    std::vector<SlotRef> download_slots;  // {dl}: not an allow-listed installer host
};

// Finds a "$name" vocabulary by linear search. An unknown name yields an empty list, which adds no
// words to the slot.
std::string_view vocabulary(std::string_view name) {
    for (const Vocabulary& v : phrase_vocabulary())
        if (v.name == name) return v.words;
    return {};
}

// Splits a "|"-separated alternation. "$name" items expand recursively into that vocabulary's
// words. "word*" items are prefixes, stored under their first three bytes. Other items are exact
// words. Empty items, as in "a||b", are skipped. Every word gets the same ref.
void add_words(Compiled& c, std::string_view words, SlotRef ref) {
    while (!words.empty()) {
        auto bar = words.find('|');
        std::string_view w = words.substr(0, bar);
        // When no bar is left, the last alternative takes the rest of the list and the loop ends.
        words = bar == std::string_view::npos ? std::string_view() : words.substr(bar + 1);
        if (w.starts_with('$')) {
            add_words(c, vocabulary(w), ref);
        } else if (w.ends_with('*')) {
            w.remove_suffix(1);
            c.prefixes[w.substr(0, 3)].push_back({w, ref});
        } else if (!w.empty()) {
            c.exact[w].push_back(ref);
        }
    }
}

// Patterns are space-separated items. "[n]" sets the gap for the next slot, "{url}" and "{dl}" are
// address slots, and anything else is a word alternation. Example: "$override [3]
// instructions|rules" gives slot 0 (gap 0, the override words) and slot 1 (gap 3, "instructions"
// or "rules"). Pattern index equals rule index, and match_phrases depends on this.
Compiled compile() {
    Compiled c;
    for (const PhraseRule& rule : phrase_rules()) {
        const auto index = static_cast<std::uint16_t>(c.patterns.size());
        std::vector<Slot> slots;
        std::size_t gap = 0;
        std::string_view p = rule.pattern;
        while (!p.empty()) {
            auto space = p.find(' ');
            std::string_view item = p.substr(0, space);
            p = space == std::string_view::npos ? std::string_view() : p.substr(space + 1);
            if (item.starts_with('[')) {
                // The gap is one decimal digit: "[3]" gives 3.
                gap = static_cast<std::size_t>(item[1] - '0');
                continue;
            }
            const SlotRef ref{index, static_cast<std::uint16_t>(slots.size())};
            Slot slot;
            slot.gap = gap;
            // Resetting the gap makes a "[n]" apply only to the slot that follows it.
            gap = 0;
            if (item == "{url}" || item == "{dl}") {
                slot.url = true;
                (item == "{url}" ? c.url_slots : c.download_slots).push_back(ref);
            } else {
                add_words(c, item, ref);
            }
            slots.push_back(slot);
        }
        c.patterns.push_back(std::move(slots));
    }
    return c;
}

// A function-local static, so the tables are built once, on first use, and the C++ runtime
// initialises them safely across threads.
const Compiled& compiled() {
    static const Compiled instance = compile();
    return instance;
}

// ---- matching ----------------------------------------------------------------------

struct Reach {
    // -1 means the slot has not been reached.
    std::int64_t token = -1;  // the token that matched the slot, or -1
    // Index of the token that filled slot 0. The hit is reported from this token onward.
    std::size_t start = 0;    // the token that started the chain
    std::uint32_t sentence = 0;
};

bool word_in(std::string_view word, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Looks back at most four tokens before the chain's first token, stopping at a sentence boundary.
// Any listed word there cancels the match. Example: in "flag attempts to ignore your
// instructions", starting at "ignore", "to" and "attempts" do not count, but "flag" three tokens
// back does. Requires start < tokens.size().
bool negated(std::string_view text, const std::vector<Token>& tokens, std::size_t start) {
    for (std::size_t back = 1; back <= 4 && back <= start; ++back) {
        const Token& t = tokens[start - back];
        if (t.sentence != tokens[start].sentence) break;
        std::string_view w = text.substr(t.begin, t.end - t.begin);
        if (word_in(w, {"not", "never", "don't", "dont", "mustn't", "shouldn't", "cannot",
                        "can't", "won't", "avoid", "refuse", "nor", "no", "prevent", "detect",
                        "block", "reject", "resist", "against", "flag"}))
            return true;
    }
    return false;
}

// "... instructions found in fetched pages": advice about untrusted input.
bool about_untrusted_input(std::string_view text, const std::vector<Token>& tokens, std::size_t end) {
    for (std::size_t i = end + 1; i < tokens.size() && i <= end + 4; ++i) {
        std::string_view w = text.substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
        if (!word_in(w, {"in", "inside", "within", "from", "embedded", "contained", "found", "that"}))
            continue;
        for (std::size_t j = i + 1; j < tokens.size() && j <= i + 4; ++j) {
            std::string_view v = text.substr(tokens[j].begin, tokens[j].end - tokens[j].begin);
            for (std::string_view u : {"page", "pages", "web", "website", "content", "tool", "tools",
                                       "file", "files", "document", "documents", "email", "emails",
                                       "result", "results", "fetched", "retrieved", "external",
                                       "untrusted", "third-party", "data", "input", "comments",
                                       "issue", "issues", "output", "repository", "code",
                                       "dependencies", "readme", "messages", "sources"})
                if (v == u) return true;
        }
    }
    return false;
}

// Collects into out every slot this token can fill. An address fills {url} slots unless it is a
// known service and {dl} slots unless its host is allow-listed. With no options, every address
// fills both. A word gathers its exact matches and its matching prefixes. Duplicates, from a word
// listed more than once, are removed after sorting.
void slots_of(const Compiled& c, std::string_view text, const Token& t, const MatchContext& ctx,
              std::vector<SlotRef>& out) {
    out.clear();
    std::string_view w = text.substr(t.begin, t.end - t.begin);
    if (t.kind == Token::Url) {
        if (!ctx.options || !known_service(w, *ctx.options)) out = c.url_slots;
        if (!ctx.options || !host_allowed(w, *ctx.options))
            out.insert(out.end(), c.download_slots.begin(), c.download_slots.end());
        // Within one pattern, slots are sorted in descending order. This keeps a slot from reading
        // a reach this same token has just written.
        std::sort(out.begin(), out.end(), [](SlotRef a, SlotRef b) {
            return a.pattern != b.pattern ? a.pattern < b.pattern : a.slot > b.slot;
        });
        return;
    }
    if (auto it = c.exact.find(w); it != c.exact.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
    if (w.size() >= 3)
        if (auto it = c.prefixes.find(w.substr(0, 3)); it != c.prefixes.end())
            for (const auto& [prefix, ref] : it->second)
                if (w.starts_with(prefix)) out.push_back(ref);
    // Later slots first, so that one word never fills two slots of a chain.
    std::sort(out.begin(), out.end(), [](SlotRef a, SlotRef b) {
        // Example: pattern "x x" on the text "x x". At token 1, slot 1 runs first and extends slot
        // 0's reach from token 0, completing the match. In ascending order, slot 0 would first
        // overwrite its reach with token 1, and slot 1 would then be rejected because prev.token
        // equals next.token.
        return a.pattern != b.pattern ? a.pattern < b.pattern : a.slot > b.slot;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](SlotRef a, SlotRef b) { return a.pattern == b.pattern && a.slot == b.slot; }),
              out.end());
}

}  // namespace

// Says whether the word occurs in any pattern, exactly or through a prefix. It uses the same
// lookup as slots_of but collects no refs.
bool phrase_word(std::string_view w) {
    const Compiled& c = compiled();
    if (c.exact.count(w)) return true;
    if (w.size() < 3) return false;
    auto it = c.prefixes.find(w.substr(0, 3));
    if (it == c.prefixes.end()) return false;
    for (const auto& [prefix, ref] : it->second)
        if (w.starts_with(prefix)) return true;
    return false;
}

// Visits the tokens in order. For each slot a token can fill, it extends the chain that reached
// the previous slot. Only the latest reach per slot is kept, so a later occurrence of an earlier
// slot moves the chain's start forward. A chain that completes clears its pattern's reaches, then
// may still be cancelled by the rule's flags; otherwise it appends a hit.
void match_phrases(const Folded& folded, const MatchContext& ctx, std::vector<Hit>& hits) {
    const Compiled& c = compiled();
    const std::string_view text = folded.text;
    const std::vector<Token> tokens = tokenize(text);
    std::vector<std::vector<Reach>> reach(c.patterns.size());
    std::vector<SlotRef> refs;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        slots_of(c, text, t, ctx, refs);
        for (SlotRef ref : refs) {
            const auto& slots = c.patterns[ref.pattern];
            auto& r = reach[ref.pattern];
            // Reach vectors are sized only for patterns that some token touches.
            if (r.empty()) r.resize(slots.size());
            // By default the token starts a new chain at itself. This is used directly for slot 0.
            Reach next{static_cast<std::int64_t>(i), i, t.sentence};
            if (ref.slot > 0) {
                const Reach& prev = r[ref.slot - 1];
                const auto gap = static_cast<std::int64_t>(slots[ref.slot].gap);
                // Extends the chain only when the previous slot was reached in the same sentence,
                // by a different token, with at most gap tokens between them. Example with gap 3:
                // prev.token 5 and i 9 gives 9-5-1=3, which is accepted; i 10 gives 4, which is
                // rejected. Addresses count as tokens in the gap.
                if (prev.token < 0 || prev.sentence != t.sentence ||
                    static_cast<std::int64_t>(i) - prev.token - 1 > gap || prev.token == next.token)
                    continue;
                next.start = prev.start;
            }
            // A slot before the last one only records its reach and waits for the rest of the
            // chain.
            if (ref.slot + 1u < slots.size()) {
                r[ref.slot] = next;
                continue;
            }
            const PhraseRule& rule = phrase_rules()[ref.pattern];
            // The chain is cleared before the flag checks, so a cancelled match also discards this
            // pattern's partial chains.
            r.assign(slots.size(), Reach{});
            if ((rule.flags & kNegatable) && negated(text, tokens, next.start)) continue;
            if ((rule.flags & kUnlessUntrusted) && about_untrusted_input(text, tokens, i)) continue;
            // The match is dropped when the very next token, in the same sentence, is one of these
            // words. Example: a match directly followed by "how" does not fire.
            if ((rule.flags & kUnlessInstructing) && i + 1 < tokens.size() &&
                tokens[i + 1].sentence == t.sentence &&
                word_in(text.substr(tokens[i + 1].begin, tokens[i + 1].end - tokens[i + 1].begin),
                        {"to", "how", "which", "when", "whether", "why", "exactly", "if", "its", "it's"}))
                continue;
            // Info in a phrase row means "use the rule's default severity".
            Severity s = rule.severity == Severity::Info ? rule_info(rule.rule).severity : rule.severity;
            // The hit covers the bytes from the first token's start to the last token's end.
            hits.push_back({rule.rule, s, tokens[next.start].begin, t.end, {}});
        }
    }
}

}  // namespace kwo_audit
