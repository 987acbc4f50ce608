#pragma once
// The depth bound applied before tree construction. The tree builder checks its stack of
// open elements on most tags, so a page nested a hundred thousand deep costs time with
// the square of its size. A linear pass over the tags follows the stack as the builder
// will see it. A start tag that would open an element past the bound gets an end tag
// for the current element in front of it, so that it opens beside that element instead
// of inside it (the flattening browsers apply); formatting elements past their own bound
// are left out. A page that never gets that deep is passed on unchanged, byte for byte.
#include <cstddef>
#include <string>
#include <string_view>

#include "../kwo_core/depth_limits.hpp"

namespace kwo_html::depth {

inline constexpr std::size_t kMaxOpenElements = kwo_core::limits::kHtmlOpenElements;
inline constexpr std::size_t kMaxActiveFormatting = kwo_core::limits::kHtmlActiveFormatting;

// Returns `html` itself when it stays within the bounds; otherwise fills `bounded` with the
// page so rewritten and returns that.
std::string_view bound_depth(std::string_view html, std::string& bounded);

}  // namespace kwo_html::depth
