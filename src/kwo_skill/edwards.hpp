#pragma once
// Whether 32 bytes name a point of the Ed25519 curve. The signing library accepts
// any 32 bytes as a public key and only fails later, so verification asks here first.
// Also the tests of an encoding's y that tell whether a refusal by libsodium stands.
#include <cstdint>

namespace kwo_skill {

// y is the low 255 bits taken mod p; the point exists when (y^2 - 1) / (d y^2 + 1)
// is a square mod p. The sign bit of x never makes an encoding invalid here.
bool edwards_point_decompresses(const std::uint8_t encoding[32]);

// Whether the encoding's y (the low 255 bits) is below p.
bool edwards_y_is_canonical(const std::uint8_t encoding[32]);
// Whether y (taken mod p) is the y of a point of small order (order 1, 2, 4 or 8): 1, -1,
// 0, and the two values of the points of order 8. Whatever x and its sign bit are.
bool edwards_y_of_small_order(const std::uint8_t encoding[32]);

}  // namespace kwo_skill
