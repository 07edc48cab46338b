// Raw descriptors for the tests of the descriptor reader, on either system.
#pragma once

#include <cstdio>
#include <string_view>

namespace cropcost::testing_support {

struct PipeEnds {
    int read = -1;
    int write = -1;
};

// A new pipe; throws if the system will not make one.
PipeEnds make_pipe();

// Writes all of `bytes`; throws on failure.
void write_bytes(int fd, std::string_view bytes);

void close_descriptor(int fd);

// The descriptor under a C stream.
int descriptor_of(std::FILE* file);

}  // namespace cropcost::testing_support
