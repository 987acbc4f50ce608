#include "streamed.hpp"

#include <algorithm>

#include "api.hpp"
#include "kwo_html/emitter.hpp"
#include "kwo_markdown/importer.hpp"
#include "kwo_parser/parse.hpp"

namespace kwo_api {

namespace {

class HtmlSink final : public kwo_parser::DocumentSink {
public:
    explicit HtmlSink(std::size_t source_size) : page(source_size) {}
    void header(const kwo_core::StringMap& metadata) override { page.head(metadata); }
    void block(const kwo_core::Block& block) override { page.block(block); }

    kwo_html::HtmlPageWriter page;
};

}  // namespace

Result<std::string> compile_html(std::string_view source) {
    HtmlSink sink(source.size());
    auto errors = kwo_parser::parse_to(source, sink);
    if (!errors.empty()) return Result<std::string>::err(parse_error(errors));
    return Result<std::string>::ok(std::move(sink.page).finish());
}

Result<kwo_core::StreamedJson> parse_json_to(std::string_view source, kwo_core::JsonTarget& target) {
    JsonBlockSink sink(target);
    auto errors = kwo_parser::parse_to(source, sink);
    if (!errors.empty()) return Result<kwo_core::StreamedJson>::err(parse_error(errors));
    return Result<kwo_core::StreamedJson>::ok(sink.finish());
}

Result<kwo_core::StreamedJson> import_markdown_json_to(std::string_view source, kwo_core::JsonTarget& target) {
    JsonBlockSink sink(target);
    kwo_markdown::import_markdown_to(source, sink);
    return Result<kwo_core::StreamedJson>::ok(sink.finish());
}

void* StringTarget::grow(std::size_t used, std::size_t more, std::size_t& capacity) {
    std::size_t need = used + more;
    if (out_.size() < need) out_.resize(std::max(need, out_.size() + out_.size() / 2 + 4096));
    capacity = out_.size();
    return out_.data();
}

}  // namespace kwo_api
