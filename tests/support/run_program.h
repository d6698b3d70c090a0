// Runs one of the built programs the way a script would and captures what it
// printed and its exit status.
#pragma once

#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/temp_dir.h"

namespace zent::test {

struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& args) {
    TempDir dir;
    std::string cmd = shell_quote(program);
    for (const auto& a : args) cmd += " " + shell_quote(a);
    cmd += " </dev/null >" + shell_quote(dir.file("out")) + " 2>" + shell_quote(dir.file("err"));
    const int raw = std::system(cmd.c_str());
    ProgramResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir.file("out"));
    r.err = read_file(dir.file("err"));
    return r;
}

// Output of a command, one string per line, without the line ends.
inline std::vector<std::string> output_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : out) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Output of a command that prints numbers, one record per line, fields
// separated by blanks.
inline std::vector<std::vector<double>> number_rows(const std::string& out) {
    std::vector<std::vector<double>> r;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::vector<double> v;
        for (std::string f; ls >> f;) v.push_back(std::stod(f));
        r.push_back(v);
    }
    return r;
}

}  // namespace zent::test
