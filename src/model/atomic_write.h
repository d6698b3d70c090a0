// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zent {

// Writes `data` to a temporary file beside `path`, flushes it to the disk and
// renames it over `path`, so an interrupted write leaves either the old or the
// new complete file. Returns an empty string on success, otherwise the reason.
[[nodiscard]] std::string write_file_atomically(const std::string& path, std::string_view data);

// The file's bytes, or nullopt when it cannot be opened or read.
// Files larger than max_bytes are refused rather than read into memory.
[[nodiscard]] std::optional<std::string> read_whole_file(const std::string& path,
                                                         std::size_t max_bytes = 64u << 20);

// The file's bytes for a reader of outside files; on failure `error` says why
// in a few words ("No such file or directory", "it is a folder", "it is larger
// than 16 MB"). Works for pipes and devices too; never reads more than
// max_bytes + 1 bytes.
struct FileBytes {
    std::optional<std::string> bytes;
    std::string error;
};
[[nodiscard]] FileBytes read_input_file(const std::string& path, std::size_t max_bytes);

}  // namespace zent
