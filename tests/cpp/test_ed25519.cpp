// C++ tests of Ed25519 verification: the fast path and libcrypto give the same verdict on
// every key and signature, small-order points and non-canonical encodings included.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check.hpp"
#include "kwo_skill/ed25519.hpp"
#include "kwo_skill/edwards.hpp"

namespace {

using namespace kwo_skill;
using kwo_test::check;

using Bytes32 = std::array<std::uint8_t, 32>;

Bytes32 encoding(std::uint8_t first, std::uint8_t middle, std::uint8_t last) {
    Bytes32 out;
    out.fill(middle);
    out[0] = first;
    out[31] = last;
    return out;
}

// Keys libsodium refuses and libcrypto takes: points of small order (the neutral point,
// the point of order 2, one of order 4), a neutral point with the sign bit set, and a
// non-canonical y (p + 1).
std::vector<Bytes32> edge_keys() {
    return {encoding(1, 0, 0), encoding(1, 0, 0x80), encoding(0xec, 0xff, 0x7f),
            encoding(0, 0, 0), encoding(0xee, 0xff, 0x7f)};
}

SignatureBytes signature_of(const Bytes32& r, const Bytes32& s) {
    SignatureBytes out;
    std::memcpy(out.data(), r.data(), 32);
    std::memcpy(out.data() + 32, s.data(), 32);
    return out;
}

// Every key against every signature and message: both checks agree, and both verdicts occur.
void check_same_verdicts(const std::vector<Bytes32>& keys, const std::vector<SignatureBytes>& signatures,
                         const std::vector<std::string>& messages, int& valid, int& invalid) {
    for (const Bytes32& key : keys)
        for (const SignatureBytes& signature : signatures)
            for (const std::string& message : messages) {
                bool fast = signature_verifies(key.data(), signature.data(), message);
                bool reference = libcrypto_verifies(key.data(), signature.data(), message);
                check(fast == reference, "Ed25519: the same verdict as libcrypto");
                (fast ? valid : invalid) += 1;
            }
}

// The points of order 8: their y solves y^2 = (sqrt(1 + d) - 1) / d mod p, and -y does too;
// each with the sign bit clear and set. libcrypto confirms the order below.
std::vector<Bytes32> order_eight_points() {
    static constexpr Bytes32 kY = {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4,
                                   0x89, 0xf2, 0xef, 0x98, 0xf0, 0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6,
                                   0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05};
    static constexpr Bytes32 kMinusY = {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b,
                                        0x76, 0x0d, 0x10, 0x67, 0x0f, 0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39,
                                        0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a};
    std::vector<Bytes32> points;
    for (Bytes32 y : {kY, kMinusY}) {
        points.push_back(y);
        y[31] |= 0x80;
        points.push_back(y);
    }
    return points;
}

// A key of order 8 with R the neutral point and S zero verifies exactly when 8 divides the
// hash: libcrypto takes some messages and not others, so the key is of small order.
void test_order_eight_points_are_small() {
    SignatureBytes neutral = signature_of(encoding(1, 0, 0), encoding(0, 0, 0));
    for (const Bytes32& key : order_eight_points()) {
        check(edwards_y_of_small_order(key.data()), "order 8: a small-order y");
        int valid = 0;
        for (int i = 0; i < 64; ++i)
            valid += libcrypto_verifies(key.data(), neutral.data(), "message " + std::to_string(i));
        check(valid > 0 && valid < 64, "order 8: libcrypto takes about one message in eight");
    }
    for (std::uint8_t n = 0; n < 4; ++n) {
        Seed seed{};
        seed[0] = n;
        check(!edwards_y_of_small_order(derive_public_key(seed.data()).data()), "a real key: no small-order y");
    }
}

void test_verdicts_match_libcrypto() {
    std::vector<std::string> messages = {"", "kwo-skill-v1:0123", std::string(300, 'x')};
    std::vector<Bytes32> keys = edge_keys();
    std::vector<SignatureBytes> signatures = {signature_of(encoding(1, 0, 0), encoding(0, 0, 0)),
                                              signature_of(encoding(0xec, 0xff, 0x7f), encoding(0, 0, 0))};
    for (const Bytes32& point : order_eight_points()) {
        keys.push_back(point);
        signatures.push_back(signature_of(point, encoding(0, 0, 0)));
    }
    for (int i = 0; i < 16; ++i)  // messages whose hash some small-order keys divide
        messages.push_back("message " + std::to_string(i));
    for (std::uint8_t n = 0; n < 6; ++n) {
        Seed seed;
        for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(n * 37 + i * 11);
        PublicKeyBytes key = derive_public_key(seed.data());
        keys.push_back(key);
        for (const std::string& message : messages) {
            SignatureBytes signature = sign_bytes(seed.data(), message);
            check(libcrypto_verifies(key.data(), signature.data(), message), "Ed25519: libcrypto takes our signature");
            signatures.push_back(signature);
            for (std::size_t at : {0, 31, 32, 40}) {  // R, R's sign bit, S
                SignatureBytes changed = signature;
                changed[at] ^= at == 31 ? 0x80 : 1;
                signatures.push_back(changed);
            }
        }
    }
    int valid = 0, invalid = 0;
    check_same_verdicts(keys, signatures, messages, valid, invalid);
    check(valid >= 18 + 6, "Ed25519: own signatures and neutral-point signatures verify");
    check(invalid > 0, "Ed25519: changed signatures fail");
}

}  // namespace

void run_ed25519_tests() {
    test_order_eight_points_are_small();
    test_verdicts_match_libcrypto();
}
