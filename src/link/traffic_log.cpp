/*
 * Writes the traffic log. `start` removes any earlier file and writes a six-line banner, each line
 * padded to 107 columns. `append` adds a time-stamped line only while logging is on. Each line
 * opens the file in append mode, ends with CRLF and is closed when the stream leaves scope.
 */
#include "link/traffic_log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace zent::link {

namespace {
constexpr std::size_t kBannerWidth = 107;

std::string framed(const std::string& inner) {
    std::string line = inner;
    // Pads with spaces, or cuts longer text, to 106 characters, so the closing star always lands
    // in column 107.
    line.resize(kBannerWidth - 1, ' ');
    return line + "*";
}
}  // namespace

std::string LogTimeStamp(const std::tm& t) {
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900.
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d.%02d.%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string LogTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX thread-safe form.
    localtime_r(&now, &local);
    return LogTimeStamp(local);
}

void TrafficLog::start() {
    on_ = true;
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing.
    std::filesystem::remove(path_, ec);
    const std::string stars(kBannerWidth, '*');
    AppendLogLine(stars, false);
    AppendLogLine(framed("*   Logfile for serial comunication between PC and Kestrova products"), false);
    AppendLogLine(framed("*"), false);
    AppendLogLine(framed("*   Start time : " + LogTimeStamp()), false);
    AppendLogLine(framed("*"), false);
    AppendLogLine(stars, false);
}

void TrafficLog::append(const std::string& text) {
    if (on_) AppendLogLine(text, true);
}

void TrafficLog::AppendLogLine(const std::string& text, bool stamp) {
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    if (!out) return;
    if (stamp) out << LogTimeStamp() << ' ';
    out << text << "\r\n";
}

}  // namespace zent::link
