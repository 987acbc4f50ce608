/*
 * Encodes bytes as Base64 text and decodes it back, accepting only the canonical form.
 * base64_decode turns every complete quad before the last group into three bytes. It then moves
 * the same output vector into decode_last_group, which is the only place padding may appear and
 * which checks that the final symbol carries no leftover bits. Every failure after bytes have been
 * written goes through fail, which wipes the partial output.
 */
#include "base64.hpp"

#include <openssl/crypto.h>

#include <array>

namespace kwo_skill {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

// Every byte maps to kInvalid except the 64 alphabet characters, which map to their index; '='
// stays invalid, so callers test for it before the lookup.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr auto kDecodeTable = make_decode_table();

using Decoded = kwo_core::Result<std::vector<std::uint8_t>, std::string>;

// A failed decode may already hold part of a secret key: zero it before it goes.
Decoded fail(std::vector<std::uint8_t>& partial, std::string message) {
    OPENSSL_cleanse(partial.data(), partial.size());
    return Decoded::err(std::move(message));
}

std::uint8_t morsel_of(char c) { return kDecodeTable[static_cast<unsigned char>(c)]; }

std::string invalid_symbol(std::size_t offset, char byte) {
    return "Invalid symbol " + std::to_string(static_cast<unsigned char>(byte)) + ", offset " +
           std::to_string(offset) + ".";
}

// Everything before the last group of at most four symbols: complete quads that
// may hold no padding at all.
std::size_t leading_quads_length(std::size_t size) {
    // Always leaves a final group of one to four symbols, or none for empty text: 8 symbols give
    // 4, 10 give 8, 4 give 0.
    std::size_t rem = size % 4;
    if (size == 0) return 0;
    return rem == 0 ? size - 4 : size - rem;
}

// Decodes the last group, which alone may carry padding. `start` is its offset.
Decoded decode_last_group(std::string_view text, std::size_t start, std::vector<std::uint8_t> out) {
    std::uint8_t morsels[4] = {0, 0, 0, 0};
    std::size_t morsel_count = 0;
    std::size_t padding_count = 0;
    std::size_t first_padding = 0;
    char last_symbol = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        if (c == kPad) {
            // Padding may only follow at least two symbols of the group.
            if (i - start < 2) return fail(out, invalid_symbol(i, c));
            // The first '=' is remembered so that a symbol after it is reported at the padding's
            // offset.
            if (padding_count++ == 0) first_padding = i;
            continue;
        }
        // A symbol after padding: the padding was misplaced.
        if (padding_count > 0) return fail(out, invalid_symbol(first_padding, kPad));
        std::uint8_t m = morsel_of(c);
        if (m == kInvalid) return fail(out, invalid_symbol(i, c));
        last_symbol = c;
        morsels[morsel_count++] = m;
    }
    // One symbol cannot hold a byte: "AAAAQ" fails as "Invalid input length: 5". Empty text passes
    // with no bytes.
    if (!text.empty() && morsel_count < 2)
        return fail(out, "Invalid input length: " + std::to_string(start + morsel_count));
    // Padding is required: "QQ" and "QQ=" fail here, while "QQ==" passes.
    if ((padding_count + morsel_count) % 4 != 0) return fail(out, "Invalid padding");

    std::size_t byte_count = morsel_count * 6 / 8;
    std::uint32_t bits = (std::uint32_t{morsels[0]} << 26) | (std::uint32_t{morsels[1]} << 20) |
                         (std::uint32_t{morsels[2]} << 14) | (std::uint32_t{morsels[3]} << 8);
    // Mask of the bits past the last whole byte, which must be zero. With two symbols byte_count
    // is 1 and the mask is 0x00FFFFFF, so "QR==" fails because R sets bit 20, while "QQ==" passes.
    std::uint32_t unused = byte_count >= 4 ? 0 : ~std::uint32_t{0} >> (byte_count * 8);
    if ((bits & unused) != 0) {
        return fail(out, "Invalid last symbol " +
                            std::to_string(static_cast<unsigned char>(last_symbol)) +
                            ", offset " + std::to_string(start + morsel_count - 1) + ".");
    }
    for (std::size_t i = 0; i < byte_count; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (24 - 8 * i)));
    return Decoded::ok(std::move(out));
}

}  // namespace

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Exact output length of four symbols per started group of three bytes, so 4 bytes reserve 8.
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One leftover byte gives two symbols and "==", and two leftover bytes give three symbols and
    // "=".
    if (std::size_t rest = size - i; rest > 0) {
        std::uint32_t n = std::uint32_t{data[i]} << 16;
        if (rest == 2) n |= std::uint32_t{data[i + 1]} << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : kPad;
        out += kPad;
    }
    return out;
}

Decoded base64_decode(std::string_view text) {
    // A lone trailing symbol outside the alphabet (a line feed, say) is reported
    // as such before anything else is looked at.
    if (text.size() % 4 == 1) {
        // Checked first, so "QU@D\n" reports the line feed at offset 4 rather than the '@' at
        // offset 2. Nothing has been decoded yet, so there is nothing to wipe.
        char last = text.back();
        if (last != kPad && morsel_of(last) == kInvalid)
            return Decoded::err(invalid_symbol(text.size() - 1, last));
    }
    std::size_t quads_end = leading_quads_length(text.size());
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    for (std::size_t i = 0; i < quads_end; i += 4) {
        std::uint32_t n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint8_t m = morsel_of(text[i + k]);
            if (m == kInvalid) return fail(out, invalid_symbol(i + k, text[i + k]));
            n = (n << 6) | m;
        }
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n));
    }
    // The vector is moved so that the last group appends to the same buffer and, on failure, wipes
    // every byte decoded so far.
    return decode_last_group(text, quads_end, std::move(out));
}

}  // namespace kwo_skill
