/*
 * Sends each frame in turn over a raw serial port and, after every frame longer than three bytes
 * whose code is not mute, waits for a two-byte reply before sending the next; the first failed
 * write or missing reply ends the run with -1.
 */
#include "stop_and_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

enum { kMuteCode = 116, kAckLength = 2, kReplyWaitMs = 2000 };

/* Any rate other than 115200 or 57600 opens the line at 9600. */
static speed_t speed_of(int baud) {
    switch (baud) {
    case 115200: return B115200;
    case 57600: return B57600;
    default: return B9600;
    }
}

/* Each poll waits up to two seconds, and each read takes up to 64 bytes, so bytes beyond `want`
   that arrive in the same read are counted and dropped; silence or a read error gives -1. */
static int read_reply(int fd, size_t want) {
    unsigned char buf[64];
    size_t got = 0;
    while (got < want) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, kReplyWaitMs) <= 0) return -1;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return -1;
        got += (size_t)n;
    }
    return 0;
}

int zent_stop_and_wait(const char* device, int baud, const unsigned char* const* frames, const size_t* lengths,
                       size_t count) {
    const int fd = open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, speed_of(baud));
        tcsetattr(fd, TCSANOW, &t);
    }
    int result = 0;
    /* The loop stops at the first failure, so later frames are never sent. */
    for (size_t i = 0; i < count && result == 0; ++i) {
        if (write(fd, frames[i], lengths[i]) != (ssize_t)lengths[i]) result = -1;
        else if (lengths[i] > 3 && frames[i][3] != kMuteCode) result = read_reply(fd, kAckLength);
    }
    close(fd);
    return result;
}
