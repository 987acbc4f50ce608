#include "edwards.hpp"

#include <openssl/bn.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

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

// y (the low 255 bits, little-endian) reduced mod p.
Bn y_of(const std::uint8_t encoding[32], const BIGNUM* p, BN_CTX* ctx) {
    std::uint8_t y_bytes[32];
    std::memcpy(y_bytes, encoding, 32);
    y_bytes[31] &= 0x7f;
    Bn y = new_number();
    if (!BN_lebin2bn(y_bytes, 32, y.get())) throw std::bad_alloc();
    check(BN_nnmod(y.get(), y.get(), p, ctx));
    return y;
}

// The y of the points of small order. Order 8 points double to those of order 4 (y = 0),
// so x^2 = -y^2 there, and the curve equation gives d y^4 + 2 y^2 - 1 = 0:
// y^2 = (-1 +- sqrt(1 + d)) / d, of which one sign gives a square.
struct SmallOrderYs {
    Bn p = hex_number(kP);
    std::vector<Bn> ys;

    SmallOrderYs() {
        std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
        if (!ctx) throw std::bad_alloc();
        Bn d = hex_number(kD), one = new_number(), root = new_number(), d_inverse = new_number();
        check(BN_one(one.get()));
        Bn sum = new_number();
        check(BN_mod_add(sum.get(), one.get(), d.get(), p.get(), ctx.get()));  // 1 + d
        if (!BN_mod_sqrt(root.get(), sum.get(), p.get(), ctx.get()) ||
            !BN_mod_inverse(d_inverse.get(), d.get(), p.get(), ctx.get()))
            throw std::runtime_error("curve constant");
        for (int sign : {1, -1}) {
            Bn y2 = new_number(), y = new_number();
            if (sign > 0) {
                check(BN_mod_sub(y2.get(), root.get(), one.get(), p.get(), ctx.get()));  // root - 1
            } else {
                check(BN_mod_add(y2.get(), root.get(), one.get(), p.get(), ctx.get()));
                check(BN_mod_sub(y2.get(), p.get(), y2.get(), p.get(), ctx.get()));  // -root - 1
            }
            check(BN_mod_mul(y2.get(), y2.get(), d_inverse.get(), p.get(), ctx.get()));
            if (BN_kronecker(y2.get(), p.get(), ctx.get()) != 1) continue;
            if (!BN_mod_sqrt(y.get(), y2.get(), p.get(), ctx.get())) throw std::runtime_error("curve constant");
            Bn minus_y = new_number();
            check(BN_mod_sub(minus_y.get(), p.get(), y.get(), p.get(), ctx.get()));
            ys.push_back(std::move(y));
            ys.push_back(std::move(minus_y));
        }
        if (ys.size() != 2) throw std::runtime_error("curve constant");
        Bn zero = new_number(), minus_one = new_number();
        BN_zero(zero.get());
        check(BN_sub(minus_one.get(), p.get(), one.get()));
        ys.push_back(std::move(zero));
        ys.push_back(std::move(one));
        ys.push_back(std::move(minus_one));
    }
};

bool decompresses(const std::uint8_t encoding[32]) {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    if (!ctx) throw std::bad_alloc();
    Bn p = hex_number(kP), d = hex_number(kD);

    // y: little-endian, the top bit (the sign of x) cleared, reduced mod p.
    Bn y = y_of(encoding, p.get(), ctx.get());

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

bool edwards_y_is_canonical(const std::uint8_t encoding[32]) {
    // p = 2^255 - 19: y is at least p only when every bit above its low byte is set and
    // that byte is 0xed or more.
    if ((encoding[31] & 0x7f) != 0x7f || encoding[0] < 0xed) return true;
    for (int i = 1; i < 31; ++i)
        if (encoding[i] != 0xff) return true;
    return false;
}

bool edwards_y_of_small_order(const std::uint8_t encoding[32]) {
    static const SmallOrderYs small;  // built once, only read after
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    if (!ctx) throw std::bad_alloc();
    Bn y = y_of(encoding, small.p.get(), ctx.get());
    for (const Bn& candidate : small.ys)
        if (BN_cmp(y.get(), candidate.get()) == 0) return true;
    return false;
}

}  // namespace kwo_skill
