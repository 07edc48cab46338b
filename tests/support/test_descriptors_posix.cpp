// POSIX, and WASI's subset of it. WASI (preview 1) has neither pipes nor
// tmpfile(), and a program there sees no file unless its runner lends it a
// directory: ctest runs the in-process tests with CROPCOST_WASI_TMP set, for
// which tests/support/run-wasi.mjs lends each run a fresh scratch directory
// as /tmp, and files there stand in for both.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "test_descriptors.h"

namespace cropcost::testing_support {

namespace {

[[noreturn]] void fail(const std::string& what) {
#if defined(__cpp_exceptions)
    throw std::runtime_error(what + " failed");
#else
    std::perror(what.c_str());
    std::abort();
#endif
}

#if defined(__wasi__)
// A name not used before in this run's own directory.
std::string fresh_name() {
    static int made = 0;
    return "/tmp/cropcost-test-" + std::to_string(++made);
}
#endif

}  // namespace

PipeEnds make_pipe() {
#if defined(__wasi__)
    // A file opened twice has two offsets: what is written at one end is
    // read at the other, then the end of the input, as from a pipe whose
    // writer has closed it (a reader of it never waits, though).
    const std::string name = fresh_name();
    const int write_end = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const int read_end = open(name.c_str(), O_RDONLY);
    if (write_end < 0 || read_end < 0 || unlink(name.c_str()) != 0) {
        fail("a file for " + name);
    }
    return {read_end, write_end};
#else
    int fds[2];
    if (pipe(fds) != 0) {
        fail("pipe");
    }
    return {fds[0], fds[1]};
#endif
}

void write_bytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put <= 0) {
            fail("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

void close_descriptor(int fd) {
    close(fd);
}

int descriptor_of(std::FILE* file) {
    return fileno(file);
}

std::FILE* temporary_file() {
#if defined(__wasi__)
    const std::string name = fresh_name();
    std::FILE* const file = std::fopen(name.c_str(), "w+x");
    if (file != nullptr && std::remove(name.c_str()) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
#else
    return std::tmpfile();
#endif
}

}  // namespace cropcost::testing_support
