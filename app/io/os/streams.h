// The platform layer: the only code that knows the operating system. It reads
// and writes the descriptors behind the standard streams, waits where a
// non-blocking one would block, sets the standard streams' mode and says what
// a write error is. posix.cpp and windows.cpp are its two sides; the build
// compiles the one for its system.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/os/line_ends.h"

namespace cropcost::os {

// The C runtime's numbers for the standard streams, on every system.
inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;

// Puts standard input and output in the mode TextReader and write_text
// expect. Call it once, before either is used.
void prepare_standard_streams();

// Reads a descriptor as a C text stream of this system reads it.
class TextReader {
public:
    explicit TextReader(int fd) : fd_(fd) {}

    // Up to `size` (at least 2) bytes of text into `buffer`, waiting for them
    // as a blocking read would. Returns 0 at the end of the input, and after a
    // read error, which ends the input just as it ends a scanf; error() then
    // says why.
    std::size_t read(char* buffer, std::size_t size);

    // Why the last read failed, as an errno value; 0 while none has. The
    // caller reads no more after a failure, so it is the first one.
    [[nodiscard]] int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
    [[maybe_unused]] CrlfDecoder crlf_;  // Windows only
};

// Writes all of `text` to a descriptor as a C text stream of this system
// writes it, waiting while a non-blocking one is full. Returns 0, or the
// error that stopped it as an errno value.
int write_text(int fd, std::string_view text);

}  // namespace cropcost::os
