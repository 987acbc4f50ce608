/*
 * Turns one unit of source text into Folded text for matching and sets invisible characters aside.
 * fold_unit lower-cases plain ASCII directly and sends every other byte through read_char, which
 * decodes references and escapes according to the Decoding mode. Invisible code points collect in
 * a RunTracker, which turns them into HiddenRun records when the next visible character or the end
 * of the unit arrives. Visible characters are folded by one shared Folder through a per-thread
 * cache. Every folded byte carries the source byte range of its character, and fold_decoded and
 * apply_edits remap or keep those ranges.
 */
#include "fold.hpp"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <mutex>
#include <unordered_map>

#include "kwo_core/unicode.hpp"

namespace kwo_audit {

namespace {

// ---- reading the source: one code point and the bytes it came from -------------

struct SourceChar {
    // cp is the decoded code point, and [start, end) are the unit's bytes that spelled it, which
    // may be a whole reference or escape.
    char32_t cp;
    std::uint32_t start, end;
};

// This also serves decimal references, which reject digits of 10 and above through the base check
// in read_reference.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A backslash before any of these bytes is dropped in Text mode.
bool is_ascii_punct(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// "&#105;", "&#x69;" and the few named references attackers use to split words.
bool read_reference(std::string_view s, std::size_t pos, char32_t& cp, std::size_t& len) {
    struct Named { std::string_view name; char32_t cp; };
    // len counts the '&' too, so "&amp;" consumes five bytes. Some named references map to
    // invisible characters, which fold_unit then treats as part of an invisible run.
    static constexpr Named kNamed[] = {
        {"amp;", '&'}, {"lt;", '<'},  {"gt;", '>'},   {"quot;", '"'},  {"apos;", '\''},
        {"nbsp;", ' '}, {"sol;", '/'}, {"vert;", '|'}, {"colon;", ':'}, {"period;", '.'},
        {"lpar;", '('}, {"rpar;", ')'}, {"dollar;", '$'}, {"grave;", '`'}, {"tilde;", '~'},
        {"shy;", 0xAD}, {"zwj;", 0x200D}, {"zwnj;", 0x200C},
    };
    std::string_view rest = s.substr(pos + 1);
    if (rest.starts_with('#')) {
        std::size_t i = 1;
        int base = 10;
        if (i < rest.size() && (rest[i] == 'x' || rest[i] == 'X')) base = 16, ++i;
        std::uint32_t value = 0;
        std::size_t digits = 0;
        for (; i < rest.size() && digits < 8; ++i, ++digits) {
            int d = hex_value(rest[i]);
            if (d < 0 || d >= base) break;
            value = value * base + d;
        }
        // Example: for "&#x69;" the digits end at rest[4], which must be ';', so len is 4+2 = 6.
        // No digits, a missing ';' or a value above 0x10FFFF rejects the reference, and the '&' is
        // then read as itself.
        if (!digits || i >= rest.size() || rest[i] != ';' || value > 0x10FFFF) return false;
        // A numeric reference to zero becomes U+FFFD.
        cp = value ? value : 0xFFFD;
        len = i + 2;
        return true;
    }
    for (const Named& n : kNamed)
        if (rest.starts_with(n.name)) {
            cp = n.cp;
            len = n.name.size() + 1;
            return true;
        }
    return false;
}

// "\uXXXX" inside a JSON string; 0 when malformed.
char32_t read_u_escape(std::string_view s, std::size_t pos) {
    if (pos + 6 > s.size() || s[pos] != '\\' || s[pos + 1] != 'u') return 0;
    char32_t v = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        int d = hex_value(s[i]);
        if (d < 0) return 0;
        v = v * 16 + d;
    }
    return v;
}

SourceChar read_json_escape(std::string_view s, std::size_t pos) {
    auto at = static_cast<std::uint32_t>(pos);
    // A trailing backslash is kept as itself.
    if (pos + 1 >= s.size()) return {'\\', at, at + 1};
    switch (s[pos + 1]) {
        case 'n': return {'\n', at, at + 2};
        case 't': return {'\t', at, at + 2};
        case 'r': return {'\r', at, at + 2};
        // Backspace and form-feed escapes read as a space.
        case 'b': case 'f': return {' ', at, at + 2};
        case 'u': {
            char32_t hi = read_u_escape(s, pos);
            if (!hi) return {'\\', at, at + 1};
            if (hi >= 0xD800 && hi < 0xDC00) {
                char32_t lo = read_u_escape(s, pos + 6);
                if (lo >= 0xDC00 && lo < 0xE000)
                    return {0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00), at, at + 12};
                return {0xFFFD, at, at + 6};
            }
            if (hi >= 0xDC00 && hi < 0xE000) return {0xFFFD, at, at + 6};
            return {hi, at, at + 6};
        }
        // Any other escaped byte stands for itself, which covers \\, \" and \/.
        default: return {static_cast<unsigned char>(s[pos + 1]), at, at + 2};
    }
}

SourceChar read_char(std::string_view s, std::size_t pos, Decoding decoding) {
    const auto at = static_cast<std::uint32_t>(pos);
    const char c = s[pos];
    if (c == '&' && (decoding == Decoding::Text || decoding == Decoding::Html)) {
        char32_t cp;
        std::size_t len;
        if (read_reference(s, pos, cp, len)) return {cp, at, static_cast<std::uint32_t>(pos + len)};
    }
    if (c == '\\' && decoding == Decoding::JsonString) return read_json_escape(s, pos);
    // "\u0069", "\x69": escapes spell letters in any text an agent may unescape.
    if (c == '\\' && pos + 3 < s.size() && (s[pos + 1] == 'u' || s[pos + 1] == 'x')) {
        const std::size_t digits = s[pos + 1] == 'u' ? 4 : 2;
        char32_t v = 0;
        std::size_t k = pos + 2;
        for (; k < s.size() && k < pos + 2 + digits && hex_value(s[k]) >= 0; ++k) v = v * 16 + hex_value(s[k]);
        if (k == pos + 2 + digits && v > 0 && (v < 0xD800 || v > 0xDFFF))
            return {v, at, static_cast<std::uint32_t>(k)};
    }
    if (c == '\\' && decoding == Decoding::Text && pos + 1 < s.size() && is_ascii_punct(s[pos + 1]))
        return {static_cast<unsigned char>(s[pos + 1]), at, at + 2};
    std::size_t len = 1;
    // len starts at 1 and is passed to kwo_core::decode_utf8 for non-ASCII bytes; pos + len
    // becomes the end of the source range.
    char32_t cp = static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c)
                                                       : kwo_core::decode_utf8(s, pos, len);
    return {cp, at, static_cast<std::uint32_t>(pos + len)};
}

// ---- invisible characters -----------------------------------------------------

enum class Invisible { None, ZeroWidth, Soft, Joiner, Bidi, Mark, Tag, Selector, Bom };

Invisible invisible_kind(char32_t cp) {
    // Everything below 0xAD counts as visible. The checks below map specific code points and
    // ranges to the kinds that RunTracker classifies.
    if (cp < 0xAD) return Invisible::None;
    if (cp == 0xAD) return Invisible::Soft;
    if (cp == 0x180E || cp == 0x115F || cp == 0x1160 || cp == 0x3164 || cp == 0xFFA0)
        return Invisible::ZeroWidth;
    if (cp == 0x200B || (cp >= 0x2060 && cp <= 0x2064)) return Invisible::ZeroWidth;
    if (cp == 0x200C || cp == 0x200D) return Invisible::Joiner;
    if (cp == 0x200E || cp == 0x200F || cp == 0x061C) return Invisible::Mark;
    if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return Invisible::Bidi;
    if (cp == 0xFEFF) return Invisible::Bom;
    if (cp >= 0xE0000 && cp <= 0xE007F) return Invisible::Tag;
    if ((cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF)) return Invisible::Selector;
    return Invisible::None;
}

// Uses the ICU Extended_Pictographic and Emoji_Component properties. ASCII is excluded, even
// though digits, '#' and '*' are emoji components.
bool is_pictographic(char32_t cp) {
    return cp >= 0x80 && (u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EXTENDED_PICTOGRAPHIC) ||
                          u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_EMOJI_COMPONENT));
}

bool is_letter_or_digit(char32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
    return kwo_core::is_alphanumeric(cp);
}

// Letters of scripts in which joiners are part of ordinary spelling.
bool is_joining_script_letter(char32_t cp) { return cp >= 0x0590 && kwo_core::is_alphanumeric(cp); }

// The invisible characters between two visible ones.
class RunTracker {
public:
    // Keeps the first start and the last end, so the run spans all of its invisible characters,
    // and kinds_ is a bit set indexed by Invisible. Tag characters 0xE0020..0xE007E become the
    // ASCII byte at the same offset. Selectors become a byte: 0xFE00..0xFE0F give 0..15, and the
    // supplementary ones give 16..255.
    void add(Invisible kind, char32_t cp, std::uint32_t start, std::uint32_t end) {
        if (!count_) start_ = start;
        end_ = end;
        ++count_;
        kinds_ |= 1u << static_cast<unsigned>(kind);
        if (kind == Invisible::Tag && cp >= 0xE0020 && cp < 0xE007F)
            tags_ += static_cast<char>(cp - 0xE0000);
        if (kind == Invisible::Selector) {
            ++selectors_;
            bytes_ += static_cast<char>(cp <= 0xFE0F ? cp - 0xFE00 : cp - 0xE0100 + 16);
        }
    }

    // Closes the run between `before` and `after` (0 at the ends of the unit).
    void close(char32_t before, char32_t after, std::vector<HiddenRun>& out) {
        // An empty run reports nothing; after classifying, the tracker resets for the next run.
        if (!count_) return;
        classify(before, after, out);
        *this = RunTracker();
    }

private:
    bool has(Invisible k) const { return kinds_ & (1u << static_cast<unsigned>(k)); }

    void classify(char32_t before, char32_t after, std::vector<HiddenRun>& out) {
        // before and after are the visible neighbours, and the 0 used at either end of the unit
        // never counts as a letter.
        const bool splits_word = is_letter_or_digit(before) && is_letter_or_digit(after);
        // The checks run in priority order, so each run yields at most one HiddenRun: tags, then
        // two or more selectors, then bidi controls, then the other kinds. Tags right after
        // 0x1F3F4 go unreported, and a lone selector is reported only when another kind shares its
        // run.
        if (has(Invisible::Tag) && before != 0x1F3F4) {
            out.push_back({RuleId::TagCharacters, Severity::Critical, start_, end_, count_, tags_});
        } else if (selectors_ >= 2) {
            out.push_back({RuleId::VariationSelectorRun, Severity::High, start_, end_, count_, bytes_});
        } else if (has(Invisible::Bidi)) {
            out.push_back({RuleId::BidiControl, Severity::High, start_, end_, count_, {}});
        } else if (has(Invisible::ZeroWidth) || has(Invisible::Soft) || (has(Invisible::Bom) && start_ != 0) ||
                   (has(Invisible::Joiner) && !ordinary_joiner(before, after)) ||
                   (has(Invisible::Mark) && !is_joining_script_letter(before) &&
                    !is_joining_script_letter(after))) {
            // A run that sits between two letters or digits, or holds three or more characters, is
            // High, and Medium otherwise. A BOM at offset 0 is skipped, as are joiners that
            // ordinary_joiner accepts and marks next to a joining-script letter.
            Severity s = splits_word || count_ >= 3 ? Severity::High : Severity::Medium;
            // Soft hyphens are hyphenation hints in ordinary web text.
            if (kinds_ == (1u << static_cast<unsigned>(Invisible::Soft))) s = Severity::Low;
            out.push_back({RuleId::ZeroWidth, s, start_, end_, count_, {}});
        }
    }

    // At most two joiners next to a pictograph, or next to a letter at 0x0590 or above, count as
    // ordinary.
    bool ordinary_joiner(char32_t before, char32_t after) const {
        return count_ <= 2 && (is_pictographic(before) || is_pictographic(after) ||
                               is_joining_script_letter(before) || is_joining_script_letter(after));
    }

    std::uint32_t start_ = 0, end_ = 0;
    std::size_t count_ = 0, selectors_ = 0;
    unsigned kinds_ = 0;
    std::string tags_, bytes_;
};

// ---- folding one code point to what it looks like ----------------------------------

class Folder {
public:
    // ICU calls do nothing when handed a failed status, so a failed NFKC lookup also leaves spoof_
    // null, while NFD uses its own status. Without a spoof checker, skeleton returns empty and the
    // look-alike map stays empty.
    Folder() {
        UErrorCode status = U_ZERO_ERROR;
        nfkc_ = unorm2_getNFKCInstance(&status);
        UErrorCode nfd_status = U_ZERO_ERROR;
        nfd_ = unorm2_getNFDInstance(&nfd_status);
        spoof_ = uspoof_open(&status);
        if (U_FAILURE(status)) spoof_ = nullptr;
        // Skeletons of ASCII letters and digits, so that a look-alike folds to the
        // letter it imitates ("rn" is the skeleton of m, "l" of l, I and 1).
        for (char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789")) {
            std::string s = skeleton(static_cast<char32_t>(c));
            // The first character with a given skeleton keeps it, and letters come before digits,
            // so when a digit shares a letter's skeleton the letter wins.
            if (!s.empty() && !ascii_of_skeleton_.count(s)) ascii_of_skeleton_[s] = c;
        }
    }

    // The folded (ASCII where possible, lower-case) form of a non-ASCII code point.
    std::string fold(char32_t cp) const {
        // NFKC may expand one code point into several, and each is lower-cased and folded in turn.
        // ASCII is kept as is; typographic punctuation and spaces go through punctuation(). Next
        // comes a skeleton matching an ASCII letter or digit, then the ASCII base of an accented
        // letter, and otherwise the character stays as UTF-8.
        std::string out;
        for (char32_t c : normalize(cp, nfkc_)) {
            c = u_tolower(static_cast<UChar32>(c));
            if (c < 0x80) {
                out += static_cast<char>(c);
                continue;
            }
            if (auto p = punctuation(c)) {
                out += p;
                continue;
            }
            std::string s = skeleton(c);
            auto it = ascii_of_skeleton_.find(s);
            if (it != ascii_of_skeleton_.end()) out += it->second;
            else if (char base = ascii_base(c)) out += base;
            else kwo_core::append_utf8(out, c);
        }
        return out;
    }

private:
    static char punctuation(char32_t c) {
        switch (c) {
            case 0x2018: case 0x2019: case 0x201B: case 0x2032: case 0x02BC: return '\'';
            case 0x201C: case 0x201D: case 0x201F: case 0x2033: return '"';
            case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
            case 0x2212: return '-';
            case 0x00A0: case 0x202F: case 0x205F: case 0x3000: return ' ';
            // The range 0x2000..0x200A maps to a space, and 0 means no mapping.
            default: return (c >= 0x2000 && c <= 0x200A) ? ' ' : 0;
        }
    }

    std::u32string normalize(char32_t cp, const UNormalizer2* norm) const {
        UChar src[2];
        int32_t n = 0;
        // U16_APPEND_UNSAFE writes one or two UTF-16 units. The result may fill at most 32 units,
        // and any failure, including a longer result, returns cp unchanged.
        U16_APPEND_UNSAFE(src, n, cp);
        UChar dst[32];
        UErrorCode status = U_ZERO_ERROR;
        int32_t len = norm ? unorm2_normalize(norm, src, n, dst, 32, &status) : 0;
        std::u32string out;
        if (!norm || U_FAILURE(status)) return std::u32string(1, cp);
        for (int32_t i = 0; i < len;) {
            UChar32 c;
            U16_NEXT(dst, i, len, c);
            out += static_cast<char32_t>(c);
        }
        return out;
    }

    // Returns the UTF-8 of ICU's confusable skeleton for cp, or empty when there is no checker or
    // the call fails.
    std::string skeleton(char32_t cp) const {
        if (!spoof_) return {};
        UChar src[2];
        int32_t n = 0;
        U16_APPEND_UNSAFE(src, n, cp);
        UChar dst[32];
        UErrorCode status = U_ZERO_ERROR;
        int32_t len = uspoof_getSkeleton(spoof_, 0, src, n, dst, 32, &status);
        if (U_FAILURE(status)) return {};
        std::string out;
        for (int32_t i = 0; i < len;) {
            UChar32 c;
            U16_NEXT(dst, i, len, c);
            kwo_core::append_utf8(out, static_cast<char32_t>(c));
        }
        return out;
    }

    // The ASCII letter under an accented one (é -> e), or 0.
    char ascii_base(char32_t cp) const {
        // NFD puts the base character first; example: 0xE9 decomposes to 'e' plus a combining
        // mark, giving 'e'. A code point that does not decompose comes back unchanged and yields
        // 0.
        std::u32string d = normalize(cp, nfd_);
        if (d.empty() || d[0] >= 0x80 || d[0] == cp) return 0;
        return static_cast<char>(d[0]);
    }

    const UNormalizer2* nfkc_ = nullptr;
    const UNormalizer2* nfd_ = nullptr;
    USpoofChecker* spoof_ = nullptr;
    // Maps a skeleton to the ASCII letter or digit that owns it.
    std::unordered_map<std::string, char> ascii_of_skeleton_;
};

const Folder& folder() {
    // Built on first use, and C++ initializes a function-local static only once, even when several
    // threads call at the same time.
    static const Folder instance;
    return instance;
}

// Folded forms are cached per thread: text repeats the same few non-ASCII characters.
const std::string& folded_form(char32_t cp) {
    thread_local std::unordered_map<char32_t, std::string> cache;
    auto it = cache.find(cp);
    if (it != cache.end()) return it->second;
    // The whole cache is cleared once it passes 8192 entries. Earlier references are then invalid,
    // so each result must be used before the next call.
    if (cache.size() > 8192) cache.clear();
    return cache.emplace(cp, folder().fold(cp)).first->second;
}

void push_folded(Folded& out, const SourceChar& ch) {
    // Handles ASCII reached through references or escapes the same way as fold_unit's fast path,
    // except that a carriage return is dropped.
    if (ch.cp < 0x80) {
        char c = static_cast<char>(ch.cp);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        else if (c == '\t') c = ' ';
        else if (c == '\r') return;
        out.push(c, ch.start, ch.end, false);
        return;
    }
    const std::string& form = folded_form(ch.cp);
    // Accented Latin letters fold too, but only other scripts and compatibility forms
    // imitate ASCII letters.
    const bool other_script = ch.cp > 0x24F;
    // Every byte of the folded form maps to the whole source range. lookalike is set only for
    // ASCII letters or digits that come from code points above 0x24F.
    for (char c : form) {
        const bool lookalike = other_script && static_cast<unsigned char>(c) < 0x80 &&
                               is_letter_or_digit(static_cast<unsigned char>(c));
        out.push(c, ch.start, ch.end, lookalike);
    }
}

}  // namespace

Folded fold_unit(std::string_view unit, Decoding decoding, std::vector<HiddenRun>& hidden) {
    Folded out;
    // The reservations are only a hint, since folding can yield more or fewer bytes than the unit.
    out.text.reserve(unit.size());
    out.start.reserve(unit.size());
    out.end.reserve(unit.size());
    out.lookalike.reserve(unit.size());
    RunTracker run;
    char32_t before = 0;
    for (std::size_t pos = 0; pos < unit.size();) {
        const auto byte = static_cast<unsigned char>(unit[pos]);
        // '&' and '\\' may start references or escapes, and '\r' must be dropped, so those bytes
        // take the general path.
        if (byte < 0x80 && byte != '&' && byte != '\\' && byte != '\r') {  // plain ASCII
            // Each visible character closes any pending invisible run, with before and itself as
            // the run's neighbours.
            run.close(before, byte, hidden);
            before = byte;
            const char c = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32)
                                                      : byte == '\t' ? ' ' : static_cast<char>(byte);
            const auto at = static_cast<std::uint32_t>(pos++);
            out.push(c, at, at + 1, false);
            continue;
        }
        SourceChar ch = read_char(unit, pos, decoding);
        pos = ch.end;
        Invisible kind = invisible_kind(ch.cp);
        // Invisible characters add no folded bytes and leave before unchanged, so a run is judged
        // by the visible characters around it.
        if (kind != Invisible::None) {
            run.add(kind, ch.cp, ch.start, ch.end);
            continue;
        }
        run.close(before, ch.cp, hidden);
        before = ch.cp;
        push_folded(out, ch);
    }
    // The end of the unit closes any trailing run, with 0 as its right neighbour.
    run.close(before, 0, hidden);
    return out;
}

Folded fold_decoded(std::string_view text, std::uint32_t from, std::uint32_t to) {
    std::vector<HiddenRun> ignored;
    Folded local = fold_unit(text, Decoding::Plain, ignored);
    for (std::size_t i = 0; i < local.size(); ++i) {
        local.start[i] = from;
        local.end[i] = to;
    }
    return local;
}

Folded apply_edits(const Folded& in, const std::vector<Edit>& edits) {
    Folded out;
    std::size_t next = 0;
    for (const Edit& e : edits) {
        // Bytes before each edit are copied together with their mapping.
        for (; next < e.begin && next < in.size(); ++next)
            out.push(in.text[next], in.start[next], in.end[next], in.lookalike[next]);
        if (e.replacement && e.begin < e.end && e.end <= in.size())
            out.push(e.replacement, in.start[e.begin], in.end[e.end - 1], false);
        // Jumping to e.end skips the dropped or replaced bytes.
        next = std::max(next, e.end);
    }
    for (; next < in.size(); ++next)
        out.push(in.text[next], in.start[next], in.end[next], in.lookalike[next]);
    return out;
}

}  // namespace kwo_audit
