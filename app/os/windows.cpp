// The Windows side of the platform layer: C runtime descriptors (<io.h>) in
// binary mode, with the text-stream conventions of line_ends.h applied here,
// the same way under every C runtime and under Wine.
//
// Nothing waits here for a non-blocking descriptor: the C runtime's
// descriptors block, and the only non-blocking handles Windows has (pipes in
// PIPE_NOWAIT mode) are kept for LAN Manager 2.0 compatibility alone.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "streams.h"

namespace cropcost::os {

namespace {

unsigned at_most_int(std::size_t size) {
    return static_cast<unsigned>(size < INT_MAX ? size : INT_MAX);
}

// A failed _write as the errno a POSIX system gives, so that the message
// reads the same everywhere. The C runtimes map the Win32 errors of a pipe
// whose reader has gone (ERROR_NO_DATA on Windows, ERROR_PIPE_NOT_CONNECTED
// under Wine) to EINVAL, which would say nothing useful.
std::error_code write_error() {
    switch (_doserrno) {
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED:
            return {EPIPE, std::generic_category()};
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return {ENOSPC, std::generic_category()};
        default:
            return {errno, std::generic_category()};
    }
}

}  // namespace

void prepare_standard_streams() {
    // Text mode in the C runtime would translate line ends itself, but not
    // the same way in every runtime version and under Wine.
    _setmode(standard_input, _O_BINARY);
    _setmode(standard_output, _O_BINARY);
}

std::size_t TextReader::read(char* buffer, std::size_t size) {
    return crlf_.read(buffer, size, [this](char* where, std::size_t room) -> std::size_t {
        const int got = _read(fd_, where, at_most_int(room));
        // 0 at the end of the input; an error ends it too, as it ends a scanf.
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    });
}

std::error_code write_text(int fd, std::string_view text) {
    std::error_code error;
    // A flush of the 64 KiB output buffer then takes at most two writes,
    // however many CRs its LFs add.
    char scratch[std::size_t{64} * 1024];
    encode_crlf(text, scratch, sizeof scratch, [&](std::string_view bytes) {
        while (!bytes.empty()) {
            _doserrno = 0;  // a failure without a system call leaves it as it was
            const int written = _write(fd, bytes.data(), at_most_int(bytes.size()));
            if (written < 0) {
                error = write_error();
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    });
    return error;
}

}  // namespace cropcost::os
