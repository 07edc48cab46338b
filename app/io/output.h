// Buffered output to a file descriptor or to a sink of the caller's.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace cropcost {

// Where flushed bytes go when they go to no descriptor: a function that
// takes all of `text` and returns 0, or an errno value for why it could not.
struct OutputSink {
    int (*write)(void* context, std::string_view text);
    void* context;
};

class Output {
public:
    // A pipe's default capacity: larger writes block half-way and stop the
    // reader and this program overlapping (128 and 256 KiB measured slower).
    static constexpr std::size_t buffer_size = std::size_t{64} * 1024;

    // Writes to the descriptor as a text stream of this system.
    explicit Output(int fd) : fd_(fd) {}
    explicit Output(OutputSink sink) : sink_(sink) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() = default;  // never flushes: a lost write must be reported, not swallowed

    void write(std::string_view text) {
        if (text.size() > buffer_size - used_) {
            write_slow(text);
            return;
        }
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
    }

    // For a loop of small writes through a pointer of its own, which a
    // compiler keeps in a register where it reloads a member after every
    // byte store: the free part of the buffer is [free_space(), buffer_end()).
    // wrote_to(end) makes the bytes up to `end` pending; call it before any
    // other call on this Output and before anything that may flush it.
    [[nodiscard]] char* free_space() { return buffer_ + used_; }
    [[nodiscard]] const char* buffer_end() const { return buffer_ + buffer_size; }
    void wrote_to(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

    // Hands everything pending to the descriptor or sink. Like a C stream's
    // error indicator, the first failure sticks: from then on nothing more is
    // written (what is pending is dropped) and flush() keeps returning false,
    // so a caller may check once, after its last write.
    bool flush();

    // Why writing failed, as an errno value; 0 while every write succeeded.
    [[nodiscard]] int error() const { return error_; }

private:
    void write_slow(std::string_view text);
    void hand_over(std::string_view text);

    int fd_ = -1;
    OutputSink sink_{nullptr, nullptr};
    int error_ = 0;
    std::size_t used_ = 0;
    char buffer_[buffer_size];
};

}  // namespace cropcost
