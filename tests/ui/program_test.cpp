// The desktop program as a user runs it: ended by a signal at any moment of
// its start-up, and never held by a file it cannot read.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace zent::test {
namespace {

struct SignalCase {
    const char* name;
    std::vector<std::string> args;  // "FIFO" and "BROKEN" stand for such files
    int signal;
    int after_ms;  // when the signal is sent, counted from the start
};

// The program's exit status, or -1 when it did not end by the deadline
// (then it is killed).
int wait_for_exit(pid_t pid, int deadline_ms) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        const int ready = ::poll(&p, 1, deadline_ms);
        ::close(pidfd);
        if (ready <= 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(Program, EndsCleanlyOnASignalAtAnyMomentOfItsStart) {
    const SignalCase runs[] = {
        // A start-up error box is shown (the file cannot be read) when the signal comes.
        {"error box", {"BROKEN"}, SIGTERM, 3000},
        {"error box, interrupt", {"BROKEN"}, SIGINT, 3000},
        // Opening a pipe with no writer used to hold the program before its window showed.
        {"pipe as set-up file", {"FIFO"}, SIGTERM, 3000},
        {"simulator and error box", {"--simulator", "BROKEN"}, SIGTERM, 4000},
        // Early: while the simulator starts or the window is built.
        {"simulator, early", {"--simulator"}, SIGTERM, 150},
        {"simulator, in the event loop", {"--simulator"}, SIGTERM, 4000},
    };
    for (const SignalCase& r : runs) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        const std::string tmp = dir.file("tmp");
        std::filesystem::create_directory(tmp);
        std::filesystem::create_directory(dir.file("run"));
        std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
        write_file(dir.file("broken.dsp"), std::string("\x12\x01\x02", 3));
        ASSERT_EQ(::mkfifo(dir.file("fifo.dsp").c_str(), 0600), 0);

        std::vector<std::string> args{ZENT_GUI_PATH};
        for (const std::string& a : r.args)
            args.push_back(a == "FIFO" ? dir.file("fifo.dsp") : a == "BROKEN" ? dir.file("broken.dsp") : a);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // The moment of the signal is what the case is about, so it is sent
        // at that time rather than on an event of the program.
        std::this_thread::sleep_for(std::chrono::milliseconds(r.after_ms));
        ::kill(pid, r.signal);
        const int status = wait_for_exit(pid, 30000);
        ASSERT_NE(status, -1) << "still running 30 s after the signal";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // The simulator's folder went with it: the simulator was stopped.
        for (const auto& e : std::filesystem::directory_iterator(tmp))
            EXPECT_NE(e.path().filename().string().rfind("zentdsp-sim-", 0), 0u) << e.path();
    }
}

}  // namespace
}  // namespace zent::test
