// Switches LC_NUMERIC to a locale whose decimal separator is a comma for the
// lifetime of the object, as a window program running in a German desktop
// session has it. When no such locale is installed, one is built into a
// temporary folder with localedef.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace zent::test {

class CommaLocale {
public:
    CommaLocale() : saved_(current()) {
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (!active_) {
            const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir_.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0) {
                ::setenv("LOCPATH", dir_.path().c_str(), 1);
                active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
                ::unsetenv("LOCPATH");
            }
        }
        if (active_ && std::string(std::localeconv()->decimal_point) != ",") active_ = false;
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    [[nodiscard]] bool active() const { return active_; }

private:
    static std::string current() {
        const char* c = std::setlocale(LC_NUMERIC, nullptr);
        return c ? c : "C";
    }
    TempDir dir_;
    std::string saved_;
    bool active_ = false;
};

}  // namespace zent::test
