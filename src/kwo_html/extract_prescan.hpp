#pragma once
// The extractor's pre-pass over the page text.
#include <string>
#include <string_view>

namespace kwo_html::extract {

// The page with the bodies of its script and style elements left out (JSON-LD
// scripts are kept whole); the tags themselves stay, so the tree is the same.
// Stops removing, and copies the rest as it is, wherever it cannot tell where
// the tree builder would end an element.
std::string without_script_bodies(std::string_view html);

}  // namespace kwo_html::extract
