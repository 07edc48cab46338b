#include <unistd.h>

#include <stdexcept>

#include "test_descriptors.h"

namespace cropcost::testing_support {

PipeEnds make_pipe() {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    return {fds[0], fds[1]};
}

void write_bytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put <= 0) {
            throw std::runtime_error("write failed");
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

}  // namespace cropcost::testing_support
