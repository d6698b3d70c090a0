// A real temporary folder for a test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zent::test {

// Owns one freshly created folder and deletes it with everything in it when destroyed; copying is
// disabled so two objects never remove the same folder.
class TempDir {
public:
    // mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the folder;
    // if that fails the constructor throws and no object exists.
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zentdsp-test-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing; a folder that cannot be
        // removed is simply left.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // Only joins the name to the folder; no file is created.
    [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A missing or unreadable file yields an empty string.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& data) {
    // trunc replaces any earlier contents.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

}  // namespace zent::test
