#include "input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "output.h"

namespace cropcost {

int Input::refill() {
    if (at_end_) {
        return end_of_input;
    }
    if (tied_ != nullptr) {
        tied_->flush();
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
        if (got > 0) {
            next_ = buffer_;
            end_ = buffer_ + got;
            return static_cast<unsigned char>(*next_);
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor: wait for it as a blocking one would.
            pollfd ready{fd_, POLLIN, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        // The end of input; a read error ends the input the same way, as a
        // failed scanf read would.
        at_end_ = true;
        return end_of_input;
    }
}

}  // namespace cropcost
