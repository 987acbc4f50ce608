#pragma once
// A target for streamed text that grows by exactly what is asked, so that every growth
// boundary is crossed, and the characters it holds once written.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "check.hpp"
#include "kwo_core/json_out.hpp"
#include "kwo_core/json_writer.hpp"

namespace kwo_test {

template <class Unit>
struct TightTarget final : kwo_core::JsonTarget {
    std::vector<Unit> units;
    explicit TightTarget(kwo_core::TextForm form) : JsonTarget(form) {}
    void* grow(std::size_t used, std::size_t more, std::size_t& capacity) override {
        check(used <= units.size(), "the written part is kept");
        units.resize(used + more);
        capacity = units.size();
        return units.data();
    }
    // The first `written.units` units as characters.
    std::vector<std::uint32_t> characters(const kwo_core::StreamedJson& written) const {
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < written.units; ++i)
            out.push_back(static_cast<std::make_unsigned_t<Unit>>(units[i]));
        return out;
    }
};

}  // namespace kwo_test
