// The HTML page written as the source is parsed: into a string (the tool), or into a
// target in its units (the module's str), each top-level block while it is in the cache.
#include "streamed.hpp"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "api.hpp"
#include "kwo_html/emitter.hpp"
#include "kwo_parser/parse.hpp"

namespace kwo_api {

namespace {

using kwo_core::GrowSink;
using kwo_core::StreamedJson;

class HtmlSink final : public kwo_parser::DocumentSink {
public:
    explicit HtmlSink(kwo_html::HtmlOut& out) : page(out) {}
    void header(const kwo_core::StringMap& metadata) override { page.head(metadata); }
    void block(const kwo_core::Block& block) override { page.block(block); }

    kwo_html::HtmlPageWriter page;
};

// The bits of every byte of [p, p + n) ORed together: bit 7 of a byte is set when one
// of them is above 0x7F.
std::uint64_t high_bits(const char* p, std::size_t n) {
    std::uint64_t all = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i wide = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) wide = _mm_or_si128(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (_mm_movemask_epi8(wide)) all = kwo_core::json_detail::kHighs;
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        all |= w;
    }
    for (; i < n; ++i) all |= static_cast<unsigned char>(p[i]);
    return all;
}

// The page's bytes written straight into a target of bytes (an ASCII str, UTF-8).
class TargetOut final : public kwo_html::HtmlOut {
public:
    explicit TargetOut(kwo_core::JsonTarget& target) : sink_(target) {}
    // The sink, brought up to what was written.
    GrowSink<char>& sink() {
        sink_.at = at_;
        return sink_;
    }

private:
    void grow(std::size_t more) override {
        sink_.at = at_;
        sink_.reserve(more);
        base_ = sink_.base;
        at_ = sink_.at;
        end_ = sink_.end;
    }

    GrowSink<char> sink_;
};

// The page written into a target as it is produced, each top-level block while it is
// in the cache. Bytes go straight into the target; characters are rendered as UTF-8
// into a small buffer, decoded into the target once it holds kPiece bytes. After a
// character too wide for the target nothing more is rendered: the caller writes the
// page again in a wider form.
template <class Unit>
class HtmlTextSink final : public kwo_parser::DocumentSink {
public:
    static constexpr bool kBytes = std::is_same_v<Unit, char>;
    static constexpr std::size_t kPiece = std::size_t{1} << 15;

    explicit HtmlTextSink(kwo_core::JsonTarget& target) : out_(make_out(target)), decoded_(target), page_(out_) {}
    void header(const kwo_core::StringMap& metadata) override {
        std::size_t from = buffer().size();
        page_.head(metadata);
        hand_on(from, kPiece);
    }
    void block(const kwo_core::Block& block) override {
        if (sink().too_wide) return;
        std::size_t from = buffer().size();
        page_.block(block);
        hand_on(from, kPiece);
    }
    StreamedJson finish() {
        if (!sink().too_wide) {
            std::size_t from = buffer().size();
            page_.end();
            hand_on(from, 1);
        }
        return kwo_core::streamed_result(sink());
    }

private:
    using Out = std::conditional_t<kBytes, TargetOut, kwo_html::StringOut>;
    static Out make_out(kwo_core::JsonTarget& target) {
        if constexpr (kBytes) return TargetOut(target);
        else return kwo_html::StringOut(2 * kPiece);
    }
    Out& buffer() { return out_; }
    GrowSink<Unit>& sink() {
        if constexpr (kBytes) return out_.sink();
        else return decoded_;
    }

    // The text written since `from`: bytes are checked (an ASCII target takes no byte
    // above 0x7F; the ASCII flag of UTF-8 needs them); characters are decoded into the
    // target once the buffer holds at least `least` bytes.
    void hand_on(std::size_t from, std::size_t least) {
        std::string_view text = buffer().text();
        if constexpr (kBytes) {
            text.remove_prefix(from);
            std::uint64_t high = high_bits(text.data(), text.size()) & kwo_core::json_detail::kHighs;
            if (!high) return;
            GrowSink<char>& bytes = sink();
            bytes.high |= high;
            if (!bytes.ascii_only) return;
            // Seen through the sink's own check, which stops it and keeps the form needed.
            std::string copy(text);
            bytes.at = bytes.base + from;
            bytes.put_text(copy.data(), copy.size());
        } else {
            if (text.size() < least) return;
            decoded_.put_text(text.data(), text.size());  // ASCII runs widened in bulk
            out_.clear();
        }
    }

    Out out_;
    struct Nothing {
        explicit Nothing(kwo_core::JsonTarget&) {}
    };
    [[no_unique_address]] std::conditional_t<kBytes, Nothing, GrowSink<Unit>> decoded_;
    kwo_html::HtmlPageWriter page_;
};

template <class Unit>
Result<StreamedJson> compile_html_in(std::string_view source, kwo_core::JsonTarget& target) {
    HtmlTextSink<Unit> sink(target);
    auto errors = kwo_parser::parse_to(source, sink);
    if (!errors.empty()) return Result<StreamedJson>::err(parse_error(errors));
    return Result<StreamedJson>::ok(sink.finish());
}

}  // namespace

Result<std::string> compile_html(std::string_view source) {
    kwo_html::StringOut out(kwo_html::HtmlPageWriter::page_reserve(source.size()));
    HtmlSink sink(out);
    auto errors = kwo_parser::parse_to(source, sink);
    if (!errors.empty()) return Result<std::string>::err(parse_error(errors));
    sink.page.end();
    return Result<std::string>::ok(std::move(out).take());
}

Result<StreamedJson> compile_html_to(std::string_view source, kwo_core::JsonTarget& target) {
    switch (target.form()) {
        case kwo_core::TextForm::Ascii:
        case kwo_core::TextForm::Utf8: break;
        case kwo_core::TextForm::Latin1: return compile_html_in<std::uint8_t>(source, target);
        case kwo_core::TextForm::Ucs2: return compile_html_in<std::uint16_t>(source, target);
        case kwo_core::TextForm::Ucs4: return compile_html_in<std::uint32_t>(source, target);
    }
    return compile_html_in<char>(source, target);
}

}  // namespace kwo_api
