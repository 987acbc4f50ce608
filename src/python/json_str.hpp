#pragma once
// A str that JSON is written into as it is produced: a text whose first size fits the
// thread's warm buffer is written there and copied into a str of its exact length and
// kind at the finish (no fresh pages for the kernel to clear on each call); a larger
// one is a str created in the kind the source's widest character needs, handed out a
// piece at a time, grown when full (each growth takes the interpreter lock back for a
// moment), then cut to the text's length.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

#include "kwo_core/json_writer.hpp"

namespace vantrel_module {

// The bytes each thread keeps for the texts it writes (reserved at its first call; the
// pages written so far stay present until the thread ends). A text whose first size is
// larger goes into a str of its own from the start: copying some megabytes at the end
// costs more than making their fresh pages present.
inline constexpr std::size_t kWarmBytes = std::size_t{4} << 20;

class StrTarget final : public kwo_core::JsonTarget {
public:
    // `thread`: the calling thread's state, whose lock is released while the text is
    // written; `first`: the size in units tried first (room for most texts of the call).
    StrTarget(kwo_core::TextForm form, PyThreadState* thread, std::size_t first);
    ~StrTarget() override;  // needs the interpreter lock
    StrTarget(const StrTarget&) = delete;
    StrTarget& operator=(const StrTarget&) = delete;

    // Called without the interpreter lock; throws std::bad_alloc when the str cannot grow.
    void* grow(std::size_t used, std::size_t more, std::size_t& capacity) override;

    // Without the lock: gives the str (or the warm buffer) up (a text written another
    // way replaces it).
    void discard();

    // With the lock: the str holding exactly the written text, in its narrowest kind.
    // Null without an exception when the text cannot be such a str as written (bytes
    // beyond ASCII in an ASCII str, malformed UTF-8): the caller writes it another way.
    PyObject* finish(const kwo_core::StreamedJson& written);

private:
    Py_UCS4 max_char() const;
    std::size_t unit() const;
    // Room up to at least `need` units, a piece at a time, its pages made present in
    // one call (cheaper than a fault per page); no lock needed while the str has room.
    void* hand_out(std::size_t need, std::size_t& capacity);
    // With the lock: the str of the text written into the warm buffer.
    PyObject* finish_warm(const kwo_core::StreamedJson& written);
    void release_warm();

    PyObject* str_ = nullptr;
    char* warm_ = nullptr;  // the thread's buffer while this text is written there
    PyThreadState* thread_;
    std::size_t first_;
    std::size_t given_ = 0;  // units handed out so far
};

}  // namespace vantrel_module
