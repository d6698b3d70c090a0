// The traffic log "Log.txt": a banner when logging starts, then one
// time-stamped line per frame sent or reply received. Each line is appended
// and the file closed again, so everything is on disk at once. Logging is a
// diagnostic aid: a file that cannot be written is skipped silently.
#pragma once

#include <ctime>
#include <string>

namespace zent::link {

// "dd.MM.yyyy hh.mm.ss" of a local time (24-hour clock, 19 characters).
[[nodiscard]] std::string LogTimeStamp(const std::tm& local);
[[nodiscard]] std::string LogTimeStamp();

class TrafficLog {
public:
    explicit TrafficLog(std::string path) : path_(std::move(path)) {}

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] bool on() const { return on_; }

    // Ticking "Log to File": deletes an earlier log and writes the banner.
    void start();
    // Unticking: the file stays as it is.
    void stop() { on_ = false; }
    // Ticks the box only when it is not ticked yet.
    void SetLogOn() {
        if (!on_) start();
    }

    // A time-stamped line while the log is on.
    void append(const std::string& text);

private:
    void AppendLogLine(const std::string& text, bool stamp);

    std::string path_;
    bool on_ = false;
};

}  // namespace zent::link
