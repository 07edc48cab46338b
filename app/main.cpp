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
    if (!out.flush()) {
        std::fprintf(stderr, "cropcost: write error: %s\n", std::strerror(out.error()));
        return 1;
    }
    return 0;
}
