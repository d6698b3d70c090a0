// The core's folders depend one way: model <- dsp <- files, link, graphs. A
// folder includes only itself and the folders to its left; no core folder
// includes the windows, the programs or Qt (the Qt adapters live in the qt/
// subfolders of link and graphs, which are not core).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folder -> the folders its #includes may name.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"model", {"model"}},
    {"dsp", {"model", "dsp"}},
    {"files", {"model", "dsp", "files"}},
    {"link", {"model", "dsp", "link"}},
    {"graphs", {"model", "dsp", "graphs"}},
};
const std::set<std::string> kProjectFolders = {"model", "dsp", "files", "link", "graphs", "ui", "cli", "ampsim"};

// The #include lines of `text`, a file of `folder`, that break the order.
std::vector<std::string> violations(const std::string& folder, const std::string& text) {
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<std::string> bad;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string path = m[1];
        const std::string first = path.substr(0, path.find('/'));
        const bool qt = path.front() == 'Q' || path.find("/qt/") != std::string::npos;
        const bool project = kProjectFolders.count(first) > 0 && path.find('/') != std::string::npos;
        if (qt || (project && kMayInclude.at(folder).count(first) == 0)) bad.push_back(line);
    }
    return bad;
}

TEST(IncludeOrder, TheCheckFindsWhatBreaksTheOrder) {
    const struct {
        const char* folder;
        const char* text;
        std::size_t bad;
    } cases[] = {
        {"dsp", "#include \"model/setup_record.h\"\n#include <vector>\n", 0},
        {"dsp", "#include \"link/frame.h\"\n", 1},
        {"model", "#include \"dsp/section.h\"\n", 1},
        {"model", "#include \"files/setup_file.h\"\n", 1},
        {"link", "#include <QSerialPort>\n", 1},
        {"graphs", "#include \"graphs/qt/export.h\"\n", 1},
        {"files", "#include \"ui/main_window.h\"\n  #  include \"cli/cli_common.h\"\n", 2},
        {"link", "#include \"files/setup_file.h\"\n", 1},
        {"graphs", "#include \"dsp/response.h\"\n#include \"graphs/graphs.h\"\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(violations(c.folder, c.text).size(), c.bad) << c.folder << ": " << c.text;
}

TEST(IncludeOrder, CoreFoldersKeepToIt) {
    const fs::path src = fs::path(ZENT_SOURCE_DIR) / "src";
    std::size_t files = 0;
    for (const auto& [folder, allowed] : kMayInclude) {
        for (const auto& e : fs::recursive_directory_iterator(src / folder)) {
            if (!e.is_regular_file()) continue;
            const fs::path rel = fs::relative(e.path(), src / folder);
            if (*rel.begin() == "qt") continue;  // the Qt adapters beside the core
            const std::string ext = e.path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            ++files;
            for (const auto& line : violations(folder, text.str()))
                ADD_FAILURE() << (fs::path(folder) / rel).string() << ": " << line;
        }
    }
    EXPECT_GT(files, 40u);  // the sources were found
}

}  // namespace
