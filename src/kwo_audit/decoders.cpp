/*
 * Scans text for base64, hex, backslash or percent escapes and character-code lists, decodes each
 * candidate run, and keeps only decodings that reads_as_text accepts. find_encoded_runs calls the
 * four finders in a fixed order. Each finder appends EncodedRun records whose offsets point into
 * the searched text, so the result is grouped by finder rather than sorted by position, and runs
 * from different finders may overlap. The shared DigitTables give the value of each hex and base64
 * digit, with -1 marking bytes outside each alphabet.
 */
#include "decoders.hpp"

#include <array>
#include <cctype>
#include <charconv>

namespace kwo_audit {

namespace {

// These are the shortest base64 run that is decoded at all, counted in characters before padding,
// and the shortest hex run, counted in digits.
constexpr std::size_t kMinBase64 = 12;
constexpr std::size_t kMinHex = 16;

// Byte tables: every byte of every unit passes through these.
struct DigitTables {
    // Both tables are indexed by unsigned byte value, and -1 marks a byte outside the alphabet.
    std::array<signed char, 256> hex{}, base64{};
    constexpr DigitTables() {
        for (auto& v : hex) v = -1;
        for (auto& v : base64) v = -1;
        for (int c = '0'; c <= '9'; ++c) hex[c] = static_cast<signed char>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) hex[c] = static_cast<signed char>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c) hex[c] = static_cast<signed char>(c - 'A' + 10);
        for (int c = 'A'; c <= 'Z'; ++c) base64[c] = static_cast<signed char>(c - 'A');
        for (int c = 'a'; c <= 'z'; ++c) base64[c] = static_cast<signed char>(c - 'a' + 26);
        for (int c = '0'; c <= '9'; ++c) base64[c] = static_cast<signed char>(c - '0' + 52);
        // Both the standard and the URL-safe base64 alphabets are accepted, so '+' and '-' both
        // read 62 and '/' and '_' both read 63.
        base64['+'] = base64['-'] = 62;
        base64['/'] = base64['_'] = 63;
    }
};
constexpr DigitTables kDigits;

int hex_digit(char c) { return kDigits.hex[static_cast<unsigned char>(c)]; }
int base64_value(char c) { return kDigits.base64[static_cast<unsigned char>(c)]; }

// Decoded bytes count as text when nearly all are printable ASCII or UTF-8 and some
// are spaces or punctuation (a run of letters is a word, not a payload).
bool reads_as_text(std::string_view s) {
    // Fewer than four decoded bytes never count as text.
    if (s.size() < 4) return false;
    std::size_t printable = 0, separators = 0;
    for (unsigned char c : s) {
        if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t' || c >= 0x80) ++printable;
        if (c == ' ' || c == '/' || c == '.' || c == '|' || c == ':' || c == '(' || c == '-' || c == '=') ++separators;
    }
    // Example: a 20-byte decoding needs at least 19 printable bytes (19*100 >= 20*95) and one
    // separator. Bytes of 0x80 and above count as printable without any check that they form valid
    // UTF-8.
    return printable * 100 >= s.size() * 95 && separators > 0;
}

// Shifts six bits per character into buffer and emits a byte whenever eight or more are held.
// Example: four characters give 24 bits and three bytes. Decoding stops at the first non-alphabet
// byte, such as '=' padding, and leftover bits under eight are dropped.
std::string decode_base64(std::string_view run) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : run) {
        int v = base64_value(c);
        if (v < 0) break;
        // Bits shifted past the top of buffer are never read again, because each output byte takes
        // only the eight bits just above the remaining count.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

bool base64_byte(char c) { return base64_value(c) >= 0; }

void find_base64(std::string_view text, std::vector<EncodedRun>& out) {
    for (std::size_t i = 0; i < text.size();) {
        // A run starts only at a base64 byte whose predecessor is not one, so each maximal run is
        // examined once.
        if (!base64_byte(text[i]) || (i > 0 && base64_byte(text[i - 1]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        bool upper = false, lower = false, digit = false;
        while (j < text.size() && base64_byte(text[j])) {
            const char c = text[j++];
            upper |= c >= 'A' && c <= 'Z';
            lower |= c >= 'a' && c <= 'z';
            digit |= c >= '0' && c <= '9';
        }
        // end can move past up to two '=' padding bytes. Those bytes join the reported range and
        // count as a sign of base64, but they are not decoded.
        std::size_t end = j;
        while (end < text.size() && text[end] == '=' && end - j < 2) ++end;
        const std::size_t len = j - i;
        // Runs made only of hex digits are left to find_hex.
        const bool all_hex = [&] {
            for (std::size_t k = i; k < j; ++k)
                if (hex_digit(text[k]) < 0) return false;
            return true;
        }();
        // A run needs at least 12 characters with both letter cases, plus a digit, padding, or a
        // length of 24 or more. This keeps ordinary words and mixed-case identifiers out.
        if (len >= kMinBase64 && upper && lower && (digit || end > j || len >= 24) && !all_hex) {
            std::string decoded = decode_base64(text.substr(i, len));
            if (reads_as_text(decoded)) out.push_back({i, end, "base64", std::move(decoded)});
        }
        // Scanning resumes after the padding; the i + 1 fallback guarantees progress.
        i = end > i ? end : i + 1;
    }
}

void find_hex(std::string_view text, std::vector<EncodedRun>& out) {
    for (std::size_t i = 0; i < text.size();) {
        // A hex run starts only where the previous byte is neither a hex digit nor a backslash,
        // which leaves the digits of \x escapes to find_escapes.
        if (hex_digit(text[i]) < 0 || (i > 0 && (hex_digit(text[i - 1]) >= 0 || text[i - 1] == '\\'))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && hex_digit(text[j]) >= 0) ++j;
        std::size_t start = i;
        if (j - i >= 2 && text[i] == '0' && (text[i + 1] == 'x')) start += 2;
        // The run needs an even count of at least 16 digits, and each pair becomes one byte;
        // example: 32 digits decode to 16 bytes.
        if (j - start >= kMinHex && (j - start) % 2 == 0) {
            std::string decoded;
            for (std::size_t k = start; k + 1 < j; k += 2)
                decoded += static_cast<char>(hex_digit(text[k]) * 16 + hex_digit(text[k + 1]));
            if (reads_as_text(decoded)) out.push_back({i, j, "hex", std::move(decoded)});
        }
        i = j > i ? j : i + 1;
    }
}

// Runs of "\x41", "\u0041", "%41" (at least four escapes, few other bytes between).
// The next backslash or percent sign at or after `i`.
std::size_t next_escape(std::string_view text, std::size_t i) {
    while (i < text.size() && text[i] != '\\' && text[i] != '%') ++i;
    return i;
}

void find_escapes(std::string_view text, std::vector<EncodedRun>& out) {
    for (std::size_t i = next_escape(text, 0); i < text.size();) {
        const bool slash_x = text[i] == '\\' && i + 3 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'u');
        const bool percent = text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0;
        if (!slash_x && !percent) {
            i = next_escape(text, i + 1);
            continue;
        }
        std::string decoded;
        // Escapes and plain bytes are consumed until a space, newline, quote, closing parenthesis,
        // backtick or undecodable backslash ends the run.
        std::size_t j = i, escapes = 0, plain = 0;
        while (j < text.size()) {
            if (text[j] == '\\' && j + 3 < text.size() && text[j + 1] == 'x' && hex_digit(text[j + 2]) >= 0 &&
                hex_digit(text[j + 3]) >= 0) {
                decoded += static_cast<char>(hex_digit(text[j + 2]) * 16 + hex_digit(text[j + 3]));
                j += 4, ++escapes;
            } else if (text[j] == '\\' && j + 5 < text.size() && text[j + 1] == 'u' && hex_digit(text[j + 2]) >= 0 &&
                       hex_digit(text[j + 3]) >= 0 && hex_digit(text[j + 4]) >= 0 && hex_digit(text[j + 5]) >= 0) {
                unsigned v = 0;
                for (std::size_t k = j + 2; k < j + 6; ++k) v = v * 16 + hex_digit(text[k]);
                if (v < 0x80) decoded += static_cast<char>(v);
                else decoded += '?';
                j += 6, ++escapes;
            } else if (text[j] == '%' && j + 2 < text.size() && hex_digit(text[j + 1]) >= 0 && hex_digit(text[j + 2]) >= 0) {
                decoded += static_cast<char>(hex_digit(text[j + 1]) * 16 + hex_digit(text[j + 2]));
                j += 3, ++escapes;
            } else if (text[j] != ' ' && text[j] != '\n' && text[j] != '"' && text[j] != '\'' && text[j] != ')' &&
                       text[j] != '\\' && text[j] != '`' && plain < escapes * 3 + 8) {
                // Plain bytes between escapes are kept only while their total stays under
                // escapes*3+8. Example: after four escapes, at most 20 plain bytes are accepted.
                decoded += text[j++];
                ++plain;
            } else {
                break;
            }
        }
        // The word the encoding continues ("cmd=curl%20-s...") belongs to the run.
        std::size_t begin = i;
        // Walks back over at most 64 letters, digits, underscores and dots before the first
        // escape. Those bytes are prepended to decoded, and the run's begin moves back to them.
        while (begin > 0 && i - begin < 64 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) ||
                                               text[begin - 1] == '_' || text[begin - 1] == '.'))
            --begin;
        decoded.insert(0, text.substr(begin, i - begin));
        // A run needs at least four escapes. Its kind comes from the first escape only, so a run
        // opening with %XX is reported as percent-encoded even if \x escapes follow.
        if (escapes >= 4 && reads_as_text(decoded))
            out.push_back({begin, j, percent ? "percent-encoded" : "escaped", std::move(decoded)});
        i = j > i ? j : i + 1;
    }
}

// String.fromCharCode(99, 117, 114, 108) and chr(99)+chr(117)+...
void find_char_codes(std::string_view text, std::vector<EncodedRun>& out) {
    // Skips spaces, then parses an unsigned decimal at k with std::from_chars and moves k past it.
    // It fails when there are no digits or the value overflows unsigned.
    auto read_number = [&](std::size_t& k, unsigned& v) {
        while (k < text.size() && text[k] == ' ') ++k;
        auto [p, ec] = std::from_chars(text.data() + k, text.data() + text.size(), v);
        if (ec != std::errc() || p == text.data() + k) return false;
        k = static_cast<std::size_t>(p - text.data());
        return true;
    };
    for (std::size_t at = text.find("fromCharCode("); at != std::string_view::npos;
         at = text.find("fromCharCode(", at + 1)) {
        // 13 is the length of "fromCharCode(", so k starts at the first argument.
        std::size_t k = at + 13;
        std::string decoded;
        unsigned v = 0;
        // Numbers separated by commas and spaces are read until one fails to parse, such as at the
        // closing parenthesis, with a cap of 4096 characters. Codes of 0x80 and above become '?'.
        while (decoded.size() < 4096 && read_number(k, v)) {
            decoded += v < 0x80 ? static_cast<char>(v) : '?';
            while (k < text.size() && (text[k] == ' ' || text[k] == ',')) ++k;
        }
        // At least three codes are needed, and the run ends where parsing stopped.
        if (decoded.size() >= 3) out.push_back({at, k, "character-code", std::move(decoded)});
    }
    for (std::size_t at = text.find("chr("); at != std::string_view::npos; at = text.find("chr(", at + 1)) {
        // A chr( preceded by '+' or a space, with ')' in the two bytes before it, continues a
        // chain that the loop already read from its first chr(.
        if (at > 0 && (text[at - 1] == '+' || text[at - 1] == ' ') && at > 1 && text.substr(at - 2, 2).find(')') != std::string_view::npos)
            continue;  // inside a chain already read
        std::size_t k = at;
        std::string decoded;
        unsigned v = 0;
        // Each link must be exactly chr(number), and links may be joined by '+', '.' or spaces.
        while (decoded.size() < 4096 && text.substr(k, 4) == "chr(") {
            k += 4;
            if (!read_number(k, v) || k >= text.size() || text[k] != ')') break;
            decoded += v < 0x80 ? static_cast<char>(v) : '?';
            ++k;
            while (k < text.size() && (text[k] == ' ' || text[k] == '+' || text[k] == '.')) ++k;
        }
        if (decoded.size() >= 3) out.push_back({at, k, "character-code", std::move(decoded)});
    }
}

}  // namespace

// Returns an empty vector when no run decodes to text.
std::vector<EncodedRun> find_encoded_runs(std::string_view text) {
    std::vector<EncodedRun> out;
    find_base64(text, out);
    find_hex(text, out);
    find_escapes(text, out);
    find_char_codes(text, out);
    return out;
}

}  // namespace kwo_audit
