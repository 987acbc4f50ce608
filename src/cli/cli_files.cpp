/*
 * Finds input files, reads them and writes outputs through raw POSIX calls. collect_inputs expands
 * command-line paths into Input records, walking folders recursively through a filter and skipping
 * hidden subfolders. Readers strip a UTF-8 byte order mark, and read_text_file also rejects
 * invalid UTF-8 and NUL bytes. Writers either truncate in place, or fill a TempFile beside the
 * target and then rename it over the target or link it to a new name.
 */
#include "cli_files.hpp"

#include "../kwo_core/unicode.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kwo_cli {

namespace fs = std::filesystem;

namespace {

std::string reason(int err) { return std::strerror(err); }

// The file name without its extension: "a/b.kwo" gives "b", which becomes the output name of a
// file named directly.
std::string stem_of(const fs::path& p) { return p.stem().string(); }

// Appends the matching files under `root`, sorted, named relative to it.
// Fails only when the walk itself fails.
bool walk_directory(const std::string& root, const FileFilter& pick, std::vector<Input>& out,
                    std::string& error) {
    std::error_code ec;
    std::vector<fs::path> found;
    // The error_code overloads end the loop on a failing walk instead of throwing. ec is checked
    // after the loop.
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code type_ec;
        // Hidden folders (.git, .venv, .cache) hold no sources of the project.
        if (entry.is_directory(type_ec) && entry.path().filename().string().starts_with(".")) {
            // Skips the hidden folder's contents. Hidden files in visible folders are still
            // offered to the filter.
            it.disable_recursion_pending();
            continue;
        }
        // The filter sees the path below root with forward slashes: root "docs" and file
        // docs/ops/SKILL.md give "ops/SKILL.md". An entry whose type cannot be read counts as
        // neither a folder nor a file.
        if (entry.is_regular_file(type_ec) && pick(entry.path().lexically_relative(root).generic_string()))
            found.push_back(entry.path());
    }
    if (ec) {
        error = root + ": " + ec.message();
        return false;
    }
    // Sorting gives an order that does not depend on the order the directory iteration returned.
    std::sort(found.begin(), found.end());
    for (const fs::path& file : found) {
        fs::path rel = file.lexically_relative(root);
        Input input;
        input.path = file.string();
        input.display = file.lexically_normal().string();
        // The output name keeps subfolders ("ops/SKILL.md" gives "ops/SKILL"), so equal stems in
        // different folders do not collide under -o DIR.
        input.out_name = (rel.parent_path() / rel.stem()).string();
        out.push_back(std::move(input));
    }
    return true;
}

bool read_all(int fd, std::string& data) {
    // A 64 KiB buffer on the stack of each caller.
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read of 0 is end of file. EINTR is retried, and any other failure leaves errno for the
        // caller to report.
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

// Editors on some systems begin UTF-8 files with a byte order mark; it is no part of
// the text.
void drop_byte_order_mark(std::string& data) {
    // A string shorter than three bytes compares unequal, so it is left as it is.
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
}

std::optional<std::string> read_path(const std::string& path, const std::string& shown,
                                     std::string& error, mode_t* mode = nullptr) {
    // O_CLOEXEC keeps the descriptor out of any program started with exec.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = shown + ": " + reason(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::string data;
    // fstat works on the opened descriptor, so the check applies to the file actually read. A
    // folder can be opened read-only, so it is rejected here with EISDIR.
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    // If fstat fails, st stays zeroed, S_ISDIR is false, and fstat's errno is reported.
    int err = ok ? 0 : (S_ISDIR(st.st_mode) ? EISDIR : errno);
    if (ok && !read_all(fd, data)) ok = false, err = errno;
    // Only the permission bits are kept. They are set even when the read fails.
    if (mode) *mode = st.st_mode & 07777;
    ::close(fd);
    if (!ok) {
        error = shown + ": " + reason(err);
        return std::nullopt;
    }
    drop_byte_order_mark(data);
    return data;
}

// The umask can only be read by setting it, so it is read once, before any worker
// thread could race with the read.
mode_t default_file_mode() {
    // The static initialiser runs once, even with several threads. umask(0) returns the old mask,
    // which is then put back. A mask of 022 gives 0644.
    static const mode_t mode = [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

// The file a write to `path` lands in: the target of a symbolic link, so that a
// rename replaces the file and not the link.
std::string resolve_target(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails when the path does not resolve, as for a file not yet made, and then the path
    // is used as given.
    if (::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

// A temporary file beside `target`, filled with `data`, with `mode`.
struct TempFile {
    std::string path;
    int fd = -1;

    // The temporary name ".NAME.kwo-XXXXXX" sits in the target's folder, so the later rename or
    // link stays on one filesystem. mkstemp fills in the X's and creates the file exclusively.
    bool create(const std::string& target, std::string_view data, mode_t mode, bool sync,
                std::string& error) {
        fs::path t(target);
        fs::path dir = t.parent_path().empty() ? fs::path(".") : t.parent_path();
        std::string name = ".";
        name.append(t.filename().string()).append(".kwo-XXXXXX");
        std::string pattern = (dir / name).string();
        fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            error = target + ": cannot create a temporary file: " + reason(errno);
            return false;
        }
        path = pattern;
        // Writes the data, sets the mode, and with `sync` flushes the data to disk. The descriptor
        // is closed in every case, and a close failure also fails the call.
        bool ok = write_all(fd, data) && ::fchmod(fd, mode) == 0 && (!sync || ::fsync(fd) == 0);
        int err = errno;
        ok = (::close(fd) == 0) && ok;
        fd = -1;
        if (!ok) {
            error = target + ": cannot write: " + reason(err ? err : errno);
            discard();
        }
        return ok;
    }
    void discard() {
        // Removes the temporary name. The cleared path makes a second call do nothing.
        if (!path.empty()) ::unlink(path.c_str());
        path.clear();
    }
};

}  // namespace

std::vector<Input> collect_inputs(const std::vector<std::string>& paths, const FileFilter& pick,
                                  std::string_view walked_kind, std::vector<std::string>& errors) {
    std::vector<Input> inputs;
    bool stdin_taken = false;
    for (const std::string& path : paths) {
        if (path == "-") {
            // The second "-" is still added; the recorded error is what the caller sees.
            if (stdin_taken) errors.push_back("-: standard input named twice");
            stdin_taken = true;
            // Standard input is shown as "<stdin>", and its output name is "stdin".
            inputs.push_back({"-", "<stdin>", "stdin"});
            continue;
        }
        struct stat st {};
        // stat follows symbolic links, so a link to a folder is walked.
        if (::stat(path.c_str(), &st) != 0) {
            errors.push_back(path + ": " + reason(errno));
        } else if (S_ISDIR(st.st_mode)) {
            std::string error;
            const std::size_t before = inputs.size();
            if (!walk_directory(path, pick, inputs, error))
                errors.push_back(error);
            else if (inputs.size() == before)
                errors.push_back(path + ": no " + std::string(walked_kind) + " files in this directory");
        } else {
            // A file named directly bypasses the filter.
            inputs.push_back({path, path, stem_of(path)});
        }
    }
    return inputs;
}

std::optional<std::string> read_text_file(const Input& input, std::string& error) {
    std::optional<std::string> data;
    if (input.path == "-") {
        data.emplace();
        if (!read_all(STDIN_FILENO, *data)) {
            error = input.display + ": " + reason(errno);
            return std::nullopt;
        }
        drop_byte_order_mark(*data);
    } else {
        data = read_path(input.path, input.display, error);
        if (!data) return std::nullopt;
    }
    // Offsets count from after any byte order mark that was dropped. A NUL byte is valid UTF-8, so
    // it needs the separate check below.
    if (auto bad = kwo_core::first_invalid_utf8(*data)) {
        error = input.display + ": invalid UTF-8 at byte offset " + std::to_string(*bad);
        return std::nullopt;
    }
    // A NUL byte marks a binary file, never a document.
    if (std::size_t nul = data->find('\0'); nul != std::string::npos) {
        error = input.display + ": not a text file (NUL byte at byte offset " + std::to_string(nul) + ")";
        return std::nullopt;
    }
    return data;
}

std::optional<std::string> read_small_file(const std::string& path, std::string& error) {
    return read_path(path, path, error);
}

std::optional<std::string> read_small_file(const std::string& path, mode_t& mode,
                                           std::string& error) {
    return read_path(path, path, error, &mode);
}

bool write_file_atomically(const std::string& path, std::string_view data, std::string& error,
                           std::optional<mode_t> mode, bool durable) {
    // Resolving first makes the rename replace the file a link points to, not the link itself.
    const std::string target = resolve_target(path);
    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = path + ": " + reason(EISDIR);
        return false;
    }
    // The mode comes from the argument if given, else from an existing target (a 0600 file stays
    // 0600), else from 0666 less the umask.
    mode_t chosen = mode ? *mode : exists ? (st.st_mode & 07777) : default_file_mode();
    TempFile temp;
    if (!temp.create(target, data, chosen, durable, error)) return false;
    // Keep the owner of a file that root rewrites; if that fails, the content is still right.
    if (exists && ::geteuid() == 0) {
        // Runs before the rename, so the new file never appears under root's ownership.
        int owner_kept = ::chown(temp.path.c_str(), st.st_uid, st.st_gid);
        (void)owner_kept;
    }
    // rename replaces the target in one step. On failure the temporary file is removed and the
    // target is left unchanged.
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        error = path + ": cannot replace: " + reason(errno);
        temp.discard();
        return false;
    }
    return true;
}

bool write_output_file(const std::string& path, std::string_view data, std::string& error) {
    // Unlike the rename path, this truncates the target, so a reader can see partial content while
    // it is being written. 0666 is further reduced by the umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && write_all(fd, data);
    int err = errno;
    // A close error counts only when the write succeeded, so the first error is the one reported.
    if (fd >= 0 && ::close(fd) != 0 && ok) ok = false, err = errno;
    if (!ok) error = path + ": cannot write: " + reason(err);
    return ok;
}

bool write_new_file(const std::string& path, std::string_view data, mode_t mode,
                    std::string& error) {
    TempFile temp;
    // The temporary file is always flushed to disk before it is linked.
    if (!temp.create(path, data, mode, true, error)) return false;
    // link() never replaces an existing name, so a file that appeared meanwhile stays.
    bool ok = ::link(temp.path.c_str(), path.c_str()) == 0;
    int err = errno;
    // Only the temporary name is removed. After a successful link the data lives on under `path`.
    temp.discard();
    if (!ok) error = path + ": " + (err == EEXIST ? "already exists" : reason(err));
    return ok;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // A short write advances past the bytes written and loops for the rest.
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string_view file_name_of(std::string_view path) {
    // Only '/' separates components, and a trailing slash gives an empty name.
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool make_directories(const std::string& path, mode_t mode, std::string& error) {
    std::vector<fs::path> missing;  // innermost first
    // Walks up until it reaches an existing folder, stopping at the root, whose parent is itself.
    // For "a/b/c" with only "a" present, this collects a/b/c and then a/b.
    for (fs::path p(path); !p.empty() && !is_directory(p.string()); p = p.parent_path()) {
        missing.push_back(p);
        if (p.parent_path() == p) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Folders are made outermost first. EEXIST is accepted in case another process made the
        // folder meanwhile. mkdir also applies the umask to `mode`.
        if (::mkdir(it->c_str(), mode) != 0 && errno != EEXIST) {
            error = it->string() + ": cannot create the folder: " + reason(errno);
            return false;
        }
    }
    return true;
}

bool make_directories(const std::string& path, std::string& error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // An error counts only if the path is still not a folder afterwards.
    if (ec && !is_directory(path)) {
        error = path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace kwo_cli
