#pragma once
// The walk over inline content that lint and inference share: every inline in order.
#include "ast.hpp"
#include "cursor.hpp"

namespace kwo_core {

// Calls `visit(inline)` for every inline in document order, a container before its
// content. The walk stops early when `visit` returns false.
template <class Visit>
void walk_inlines(const Inlines& inlines, Visit&& visit) {
    for (InlineCursor cursor(inlines); cursor.next();) {
        if (cursor.entering() && !visit(*cursor.node())) return;
    }
}

}  // namespace kwo_core
