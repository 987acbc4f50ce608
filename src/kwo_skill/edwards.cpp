#include "edwards.hpp"

#include <openssl/bn.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace kwo_skill {

namespace {

struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// p = 2^255 - 19 and d = -121665 / 121666 mod p, in hexadecimal.
constexpr const char* kP = "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed";
constexpr const char* kD = "52036cee2b6ffe738cc740797779e89800700a4d4141d8ab75eb4dca135978a3";

Bn hex_number(const char* hex) {
    BIGNUM* n = nullptr;
    if (BN_hex2bn(&n, hex) == 0) throw std::runtime_error("curve constant");
    return Bn(n);
}

Bn new_number() {
    BIGNUM* n = BN_new();
    if (!n) throw std::bad_alloc();
    return Bn(n);
}

void check(int ok) {
    if (ok != 1) throw std::runtime_error("big number arithmetic failed");
}

bool decompresses(const std::uint8_t encoding[32]);

// The answer for the last encoding this thread asked about: a verifier checks the
// same public key over and over.
struct LastAnswer {
    std::array<std::uint8_t, 32> encoding{};
    bool known = false;
    bool decompresses = false;
};
thread_local LastAnswer t_last_answer;

}  // namespace

bool edwards_point_decompresses(const std::uint8_t encoding[32]) {
    LastAnswer& last = t_last_answer;
    if (last.known && std::memcmp(last.encoding.data(), encoding, 32) == 0) return last.decompresses;
    bool answer = decompresses(encoding);
    std::memcpy(last.encoding.data(), encoding, 32);
    last.known = true;
    last.decompresses = answer;
    return answer;
}

namespace {

bool decompresses(const std::uint8_t encoding[32]) {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    if (!ctx) throw std::bad_alloc();
    Bn p = hex_number(kP), d = hex_number(kD);

    // y: little-endian, the top bit (the sign of x) cleared, reduced mod p.
    std::uint8_t y_bytes[32];
    for (int i = 0; i < 32; ++i) y_bytes[i] = encoding[i];
    y_bytes[31] &= 0x7f;
    Bn y = new_number();
    if (!BN_lebin2bn(y_bytes, 32, y.get())) throw std::bad_alloc();
    check(BN_nnmod(y.get(), y.get(), p.get(), ctx.get()));

    Bn y2 = new_number(), u = new_number(), v = new_number(), one = new_number();
    check(BN_one(one.get()));
    check(BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get()));
    check(BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get()));   // y^2 - 1
    check(BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get()));
    check(BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get()));    // d y^2 + 1, never 0

    // x^2 = u / v is a square exactly when u v is (v is never 0): the Jacobi symbol
    // of u v over the prime p is 0 or 1 then.
    Bn uv = new_number();
    check(BN_mod_mul(uv.get(), u.get(), v.get(), p.get(), ctx.get()));
    int symbol = BN_kronecker(uv.get(), p.get(), ctx.get());
    if (symbol == -2) throw std::runtime_error("big number arithmetic failed");
    return symbol >= 0;
}

}  // namespace

}  // namespace kwo_skill
