// The Windows side of the platform layer: C runtime descriptors (<io.h>) in
// binary mode, with the text-stream conventions of line_ends.h applied here,
// the same way under every C runtime and under Wine. Output goes to the
// descriptor's handle with WriteFile, as a binary-mode _write does, keeping
// the count of a short write: Wine's msvcrt turns one (a pipe whose reader
// goes away half-way) into a failure, EINVAL with no system error behind it.
//
// Nothing waits here for a non-blocking descriptor: the C runtime's
// descriptors block, and the only non-blocking handles Windows has (pipes in
// PIPE_NOWAIT mode) are kept for LAN Manager 2.0 compatibility alone.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "io/os/streams.h"

namespace cropcost::os {

namespace {

unsigned at_most_int(std::size_t size) {
    return static_cast<unsigned>(size < INT_MAX ? size : INT_MAX);
}

// A failed WriteFile as the errno a POSIX system gives, so that the message
// reads the same everywhere. The C runtimes map the errors of a pipe whose
// reader has gone (ERROR_NO_DATA on Windows, ERROR_PIPE_NOT_CONNECTED under
// Wine) to EINVAL, which says nothing useful, and disagree on others.
int write_error(DWORD code) {
    switch (code) {
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED:
            return EPIPE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_HANDLE:
        case ERROR_ACCESS_DENIED:  // a handle opened for reading only
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_NOT_ENOUGH_QUOTA:
        case ERROR_NO_SYSTEM_RESOURCES:
            return ENOMEM;
        case ERROR_INVALID_FUNCTION:
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        default:  // a device or network fault, as a POSIX write reports one
            return EIO;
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
        // 0 at the end of the input (a pipe whose writer has gone included:
        // the C runtime reads ERROR_BROKEN_PIPE as the end); an error ends it
        // too, as it ends a scanf, and is kept.
        if (got < 0) {
            error_ = errno;
            return 0;
        }
        return static_cast<std::size_t>(got);
    });
}

int write_text(int fd, std::string_view text) {
    const std::intptr_t os_handle = _get_osfhandle(fd);
    // -2: a standard stream the program was started without, in the UCRT.
    if (os_handle == -1 || os_handle == -2) {
        return EBADF;
    }
    // The C runtime hands the handle out as an integer.
    auto* const handle = reinterpret_cast<HANDLE>(os_handle);  // NOLINT(performance-no-int-to-ptr)
    int error = 0;
    // A flush of the 64 KiB output buffer then takes at most two writes,
    // however many CRs its LFs add.
    char scratch[std::size_t{64} * 1024];
    encode_crlf(text, scratch, sizeof scratch, [&](std::string_view bytes) {
        while (!bytes.empty()) {
            DWORD written = 0;
            if (WriteFile(handle, bytes.data(), at_most_int(bytes.size()), &written, nullptr) == 0) {
                error = write_error(GetLastError());
                return false;
            }
            // Success with nothing taken: nothing more will fit, and trying
            // again would spin. Microsoft's _write says ENOSPC here too.
            if (written == 0) {
                error = ENOSPC;
                return false;
            }
            // Short after part of the bytes, as when the reader goes away
            // half-way: the next write reports why.
            bytes.remove_prefix(written);
        }
        return true;
    });
    return error;
}

}  // namespace cropcost::os
