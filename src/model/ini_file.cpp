/*
 * Keeps a settings file as its list of lines, so text() reproduces every line it did not change.
 * parse sorts each line into a section header, a key line of the current section, or other text.
 * get and set search those lines, matching section and key names without regard to case. set edits
 * a line in place or inserts new lines.
 */
#include "model/ini_file.h"

#include <algorithm>
#include <cctype>

namespace zent {

namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile f;
    std::string current;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // CR LF endings lose their CR here; text() puts CR LF back on every line.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        Line line{std::string(raw), {}, {}, {}};
        std::string_view t = trim(raw);
        // A header needs '[' first and a ']' somewhere; any text after ']' is ignored.
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            current = std::string(trim(t.substr(1, t.find(']') - 1)));
            // An empty name "[]" is stored as a blank so set still sees a header. The lines below
            // it are not read as keys, because current is empty.
            line.section = current.empty() ? std::string(" ") : current;
        } else if (!t.empty() && t.front() != ';' && t.find('=') != std::string_view::npos && !current.empty()) {
            const auto eq = t.find('=');
            std::string_view key = trim(t.substr(0, eq));
            std::string_view value = trim(t.substr(eq + 1));
            if (const auto nul = value.find('\0'); nul != std::string_view::npos) value = value.substr(0, nul);
            // A value quoted at both ends loses the quotes; a lone leading quote is kept.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            if (!key.empty()) {
                line.key = std::string(key);
                line.value = std::string(value);
                line.section = current;  // owning section, for lookups
            }
        }
        f.lines_.push_back(std::move(line));
    }
    return f;
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
    for (const Line& l : lines_)
        if (!l.key.empty() && iequals(l.section, section) && iequals(l.key, key)) return l.value;
    return std::nullopt;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string raw = std::string(key) + "=" + std::string(value);
    std::optional<std::size_t> last_in_section;
    bool in_section = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& l = lines_[i];
        // Headers are the only lines with a section and no key. Each header switches whether the
        // lines after it belong to the wanted section.
        if (l.key.empty() && !l.section.empty()) {
            in_section = iequals(l.section, section);
            if (in_section) last_in_section = i;
            continue;
        }
        if (!in_section) continue;
        if (!l.key.empty() && iequals(l.key, key)) {
            l.raw = raw;
            l.value = std::string(value);
            return;
        }
        // A new key goes after the section's last non-blank line, before any trailing blank lines.
        if (!trim(l.raw).empty()) last_in_section = i;
    }
    Line nl{raw, std::string(section), std::string(key), std::string(value)};
    if (last_in_section) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*last_in_section) + 1, std::move(nl));
        return;
    }
    // A missing section is added at the end, after one blank line unless the file already ends
    // with one.
    if (!lines_.empty() && !trim(lines_.back().raw).empty()) lines_.push_back(Line{});
    lines_.push_back(Line{"[" + std::string(section) + "]", std::string(section), {}, {}});
    lines_.push_back(std::move(nl));
}

std::string IniFile::text() const {
    std::string out;
    for (const Line& l : lines_) {
        out += l.raw;
        out += "\r\n";
    }
    return out;
}

}  // namespace zent
