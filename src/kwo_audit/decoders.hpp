#pragma once
// Encoded runs in text: base64, hex, percent-encoding, \x and \u escapes and
// character-code lists. Each run found is decoded; only text that reads as text is
// kept, so hashes, keys and images (binary when decoded) are left alone.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kwo_audit {

struct EncodedRun {
    std::size_t begin, end;  // bytes of the text searched
    std::string_view kind;   // "base64", "hex", "percent-encoded", "escaped", "character-code"
    std::string decoded;
};

std::vector<EncodedRun> find_encoded_runs(std::string_view text);

}  // namespace kwo_audit
