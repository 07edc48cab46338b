// cropcost: asks for crops and rain values and prints the cost.
#include <cstdio>
#include <cstring>

#include "dialogue.h"
#include "io/input.h"
#include "io/os/streams.h"
#include "io/output.h"

int main() {
    cropcost::os::prepare_standard_streams();
    // 128 KiB of buffers on main's stack, which every target makes far
    // larger: 8 MiB by default on Linux, 2 MiB as mingw-w64 links a Windows
    // program, 1 MiB as the WASI build links it (cmake/CompilerFlags.cmake).
    cropcost::Output out(cropcost::os::standard_output);
    cropcost::Input in(cropcost::os::standard_input);
    in.tie(&out);
    cropcost::run_dialogue(in, out);
    // A failed read ends the input as its end does, so the dialogue still
    // writes every prompt and the cost; but a result made of part of the
    // input is not a success. Once the output has failed nothing more is
    // read, so when both fail the read failed first, and both are said in
    // that order.
    const bool written = out.flush();
    if (in.error() != 0) {
        std::fprintf(stderr, "cropcost: read error: %s\n", std::strerror(in.error()));
    }
    if (!written) {
        std::fprintf(stderr, "cropcost: write error: %s\n", std::strerror(out.error()));
    }
    return written && in.error() == 0 ? 0 : 1;
}
