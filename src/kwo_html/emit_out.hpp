#pragma once
// Where the HTML renderer writes: a byte buffer that its owner grows (a string, or the
// memory of the text being returned) or drains between blocks. Appends are inline and
// check the room once; only growth calls out.
#include <cstddef>
#include <string>
#include <string_view>

#include "../kwo_core/json_out.hpp"

namespace kwo_html {

class HtmlOut {
public:
    HtmlOut(const HtmlOut&) = delete;
    HtmlOut& operator=(const HtmlOut&) = delete;

    void put(char c) {
        if (at_ == end_) [[unlikely]] make_room(1);
        *at_++ = c;
    }
    void put(const char* p, std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n) [[unlikely]] make_room(n);
        kwo_core::json_detail::copy_bytes(at_, p, n);
        at_ += n;
    }
    HtmlOut& operator+=(std::string_view s) {
        put(s.data(), s.size());
        return *this;
    }
    HtmlOut& operator+=(char c) {
        put(c);
        return *this;
    }
    // Room for `n` bytes at the end: the caller writes at most n bytes from the pointer
    // returned, then calls commit() with the end of what it wrote.
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n) [[unlikely]] make_room(n);
        return at_;
    }
    void commit(char* to) { at_ = to; }
    // Bytes written since the buffer began (or was last drained).
    std::size_t size() const { return static_cast<std::size_t>(at_ - base_); }
    std::string_view text() const { return {base_, size()}; }

protected:
    HtmlOut() = default;
    ~HtmlOut() = default;
    // Makes room for `more` bytes past at_, keeping [base_, at_): sets all three.
    virtual void grow(std::size_t more) = 0;

    char* base_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;

private:
    [[gnu::noinline]] void make_room(std::size_t more) { grow(more); }
};

// Into a std::string, taken whole at the end or drained as it goes.
class StringOut final : public HtmlOut {
public:
    explicit StringOut(std::size_t reserve);
    ~StringOut() = default;
    std::string take() &&;
    void clear() { at_ = base_; }

private:
    void grow(std::size_t more) override;

    std::string buffer_;
};

}  // namespace kwo_html
