// The text-stream conventions of Windows, where C's text streams write every
// LF as CRLF, read CRLF as LF, and take Ctrl-Z as the end of the input. Plain
// code without system calls, so that every build tests it; only the Windows
// side of the platform layer applies it.
#pragma once

#include <cstddef>
#include <string_view>

namespace cropcost::os {

// The reading side, applied block by block as raw bytes arrive.
class CrlfDecoder {
public:
    static constexpr char ctrl_z = '\x1a';

    // Fills `buffer` (at least 2 bytes) with text and returns its length,
    // 0 once the text has ended. `read_raw(where, room)` supplies the raw
    // bytes: it returns how many it put at `where`, 0 at the end of the input.
    template <typename ReadRaw>
    std::size_t read(char* buffer, std::size_t size, ReadRaw read_raw) {
        while (!ended_) {
            // A CR held back from the block before goes in front of this one.
            std::size_t start = 0;
            if (held_cr_) {
                buffer[start++] = '\r';
            }
            const std::size_t got = read_raw(buffer + start, size - start);
            if (got == 0) {
                ended_ = true;
                held_cr_ = false;
                return start;  // no LF came after that CR: it is text
            }
            const std::size_t text = decode(buffer, start + got);
            if (text > 0) {
                return text;
            }
        }
        return 0;
    }

private:
    // Turns raw bytes into text in place and returns the text's length. A CR
    // at the very end is held back until the next block shows whether an LF
    // follows; at Ctrl-Z the text ends and the rest is dropped.
    std::size_t decode(char* data, std::size_t size);

    bool held_cr_ = false;
    bool ended_ = false;  // by Ctrl-Z or by the end of the raw input: never read again
};

// The writing side: hands the bytes of `text`, every LF as CRLF, to
// `put(bytes)` in pieces of at most `scratch_size` (at least 2) bytes built
// in `scratch`. Stops early, returning false, when `put` returns false.
template <typename Put>
bool encode_crlf(std::string_view text, char* scratch, std::size_t scratch_size, Put put) {
    std::size_t used = 0;
    for (const char c : text) {
        if (used + 2 > scratch_size) {
            if (!put(std::string_view(scratch, used))) {
                return false;
            }
            used = 0;
        }
        if (c == '\n') {
            scratch[used++] = '\r';
        }
        scratch[used++] = c;
    }
    return used == 0 || put(std::string_view(scratch, used));
}

}  // namespace cropcost::os
