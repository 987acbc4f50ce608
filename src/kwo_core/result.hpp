/*
 * Holds either a T or an E in a variant, built only through ok and err. value and error use
 * std::get, which throws std::bad_variant_access when the other alternative is held.
 */
#pragma once
#include <utility>
#include <variant>

namespace kwo_core {

// A value or an error: the way library operations report failure.
template <class T, class E>
class Result {
public:
    static Result ok(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result err(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool is_ok() const { return state_.index() == 0; }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    E& error() { return std::get<1>(state_); }
    const E& error() const { return std::get<1>(state_); }

private:
    // The index tag selects the alternative even when T and E are the same type.
    template <std::size_t I, class V>
    Result(std::in_place_index_t<I> tag, V&& v) : state_(tag, std::forward<V>(v)) {}
    std::variant<T, E> state_;
};

}  // namespace kwo_core
