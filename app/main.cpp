// cropcost: asks for crops and rain values and prints the cost.
#include <cstdio>
#include <cstring>

#include "dialogue.h"
#include "input.h"
#include "os/streams.h"
#include "output.h"

namespace {

// Both buffers are large: kept off the stack, and at namespace scope so that
// they need no guard of a function's static.
cropcost::Output out(cropcost::os::standard_output);
cropcost::Input in(cropcost::os::standard_input);

}  // namespace

int main() {
    cropcost::os::prepare_standard_streams();
    in.tie(&out);
    cropcost::run_dialogue(in, out);
    if (!out.flush()) {
        std::fprintf(stderr, "cropcost: write error: %s\n", std::strerror(out.error()));
        return 1;
    }
    return 0;
}
