#include "json_str.hpp"

#include <algorithm>
#include <new>

namespace vantrel_module {

using kwo_core::TextForm;

StrTarget::~StrTarget() { Py_XDECREF(str_); }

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
    // Doubling; the first size follows the source (pages never written are never
    // touched, and the end is cut off at the finish).
    std::size_t want = std::max({used + more, now * 2, 2 * hint_ + 4096});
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
    capacity = want;
    return PyUnicode_DATA(str_);
}

void StrTarget::discard() {
    if (!str_) return;
    PyEval_RestoreThread(thread_);
    Py_CLEAR(str_);
    thread_ = PyEval_SaveThread();
}

PyObject* StrTarget::finish(const kwo_core::StreamedJson& written) {
    if (!str_ || !written.well_formed || form() == TextForm::Utf8 || (form() == TextForm::Ascii && !written.ascii))
        return nullptr;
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

}  // namespace vantrel_module
