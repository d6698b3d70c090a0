// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zent::files {

// Writes `data` to a temporary file beside `path`, flushes it to the disk and
// renames it over `path`, so an interrupted write leaves either the old or the
// new complete file. Only a regular file (or a symbolic link to one) or a new
// name in an existing folder is written; a device, pipe, folder or a link that
// leads nowhere is refused and left as it is. After a successful save the
// temporary files that killed earlier saves of the same target left behind are
// removed. Returns an empty string on success, otherwise the reason.
[[nodiscard]] std::string write_file_atomically(const std::string& path, std::string_view data);

// The file's bytes, or nullopt when it cannot be opened or read.
// Files larger than max_bytes are refused rather than read into memory.
[[nodiscard]] std::optional<std::string> read_whole_file(const std::string& path,
                                                         std::size_t max_bytes = 64u << 20);

// The file's bytes for a reader of outside files; on failure `error` says why
// in a few words ("No such file or directory", "it is a folder, not a file",
// "it is larger than 16 MB"). Opens without blocking and reads regular files
// only (a pipe or device is refused); never reads more than max_bytes + 1 bytes.
struct FileBytes {
    std::optional<std::string> bytes;
    std::string error;
};
[[nodiscard]] FileBytes read_input_file(const std::string& path, std::size_t max_bytes);

}  // namespace zent::files
