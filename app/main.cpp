// cropcost: asks for crops and rain values and prints the cost.
#include <unistd.h>

#include <cstdio>

#include "dialogue.h"
#include "input.h"
#include "output.h"

int main() {
    // Both buffers are large; keep them off the stack.
    static cropcost::Output out(STDOUT_FILENO);
    static cropcost::Input in(STDIN_FILENO);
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
