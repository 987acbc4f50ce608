#pragma once
// Working storage of one parse, shared by the parsers of its nested texts: lists are
// gathered in vectors that keep their room from one block to the next, and each list
// of the tree is then allocated once, at its final size.
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"
#include "source_lines.hpp"

namespace kwo_parser {

// Spare vectors of one type, empty but with their room. A user takes one, fills it
// and gives it back; nested users take others, so none is shared while in use.
template <class Vector>
class SparePool {
public:
    Vector take() {
        if (spare_.empty()) return {};
        Vector taken = std::move(spare_.back());
        spare_.pop_back();
        return taken;
    }
    void give_back(Vector&& used) {
        used.clear();
        spare_.push_back(std::move(used));
    }

private:
    std::vector<Vector> spare_;
};

// One vector taken from a pool for the lifetime of a scope.
template <class Vector>
class Borrowed {
public:
    explicit Borrowed(SparePool<Vector>& pool) : pool_(pool), vector_(pool.take()) {}
    ~Borrowed() { pool_.give_back(std::move(vector_)); }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

    Vector& operator*() { return vector_; }
    Vector* operator->() { return &vector_; }

private:
    SparePool<Vector>& pool_;
    Vector vector_;
};

// Moves the elements of `gathered` into a new vector allocated at their number.
template <class Vector>
Vector exact_copy_of(Vector& gathered) {
    Vector exact;
    exact.reserve(gathered.size());
    for (auto& element : gathered) exact.push_back(std::move(element));
    return exact;
}

struct ParseScratch {
    // Nodes of the inline parses (see InlineParser).
    kwo_core::Inlines inlines;
    // A text joined from several lines, read by one inline parse at a time.
    std::string joined;
    // The lines of nested texts and of skill blocks' text.
    SparePool<Lines> lines;
    SparePool<std::vector<std::string_view>> pieces;
    // Blocks gathered before they go into a list of the tree.
    SparePool<kwo_core::Blocks> blocks;
};

// The lines that pieces without line feeds form once joined with line feeds (see
// nested_text_lines), gathered one piece at a time in a vector of the pool.
class NestedLines {
public:
    explicit NestedLines(SparePool<Lines>& pool) : lines_(pool) {}
    void add(std::string_view piece) { add_nested_line(*lines_, offset_, piece); }
    // Valid until the next add.
    const Lines& lines() {
        end_nested_lines(*lines_);
        return *lines_;
    }

private:
    Borrowed<Lines> lines_;
    std::uint64_t offset_ = 0;
};

}  // namespace kwo_parser
