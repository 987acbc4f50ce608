#pragma once
// The eight inference rules, in the order that breaks ties between equal confidences.
#include "infer.hpp"

namespace kwo_core {

InferRules infer_rule_list();

}  // namespace kwo_core
