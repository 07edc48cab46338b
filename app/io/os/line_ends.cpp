#include "io/os/line_ends.h"

namespace cropcost::os {

std::size_t CrlfDecoder::decode(char* data, std::size_t size) {
    held_cr_ = false;
    std::size_t out = 0;
    for (std::size_t in = 0; in < size; ++in) {
        const char c = data[in];
        if (c == ctrl_z) {
            ended_ = true;
            return out;
        }
        if (c == '\r') {
            if (in + 1 == size) {
                held_cr_ = true;  // the next block tells
                return out;
            }
            if (data[in + 1] == '\n') {
                continue;  // CRLF: the LF alone stands for it
            }
        }
        data[out++] = c;
    }
    return out;
}

}  // namespace cropcost::os
