// The settings file "setup.ini": read by section and key, written back at
// once, and missing keys created with their defaults.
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

    // Writes one key; true when the file was written.
    bool WriteIniValue(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string path_;
};

// Where the settings file (and the traffic log) live: the program's folder
// when it is writable, otherwise $XDG_CONFIG_HOME/zentdsp (default
// ~/.config/zentdsp), created when missing.
[[nodiscard]] std::string default_settings_dir(const std::string& program_dir);

}  // namespace zent
