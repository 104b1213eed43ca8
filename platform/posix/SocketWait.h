#pragma once
// poll() that a signal does not cut short: an interrupted wait resumes for the time left.
#include <poll.h>

// As poll(): the number of ready entries, 0 when timeoutMs (-1: without limit) passed, -1 with errno.
int PollResumed(pollfd* entries, nfds_t count, int timeoutMs);
