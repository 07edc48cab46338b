/*
 * Drains the buffer to a descriptor or a caller's function until the first error, then discards.
 */
#include "io/output.h"

#include "io/os/streams.h"

namespace cropcost {

void Output::hand_over(std::string_view text) {
    if (error_ != 0) {
        return;
    }
    error_ = sink_.write != nullptr ? sink_.write(sink_.context, text) : os::write_text(fd_, text);
}

bool Output::flush() {
    if (used_ != 0) {
        hand_over({buffer_, used_});
        // Cleared even after a failure, so write() regains its room.
        used_ = 0;
    }
    return error_ == 0;
}

void Output::write_slow(std::string_view text) {
    flush();
    if (text.size() >= buffer_size) {
        hand_over(text);
        return;
    }
    // Fits from the start: flush() emptied the buffer.
    std::memcpy(buffer_, text.data(), text.size());
    used_ = text.size();
}

}  // namespace cropcost
