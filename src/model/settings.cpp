/*
 * Reads and writes single settings values by parsing the whole file on each call, and replaces the
 * file atomically on writes. Once the file proves unreadable, UTF-16, too large or unwritable,
 * stop_using records one message. From then on, every read and write uses the in-memory text
 * memory_ instead of the file.
 */
#include "model/settings.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

#include "files/atomic_write.h"
#include "model/ini_file.h"

namespace zent {

namespace {
constexpr std::size_t kMaxValue = 254;
// Anything larger than this is not a settings file; it is left alone.
constexpr std::size_t kMaxSettingsFile = 1u << 20;

bool starts_with_utf16_mark(const std::string& text) {
    return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}
}  // namespace

std::string Settings::not_used(const std::string& why) const {
    return "The settings file " + path_ + " was not used and is left as it is: " + why + ".";
}

void Settings::stop_using(const std::string& sentence) {
    // Only the first reason is kept and printed.
    if (!unused_.empty()) return;
    unused_ = sentence;
    std::cerr << unused_ << '\n';
}

std::string Settings::read_file() {
    if (!unused_.empty()) return memory_;
    struct stat st {};
    // A missing file reads as empty and is not created here; any other lstat failure falls through
    // to the read, which reports it.
    if (::lstat(path_.c_str(), &st) != 0 && errno == ENOENT) return std::string();  // created by the first write
    files::FileBytes f = files::read_input_file(path_, kMaxSettingsFile);
    if (!f.bytes) {
        stop_using(not_used(f.error));
        return memory_;
    }
    // The parser works on single bytes, so a UTF-16 file is set aside rather than misread.
    if (starts_with_utf16_mark(*f.bytes)) {
        stop_using(not_used("it is in UTF-16"));
        return memory_;
    }
    return std::move(*f.bytes);
}

std::string Settings::ReadIniValue(const std::string& section, const std::string& key, const std::string& def) {
    std::string value;
    if (auto v = IniFile::parse(read_file()).get(section, key)) value = *v;
    if (const auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
    if (value.size() > kMaxValue) value.resize(kMaxValue);
    // An empty value counts as absent: a non-empty default is written and returned.
    if (!value.empty()) return value;
    if (def.empty()) return {};
    WriteIniValue(section, key, def);
    return def;
}

bool Settings::WriteIniValue(const std::string& section, const std::string& key, const std::string& value) {
    IniFile ini = IniFile::parse(read_file());
    ini.set(section, key, value);
    std::string text = ini.text();
    // Checked before writing, so the file never grows past what read_file accepts.
    if (unused_.empty() && text.size() > kMaxSettingsFile)
        stop_using(not_used("it would grow larger than " + std::to_string(kMaxSettingsFile >> 20) + " MB"));
    if (!unused_.empty()) {
        // Later reads in this run still see the value.
        memory_ = std::move(text);
        return false;
    }
    if (const std::string why = files::write_file_atomically(path_, text); !why.empty()) {
        // A file that cannot be replaced keeps its contents; the value still
        // holds for this run.
        stop_using("The settings file " + path_ + " cannot be written (" + why +
                   "); settings changed now hold until the tool ends.");
        memory_ = std::move(text);
        return false;
    }
    return true;
}

std::string default_settings_dir(const std::string& program_dir) {
    namespace fs = std::filesystem;
    // The program folder is used when writable. Otherwise a zentdsp folder is made under
    // XDG_CONFIG_HOME if it is absolute, else under $HOME/.config, else under the temp folder.
    if (!program_dir.empty() && ::access(program_dir.c_str(), W_OK) == 0) return program_dir;
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = fs::path(home) / ".config";
    } else {
        base = fs::temp_directory_path();
    }
    const fs::path dir = base / "zentdsp";
    std::error_code ec;
    // Errors are ignored; the path is returned either way.
    fs::create_directories(dir, ec);
    return dir.string();
}

}  // namespace zent
