/* A minimal stop-and-wait sender in plain C: the floor a download over the
 * serial line can reach on this machine. */
#ifndef ZENT_BENCH_STOP_AND_WAIT_H
#define ZENT_BENCH_STOP_AND_WAIT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens `device` raw at `baud`, sends the `count` frames one after another,
 * each after the reply of the one before (two bytes for a write, none for
 * the mute command, code 116), and closes it. 0 when every reply came within
 * two seconds, -1 otherwise. */
int zent_stop_and_wait(const char* device, int baud, const unsigned char* const* frames, const size_t* lengths,
                       size_t count);

#ifdef __cplusplus
}
#endif

#endif
