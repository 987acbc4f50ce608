#include "json_str.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantrel_module {

using kwo_core::TextForm;

namespace {

// Bytes handed out at a time: as many as were written so far, from 64 KB to 1 MB (a
// small text never has many pages made present that it does not use).
constexpr std::size_t kFirstPiece = std::size_t{1} << 16;
constexpr std::size_t kPiece = std::size_t{1} << 20;
// The first size asked for, in units, at most (a huge source whose text is small, as
// extract's, reserves no more than this).
constexpr std::size_t kFirstMost = std::size_t{1} << 26;

// The pages of [p, p + n) made present for writing in one call, not one fault each.
void populate(char* p, std::size_t n) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t kPage = 4096;
    auto from = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    auto to = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kPage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
}

// Texts from this many bytes on are copied into their str with the interpreter lock
// released.
constexpr std::size_t kCopyReleasedFrom = std::size_t{1} << 18;

// The thread's buffer for the texts it writes: kWarmBytes reserved at its first use,
// kept (with the pages written so far) until the thread ends. One text at a time.
class WarmBuffer {
public:
    WarmBuffer() = default;
    WarmBuffer(const WarmBuffer&) = delete;
    WarmBuffer& operator=(const WarmBuffer&) = delete;
    ~WarmBuffer() { std::free(data_); }

    // The buffer, or null when it is in use or cannot be had.
    char* take() noexcept {
        if (busy_) return nullptr;
        if (!data_) data_ = static_cast<char*>(std::malloc(kWarmBytes));
        busy_ = data_ != nullptr;
        return data_;
    }
    void give_back() noexcept { busy_ = false; }

private:
    char* data_ = nullptr;
    bool busy_ = false;
};

thread_local WarmBuffer t_warm;

template <class From, class To>
void narrow_units(const void* from, void* to, std::size_t n) {
    auto* s = static_cast<const From*>(from);
    auto* d = static_cast<To*>(to);
    for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<To>(s[i]);
}

// `n` characters from units of `from_kind` bytes into units of `to_kind` (no wider).
void copy_units(const void* from, std::size_t from_kind, void* to, std::size_t to_kind, std::size_t n) {
    if (from_kind == to_kind) std::memcpy(to, from, n * to_kind);
    else if (from_kind == 2) narrow_units<Py_UCS2, Py_UCS1>(from, to, n);
    else if (to_kind == 2) narrow_units<Py_UCS4, Py_UCS2>(from, to, n);
    else narrow_units<Py_UCS4, Py_UCS1>(from, to, n);
}

}  // namespace

StrTarget::StrTarget(TextForm form, PyThreadState* thread, std::size_t first)
    : JsonTarget(form), thread_(thread), first_(first) {
    if (first <= kWarmBytes / unit()) warm_ = t_warm.take();
}

StrTarget::~StrTarget() {
    Py_XDECREF(str_);
    release_warm();
}

void StrTarget::release_warm() {
    if (warm_) t_warm.give_back();
    warm_ = nullptr;
}

std::size_t StrTarget::unit() const {
    switch (form()) {
        case TextForm::Ucs2: return 2;
        case TextForm::Ucs4: return 4;
        default: return 1;
    }
}

Py_UCS4 StrTarget::max_char() const {
    switch (form()) {
        case TextForm::Ascii:
        case TextForm::Utf8: break;  // UTF-8 bytes are no str: finish() refuses them
        case TextForm::Latin1: return 0xFF;
        case TextForm::Ucs2: return 0xFFFF;
        case TextForm::Ucs4: return 0x10FFFF;
    }
    return 0x7F;
}

void* StrTarget::grow(std::size_t used, std::size_t more, std::size_t& capacity) {
    std::size_t now = str_ ? static_cast<std::size_t>(PyUnicode_GET_LENGTH(str_)) : 0;
    if (warm_) now = kWarmBytes / unit();
    if (used + more <= now) {
        if (!warm_) return hand_out(used + more, capacity);
        capacity = now;
        return warm_;
    }
    // Doubling from the first size the caller gave, so the str is seldom copied to grow.
    // Pages never written are never touched, and the end is cut off at the finish.
    std::size_t first = std::min(first_, kFirstMost);
    std::size_t want = std::max({used + more, now * 2, first});
    if (want > static_cast<std::size_t>(PY_SSIZE_T_MAX) / 4) throw std::bad_alloc();
    PyEval_RestoreThread(thread_);
    bool ok;
    if (!str_) {
        str_ = PyUnicode_New(static_cast<Py_ssize_t>(want), max_char());
        ok = str_ != nullptr;
    } else {
        ok = PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(want)) == 0;  // keeps str_ on failure
    }
    if (!ok) PyErr_Clear();
    thread_ = PyEval_SaveThread();
    if (!ok) throw std::bad_alloc();
    void* data = hand_out(used + more, capacity);
    if (warm_) {
        // The text outgrew the warm buffer: what is written moves into the str once.
        std::memcpy(data, warm_, used * unit());
        release_warm();
    }
    return data;
}

void* StrTarget::hand_out(std::size_t need, std::size_t& capacity) {
    std::size_t now = static_cast<std::size_t>(PyUnicode_GET_LENGTH(str_));
    std::size_t kind = PyUnicode_KIND(str_);
    std::size_t piece = std::clamp(given_ * kind, kFirstPiece, kPiece) / kind;
    std::size_t give = std::min(now, std::max(need, given_ + piece));
    auto* data = static_cast<char*>(PyUnicode_DATA(str_));
    if (give > given_) populate(data + given_ * kind, (give - given_) * kind);
    given_ = give;
    capacity = give;
    return data;
}

void StrTarget::discard() {
    release_warm();
    if (!str_) return;
    PyEval_RestoreThread(thread_);
    Py_CLEAR(str_);
    thread_ = PyEval_SaveThread();
}

PyObject* StrTarget::finish(const kwo_core::StreamedJson& written) {
    if ((!str_ && !warm_) || !written.well_formed || form() == TextForm::Utf8 || (form() == TextForm::Ascii && !written.ascii))
        return nullptr;
    if (warm_) return finish_warm(written);
    if (PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(written.units)) < 0) return nullptr;
    PyObject* out = str_;
    if (written.max_char < max_char()) {
        // The source's widest characters did not reach the text: a str holds its
        // characters in the narrowest kind, so the text is copied into that kind.
        out = PyUnicode_FromKindAndData(PyUnicode_KIND(str_), PyUnicode_DATA(str_),
                                        static_cast<Py_ssize_t>(written.units));
        if (!out) return nullptr;
        Py_DECREF(str_);
    }
    str_ = nullptr;
    return out;
}

// The str made at the text's length in the narrowest kind that holds it (the source's
// widest characters may not have reached the text), copied from the warm buffer.
PyObject* StrTarget::finish_warm(const kwo_core::StreamedJson& written) {
    std::size_t units = written.units;
    PyObject* out = PyUnicode_New(static_cast<Py_ssize_t>(units), std::min<Py_UCS4>(written.max_char, max_char()));
    if (!out) return nullptr;  // the MemoryError stands
    std::size_t kind = PyUnicode_KIND(out);
    void* data = PyUnicode_DATA(out);
    if (units * kind < kCopyReleasedFrom) {
        copy_units(warm_, unit(), data, kind, units);
    } else {
        Py_BEGIN_ALLOW_THREADS
        copy_units(warm_, unit(), data, kind, units);
        Py_END_ALLOW_THREADS
    }
    release_warm();
    return out;
}

}  // namespace vantrel_module
