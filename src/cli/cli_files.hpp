#pragma once
// Files for `kwo`: finding the inputs (directories walked, "-" for standard input),
// reading them as UTF-8, planning output paths, and writing files atomically.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kwo_cli {

struct Input {
    std::string path;     // as opened; "-" for standard input
    std::string display;  // as named in reports and messages
    std::string out_name; // output name under -o DIR, without extension
};

// Which files a directory walk picks up, by their path below the walked folder
// ("a.kwo", "ops/SKILL.md").
using FileFilter = std::function<bool(std::string_view relative_path)>;

// Expands the command-line paths in order; the files under a directory come sorted.
// Errors (a missing path, a directory holding no matching file) are one line each.
std::vector<Input> collect_inputs(const std::vector<std::string>& paths, const FileFilter& pick,
                                  std::string_view walked_kind, std::vector<std::string>& errors);

// Reads a whole file (or standard input for "-") and checks that it is UTF-8.
// On failure returns nothing and sets `error` to "PATH: reason".
std::optional<std::string> read_text_file(const Input& input, std::string& error);
// Reads a small file (a key or a signature); no UTF-8 check, no content in errors.
std::optional<std::string> read_small_file(const std::string& path, std::string& error);

// As read_small_file, and the file's permission bits (from the opened file, so
// that they belong to the bytes read).
std::optional<std::string> read_small_file(const std::string& path, mode_t& mode,
                                           std::string& error);

// Writes `data` to a temporary file in the target's folder, then renames it over
// the target. The file gets `mode` when given; otherwise an existing target keeps
// its mode and a new one gets 0666 less the umask. `durable` flushes the data to
// disk before the rename (for files that replace the user's own). Nothing is left
// behind on failure.
bool write_file_atomically(const std::string& path, std::string_view data, std::string& error,
                           std::optional<mode_t> mode = std::nullopt, bool durable = false);
// Writes a generated output in place (created with 0666 less the umask, or
// truncated): cheaper than a rename when thousands of outputs share a folder.
bool write_output_file(const std::string& path, std::string_view data, std::string& error);
// As write_file_atomically, but fails with "already exists" instead of replacing a file.
bool write_new_file(const std::string& path, std::string_view data, mode_t mode,
                    std::string& error);

// Writes all of `data` to a file descriptor (retrying short writes).
bool write_all(int fd, std::string_view data);

// The last component of a path ("a/b.kwo" gives "b.kwo").
std::string_view file_name_of(std::string_view path);

bool is_directory(const std::string& path);
bool path_exists(const std::string& path);
bool make_directories(const std::string& path, std::string& error);
// Creates the missing folders of `path` with `mode` (existing ones are left as they are).
bool make_directories(const std::string& path, mode_t mode, std::string& error);

}  // namespace kwo_cli
