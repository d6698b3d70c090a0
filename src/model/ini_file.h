// A Windows-style settings file ("[Section]" lines and "key=value" lines),
// read and written whole. Sections and keys are matched without regard to
// case, as the Windows profile functions do; everything the tool does not
// know (other sections, other keys, comments, stray lines) is kept as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

class IniFile {
public:
    // Parses text; never fails. Lines that are neither a section header nor
    // contain "=" are kept verbatim and otherwise ignored; NUL bytes end a line's value.
    static IniFile parse(std::string_view text);

    // nullopt when the key is absent. Surrounding blanks are trimmed, and a
    // value in double quotes loses its quotes.
    [[nodiscard]] std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Replaces the first occurrence of the key or appends it to its section
    // (the section is created at the end when missing).
    void set(std::string_view section, std::string_view key, std::string_view value);

    [[nodiscard]] std::string text() const;  // lines ended by CR LF

private:
    struct Line {
        std::string raw;      // the line as read (or as written by set)
        std::string section;  // non-empty on a "[section]" line
        std::string key;      // non-empty on a key line
        std::string value;
    };
    std::vector<Line> lines_;
};

}  // namespace zent
