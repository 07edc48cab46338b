// Buffered input from a file descriptor, from bytes in memory or from a
// source of the caller's.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/os/streams.h"

namespace cropcost {

class Output;

// Where refills come from when they come from no descriptor: a function that
// puts up to `size` (the whole buffer) bytes at the start of `buffer` and
// returns how many, 0 at the end of the input. It may write anywhere in the
// buffer, as a test does to leave stale bytes past the ones it hands over.
struct InputSource {
    std::size_t (*read)(void* context, char* buffer, std::size_t size);
    void* context;
};

class Input {
public:
    static constexpr int end_of_input = -1;
    static constexpr std::size_t buffer_size = std::size_t{64} * 1024;

    // Reads the descriptor as a text stream of this system.
    explicit Input(int fd) : reader_(fd) {}
    // Reads what `source` hands over, one call per refill.
    explicit Input(InputSource source) : reader_(-1), source_(source) {}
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

    // Why reading the descriptor failed, as an errno value; 0 if no read
    // failed. A failed read ends the input as its end does, so it sticks.
    [[nodiscard]] int error() const { return reader_.error(); }

private:
    int refill();

    os::TextReader reader_;
    Output* tied_ = nullptr;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    bool at_end_ = false;  // sticky: once the input has ended, it is never read again
    // After the members the crop loop reads, so that their places stay put.
    InputSource source_{nullptr, nullptr};
    char buffer_[buffer_size];
};

}  // namespace cropcost
