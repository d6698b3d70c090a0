// The settings file "setup.ini": read by section and key, written back at
// once, and missing keys created with their defaults. A file that cannot be
// read whole (unreadable, not a regular file, too large, in UTF-16) is never
// written back: the run works with the values in memory and the file is left
// as it is.
#pragma once

#include <string>

namespace zent {

class Settings {
public:
    explicit Settings(std::string path) : path_(std::move(path)) {}

    [[nodiscard]] const std::string& path() const { return path_; }

    // The value of the key, cut at its first NUL and to 254 characters. When
    // the key is missing or empty and `def` is not empty, `def` is written
    // under the key first and then returned.
    std::string ReadIniValue(const std::string& section, const std::string& key, const std::string& def);

    // Writes one key; true when the file was written. The value is kept in
    // memory for the rest of the run either way.
    bool WriteIniValue(const std::string& section, const std::string& key, const std::string& value);

    // Empty while the file is used; otherwise one sentence saying that it is
    // not used (or cannot be written) and why. It is also written once to stderr when it happens.
    [[nodiscard]] const std::string& unused_reason() const { return unused_; }

private:
    // The file's contents, or the settings in memory once it is not used.
    std::string read_file();
    [[nodiscard]] std::string not_used(const std::string& why) const;
    // From now on the settings live in memory only; `sentence` says why.
    void stop_using(const std::string& sentence);

    std::string path_;
    std::string unused_;
    std::string memory_;  // the settings while the file is not used
};

// Where the settings file (and the traffic log) live: the program's folder
// when it is writable, otherwise $XDG_CONFIG_HOME/zentdsp (default
// ~/.config/zentdsp), created when missing.
[[nodiscard]] std::string default_settings_dir(const std::string& program_dir);

}  // namespace zent
