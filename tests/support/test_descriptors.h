// Raw descriptors for the tests of the descriptor reader, on either system.
#pragma once

#include <cstdio>
#include <string_view>

namespace cropcost::testing_support {

struct PipeEnds {
    int read = -1;
    int write = -1;
};

// A new pipe (under WASI a stand-in: see test_descriptors_posix.cpp); stops
// the test if the system will not make one.
PipeEnds make_pipe();

// Writes all of `bytes`; stops the test on failure.
void write_bytes(int fd, std::string_view bytes);

void close_descriptor(int fd);

// The descriptor under a C stream.
int descriptor_of(std::FILE* file);

// A new empty file open for reading and writing, gone once closed, as
// std::tmpfile() makes (which WASI lacks); null if none can be made.
std::FILE* temporary_file();

}  // namespace cropcost::testing_support
