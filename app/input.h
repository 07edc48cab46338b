// Buffered input from a file descriptor or from bytes in memory.
#pragma once

#include <cstddef>
#include <string_view>

#include "os/streams.h"

namespace cropcost {

class Output;

class Input {
public:
    static constexpr int end_of_input = -1;
    static constexpr std::size_t buffer_size = std::size_t{64} * 1024;

    // Reads the descriptor as a text stream of this system.
    explicit Input(int fd) : reader_(fd) {}
    // The bytes are the whole input; they must outlive the Input.
    explicit Input(std::string_view bytes)
        : reader_(-1), next_(bytes.data()), end_(bytes.data() + bytes.size()), at_end_(true) {}
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() = default;

    // Output that is flushed before any read that could wait, so that a
    // prompt is on screen before the program waits for its answer. Once
    // that output has failed, the input counts as ended.
    void tie(Output* output) { tied_ = output; }

    // The next byte (0..255) without consuming it, or end_of_input.
    int peek() {
        if (next_ != end_) {
            return static_cast<unsigned char>(*next_);
        }
        return refill();
    }

    // Consumes the byte the last peek() returned; only valid after a peek()
    // that returned a byte.
    void advance() { ++next_; }

    // The bytes already in memory, for scanning without a check per byte;
    // empty when a read is due.
    [[nodiscard]] std::string_view buffered() const {
        return {next_, static_cast<std::size_t>(end_ - next_)};
    }

    // Consumes `count` bytes of buffered().
    void consume(std::size_t count) { next_ += count; }

private:
    int refill();

    os::TextReader reader_;
    Output* tied_ = nullptr;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    bool at_end_ = false;  // sticky: once the input has ended, it is never read again
    char buffer_[buffer_size];
};

}  // namespace cropcost
