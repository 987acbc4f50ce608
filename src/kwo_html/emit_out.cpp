#include "emit_out.hpp"

#include <algorithm>

namespace kwo_html {

namespace {

// The string is lengthened a piece at a time within its reserved capacity: each piece
// is zeroed by the string just before it is written, while it is in the cache.
constexpr std::size_t kPiece = std::size_t{1} << 18;

}  // namespace

StringOut::StringOut(std::size_t reserve) {
    buffer_.reserve(reserve);
    buffer_.resize(std::min(reserve, kPiece));
    base_ = at_ = buffer_.data();
    end_ = base_ + buffer_.size();
}

void StringOut::grow(std::size_t more) {
    std::size_t used = size();
    // Past the reserved capacity the string reallocates, doubling.
    buffer_.resize(std::max(used + more, buffer_.size() + kPiece));
    base_ = buffer_.data();
    at_ = base_ + used;
    end_ = base_ + buffer_.size();
}

std::string StringOut::take() && {
    buffer_.resize(size());
    base_ = at_ = end_ = nullptr;
    return std::move(buffer_);
}

}  // namespace kwo_html
