#pragma once
// Pattern-based semantic inference, rewriting the document in place.
#include "ast.hpp"

namespace kwo_core {

struct InferConfig {
    double min_confidence = 0.5;
};

void annotate_semantics(Document& doc, const InferConfig& config);

}  // namespace kwo_core
