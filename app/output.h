// Buffered output to a file descriptor or to a string.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace cropcost {

// Thrown when the output cannot be written: the run must stop rather than
// compute results nobody receives.
class WriteError : public std::system_error {
public:
    using std::system_error::system_error;
};

class Output {
public:
    // A pipe's default capacity: larger writes block half-way and stop the
    // reader and this program overlapping (128 and 256 KiB measured slower).
    static constexpr std::size_t buffer_size = std::size_t{64} * 1024;

    // Writes to the descriptor as a text stream of this system.
    explicit Output(int fd) : fd_(fd) {}
    explicit Output(std::string& sink) : sink_(&sink) {}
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

    // Writes the first `length` bytes of `block`, as write() does. Copying
    // the whole block, a constant size, takes a few register moves where a
    // copy of `length` bytes calls memcpy; the bytes past `length` land
    // beyond what is pending, and the next write covers them.
    template <std::size_t BlockSize>
    void write_block(const char (&block)[BlockSize], std::size_t length) {
        if (BlockSize <= buffer_size - used_) [[likely]] {
            std::memcpy(buffer_ + used_, block, BlockSize);
            used_ += length;
            return;
        }
        write({block, length});  // near the buffer's end: flushed exactly when write() would
    }

    // Hands everything pending to the sink; throws WriteError on failure.
    void flush();

private:
    void write_slow(std::string_view text);

    int fd_ = -1;
    std::string* sink_ = nullptr;
    std::size_t used_ = 0;
    char buffer_[buffer_size];
};

}  // namespace cropcost
