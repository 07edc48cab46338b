// The POSIX side of the platform layer: text is the bytes as they are.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "io/os/streams.h"

namespace cropcost::os {

namespace {

// Waits until `fd` is ready for `events`, as a blocking descriptor would.
// POLLERR, POLLHUP and POLLNVAL count as ready: the next read or write
// reports them. False, with errno set, if poll itself fails.
bool wait_until_ready(int fd, short events) {
    pollfd ready{fd, events, 0};
    for (;;) {
        if (::poll(&ready, 1, -1) >= 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

// POSIX lets the two differ; where they are one (Linux), one test.
bool would_block(int error) {
#if EWOULDBLOCK != EAGAIN
    if (error == EWOULDBLOCK) {
        return true;
    }
#endif
    return error == EAGAIN;
}

}  // namespace

void prepare_standard_streams() {}

std::size_t TextReader::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // A descriptor left non-blocking (a terminal's file shared with
        // another program, say) is waited for, not taken as ended.
        if (errno == EINTR || (would_block(errno) && wait_until_ready(fd_, POLLIN))) {
            continue;
        }
        // The read's error, or poll's where waiting failed.
        error_ = errno;
        return 0;
    }
}

int write_text(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written >= 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        // A reader slower than this program fills a non-blocking pipe or
        // terminal: wait for it rather than lose the transcript.
        if (errno == EINTR || (would_block(errno) && wait_until_ready(fd, POLLOUT))) {
            continue;
        }
        return errno;
    }
    return 0;
}

}  // namespace cropcost::os
