#pragma once
// Whether 32 bytes name a point of the Ed25519 curve. The signing library accepts
// any 32 bytes as a public key and only fails later, so verification asks here first.
#include <cstdint>

namespace kwo_skill {

// y is the low 255 bits taken mod p; the point exists when (y^2 - 1) / (d y^2 + 1)
// is a square mod p. The sign bit of x never makes an encoding invalid here.
bool edwards_point_decompresses(const std::uint8_t encoding[32]);

}  // namespace kwo_skill
