#include "model/settings.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "model/atomic_write.h"
#include "model/ini_file.h"

namespace zent {

namespace {
constexpr std::size_t kMaxValue = 254;
// Anything larger than this is not a settings file; treat it as missing.
constexpr std::size_t kMaxSettingsFile = 1u << 20;
}  // namespace

std::string Settings::ReadIniValue(const std::string& section, const std::string& key, const std::string& def) {
    std::string value;
    if (auto text = read_whole_file(path_, kMaxSettingsFile)) {
        if (auto v = IniFile::parse(*text).get(section, key)) value = *v;
    }
    if (const auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
    if (value.size() > kMaxValue) value.resize(kMaxValue);
    if (!value.empty()) return value;
    if (def.empty()) return {};
    WriteIniValue(section, key, def);
    return def;
}

bool Settings::WriteIniValue(const std::string& section, const std::string& key, const std::string& value) {
    const auto text = read_whole_file(path_, kMaxSettingsFile);
    IniFile ini = IniFile::parse(text ? *text : std::string());
    ini.set(section, key, value);
    return write_file_atomically(path_, ini.text()).empty();
}

std::string default_settings_dir(const std::string& program_dir) {
    namespace fs = std::filesystem;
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
    fs::create_directories(dir, ec);
    return dir.string();
}

}  // namespace zent
