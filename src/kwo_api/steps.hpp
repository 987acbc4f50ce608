#pragma once
// Steps the facade's operations share: failing with an error kind, and running an
// operation on the document or the skill block of KWO source.
#include <string>
#include <string_view>
#include <utility>

#include "api.hpp"

namespace kwo_api {

template <class T>
Result<T> fail(ErrorKind kind, std::string message) {
    return Result<T>::err(Error{kind, std::move(message)});
}

// Parses the source and hands the document to `then`, which returns a Result.
template <class F>
auto with_document(std::string_view source, F then)
    -> decltype(then(std::declval<kwo_core::Document&>())) {
    using R = decltype(then(std::declval<kwo_core::Document&>()));
    auto doc = parse_document(source);
    if (!doc.is_ok()) return R::err(std::move(doc.error()));
    return then(doc.value());
}

// As with_document, with the first top-level @skill block.
template <class F>
auto with_skill(std::string_view source, F then)
    -> decltype(then(std::declval<const kwo_core::Block&>())) {
    using R = decltype(then(std::declval<const kwo_core::Block&>()));
    return with_document(source, [&](kwo_core::Document& doc) -> R {
        auto skill = find_skill(doc);
        if (!skill.is_ok()) return R::err(std::move(skill.error()));
        return then(*skill.value());
    });
}

}  // namespace kwo_api
