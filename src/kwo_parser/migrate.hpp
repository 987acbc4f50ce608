#pragma once
// Rewrites legacy v1 source ("@end" closings) to v2.
#include <string>
#include <string_view>

namespace kwo_parser {

std::string migrate_v1_to_v2(std::string_view source);

}  // namespace kwo_parser
