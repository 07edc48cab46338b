// cropcost: asks for crops and rain values and prints the cost.
#include <cstdio>

#include "dialogue.h"
#include "input.h"
#include "os/streams.h"
#include "output.h"

int main() {
    cropcost::os::prepare_standard_streams();
    // Both buffers are large; keep them off the stack.
    static cropcost::Output out(cropcost::os::standard_output);
    static cropcost::Input in(cropcost::os::standard_input);
    in.tie(&out);
    try {
        cropcost::run_dialogue(in, out);
        out.flush();
    } catch (const cropcost::WriteError& error) {
        std::fprintf(stderr, "cropcost: write error: %s\n", error.code().message().c_str());
        return 1;
    }
    return 0;
}
