#include "io/input.h"

#include "io/output.h"

namespace cropcost {

int Input::refill() {
    if (at_end_) {
        return end_of_input;
    }
    // With the prompt lost nobody will answer it: the input ends here
    // rather than wait, and the caller finds the output's error.
    if (tied_ != nullptr && !tied_->flush()) {
        at_end_ = true;
        return end_of_input;
    }
    const std::size_t got = source_.read != nullptr ? source_.read(source_.context, buffer_, sizeof buffer_)
                                                    : reader_.read(buffer_, sizeof buffer_);
    if (got == 0) {
        at_end_ = true;
        return end_of_input;
    }
    next_ = buffer_;
    end_ = buffer_ + got;
    return static_cast<unsigned char>(*next_);
}

}  // namespace cropcost
