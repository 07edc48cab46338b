#include "output.h"

#include <unistd.h>

#include <cerrno>

namespace cropcost {

namespace {

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw WriteError(errno, std::generic_category());
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void Output::flush() {
    if (used_ == 0) {
        return;
    }
    if (sink_ != nullptr) {
        sink_->append(buffer_, used_);
    } else {
        write_all(fd_, buffer_, used_);
    }
    used_ = 0;
}

void Output::write_slow(std::string_view text) {
    flush();
    if (text.size() >= buffer_size) {
        if (sink_ != nullptr) {
            sink_->append(text);
        } else {
            write_all(fd_, text.data(), text.size());
        }
        return;
    }
    std::memcpy(buffer_, text.data(), text.size());
    used_ = text.size();
}

}  // namespace cropcost
