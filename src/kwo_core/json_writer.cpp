/*
 * Turns a Document into JSON text through one IrWriter, templated on the sink that receives the
 * text. A counting sink measures the text, bounded sinks fill caller buffers of bytes or wider
 * code units, and a string sink appends. Growable sinks stream the text into a JsonTarget. The
 * streaming writer holds, in a variant, one writer chosen by the target's text form, and
 * std::visit forwards each call to it. Calls go header, then blocks, then finish; once a character
 * is too wide for the target, blocks stop being written.
 */
#include "json_writer.hpp"

#include "json_ir_writer.hpp"

#include <limits>
#include <type_traits>
#include <variant>

namespace kwo_core {

JsonSize measure_document_json(const Document& doc) {
    IrWriter<CountSink> writer(CountSink{});
    writer.document(doc);
    const CountSink& count = writer.sink();
    // Only lead bytes decide the unit. Leads from 0xF0 start characters above U+FFFF, leads from
    // 0xC4 start U+0100 or above, and lower leads stay within Latin-1. For example, text whose
    // widest character is é (C3 A9) gets unit 1.
    int unit = count.max_lead >= 0xF0 ? 4 : count.max_lead >= 0xC4 ? 2 : 1;
    // Each character has exactly one lead byte, so characters are bytes minus continuation bytes:
    // C3 A9 counts as 2 bytes and 1 character.
    return JsonSize{count.size, count.ascii(), count.size - count.continuations, unit,
                    count.valid_utf8};
}

template <class Unit>
bool write_document_units(const Document& doc, Unit* out, std::size_t chars) {
    IrWriter<UnitSink<Unit>> writer(UnitSink<Unit>{out, out + chars});
    writer.document(doc);
    return writer.sink().full();
}

template bool write_document_units(const Document&, std::uint8_t*, std::size_t);
template bool write_document_units(const Document&, std::uint16_t*, std::size_t);
template bool write_document_units(const Document&, std::uint32_t*, std::size_t);

bool write_document_json(const Document& doc, char* out, std::size_t size) {
    IrWriter<BufferSink> writer(BufferSink{out, out + size});
    writer.document(doc);
    return writer.sink().full();
}

void append_document_json(std::string& out, const Document& doc) {
    IrWriter<StringSink>(out).document(doc);
}

std::string write_document_json(const Document& doc) {
    std::string out;
    // Measuring first costs a second pass over the tree but lets the string allocate once, at its
    // final size.
    out.reserve(measure_document_json(doc).bytes);
    append_document_json(out, doc);
    return out;
}

// ---- streamed ---------------------------------------------------------------------

template <class Unit>
StreamedJson streamed_result(const GrowSink<Unit>& sink) {
    StreamedJson out;
    out.units = sink.used();
    auto range = [](std::uint32_t w) -> std::uint32_t {
        // Maps the widest character seen to the narrowest range that holds it: 0 (nothing above
        // ASCII) gives 0x7F, 0xE9 gives 0xFF, 0x20AC gives 0xFFFF, and anything from 0x10000 gives
        // 0x10FFFF.
        return w == 0 ? 0x7F : w < 0x100 ? 0xFF : w < 0x10000 ? 0xFFFF : 0x10FFFF;
    };
    if constexpr (std::is_same_v<Unit, char>) {
        out.ascii = (sink.high & json_detail::kHighs) == 0;
        // Bytes are copied, not decoded; an ASCII target stopped by a wider character
        // knows the range of its lead byte.
        out.max_char = out.ascii ? 0x7F : sink.too_wide ? range(sink.wide) : 0x10FFFF;
    } else {
        std::uint32_t w = sink.wide;
        out.ascii = w == 0;
        out.max_char = range(w);
        // A 16-bit unit cannot hold 0x1F600, so such a character makes the text not well formed,
        // while max_char still reports 0x10FFFF.
        bool fits = w <= std::uint32_t{std::numeric_limits<Unit>::max()};
        out.well_formed = sink.bad == 0 && fits && w <= 0x10FFFF;
    }
    out.too_wide = sink.too_wide;
    return out;
}

template StreamedJson streamed_result(const GrowSink<char>&);
template StreamedJson streamed_result(const GrowSink<std::uint8_t>&);
template StreamedJson streamed_result(const GrowSink<std::uint16_t>&);
template StreamedJson streamed_result(const GrowSink<std::uint32_t>&);

struct JsonDocumentWriter::Impl {
    std::variant<IrWriter<GrowSink<char>>, IrWriter<GrowSink<std::uint8_t>>,
                 IrWriter<GrowSink<std::uint16_t>>, IrWriter<GrowSink<std::uint32_t>>>
        writer;
    // Ascii and Utf8 share the byte sink that copies UTF-8 through unchanged; Latin-1, UCS-2 and
    // UCS-4 each get a sink whose unit width matches the form.
    static decltype(writer) make(JsonTarget& target) {
        switch (target.form()) {
            case TextForm::Ascii:
            case TextForm::Utf8: break;
            case TextForm::Latin1: return IrWriter<GrowSink<std::uint8_t>>(GrowSink<std::uint8_t>(target));
            case TextForm::Ucs2: return IrWriter<GrowSink<std::uint16_t>>(GrowSink<std::uint16_t>(target));
            case TextForm::Ucs4: return IrWriter<GrowSink<std::uint32_t>>(GrowSink<std::uint32_t>(target));
        }
        return IrWriter<GrowSink<char>>(GrowSink<char>(target));
    }
};

JsonDocumentWriter::JsonDocumentWriter(JsonTarget& target) : impl_(new Impl{Impl::make(target)}) {}
JsonDocumentWriter::~JsonDocumentWriter() = default;

void JsonDocumentWriter::header(const StringMap& metadata) {
    std::visit([&](auto& w) { w.open_document(metadata); }, impl_->writer);
}

bool JsonDocumentWriter::too_wide() const {
    return std::visit([](auto& w) { return w.sink().too_wide; }, impl_->writer);
}

void JsonDocumentWriter::block(const Block& block) {
    std::visit([&](auto& w) {
        // Once the sink has flagged a too-wide character, each later block is dropped instead of
        // being written.
        if (!w.sink().too_wide) w.top_block(block);
    }, impl_->writer);
}

StreamedJson JsonDocumentWriter::finish() {
    return std::visit([](auto& w) {
        w.close_document();
        return streamed_result(w.sink());
    }, impl_->writer);
}

StreamedJson write_document_json(const Document& doc, JsonTarget& target) {
    JsonDocumentWriter writer(target);
    writer.header(doc.metadata);
    for (const Block& block : doc.blocks) {
        // Checked before each block, so the loop ends at the first block after a too-wide
        // character instead of visiting the rest.
        if (writer.too_wide()) break;
        writer.block(block);
    }
    return writer.finish();
}

std::string write_block_json(const Block& block) {
    std::string out;
    IrWriter<StringSink>(out).blocks(BlockTree::Run{&block, nullptr, 1});
    return out;
}

}  // namespace kwo_core
