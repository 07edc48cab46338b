/*
 * Refills the buffer once peek() has drained it, and returns the new first byte unconsumed.
 */
#include "input.h"

#include "output.h"

namespace cropcost {

int Input::refill() {
    if (at_end_) {
        return end_of_input;
    }
    if (tied_ != nullptr) {
        tied_->flush();
    }
    const std::size_t got = reader_.read(buffer_, sizeof buffer_);
    if (got == 0) {
        at_end_ = true;
        return end_of_input;
    }
    next_ = buffer_;
    end_ = buffer_ + got;
    // Unsigned, so that a 0xFF byte gives 255 and not -1, end_of_input.
    return static_cast<unsigned char>(*next_);
}

}  // namespace cropcost
