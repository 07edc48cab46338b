/*
 * Wraps the C runtime's descriptor calls for the tests; a failed pipe or write throws, while a
 * failed close is ignored.
 */
#include <fcntl.h>
#include <io.h>

#include <climits>
#include <stdexcept>

#include "test_descriptors.h"

namespace cropcost::testing_support {

PipeEnds make_pipe() {
    int fds[2];
    // Binary: the bytes are the test's own, untranslated by the C runtime.
    if (_pipe(fds, 65536, _O_BINARY) != 0) {
        throw std::runtime_error("_pipe failed");
    }
    return {fds[0], fds[1]};
}

void write_bytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // _write returns the count as an int, so no single call may ask for more than INT_MAX.
        const unsigned chunk = bytes.size() < INT_MAX ? static_cast<unsigned>(bytes.size()) : INT_MAX;
        const int put = _write(fd, bytes.data(), chunk);
        // Zero counts as failure too: `bytes` would never shrink and the loop never end.
        if (put <= 0) {
            throw std::runtime_error("_write failed");
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

void close_descriptor(int fd) {
    _close(fd);
}

int descriptor_of(std::FILE* file) {
    return _fileno(file);
}

std::FILE* temporary_file() {
    return std::tmpfile();
}

}  // namespace cropcost::testing_support
