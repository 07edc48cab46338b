/*
 * Moves pending bytes into a string or a descriptor, turning a failed descriptor write into an
 * exception.
 */
#include "output.h"

#include "os/streams.h"

namespace cropcost {

namespace {

void write_all(int fd, std::string_view text) {
    if (const std::error_code error = os::write_text(fd, text)) {
        throw WriteError(error);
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
        write_all(fd_, {buffer_, used_});
    }
    // Skipped when write_all() throws, so the bytes stay pending.
    used_ = 0;
}

void Output::write_slow(std::string_view text) {
    flush();
    // Earlier bytes are out, so order holds; 65536 bytes or more skip the copy.
    if (text.size() >= buffer_size) {
        if (sink_ != nullptr) {
            sink_->append(text);
        } else {
            write_all(fd_, text);
        }
        return;
    }
    std::memcpy(buffer_, text.data(), text.size());
    used_ = text.size();
}

}  // namespace cropcost
