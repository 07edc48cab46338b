// cropcost: asks for crops and rain values and prints the cost.
#include <cstdio>
#include <cstring>
#include <optional>

#include "dialogue.h"
#include "input.h"
#include "os/streams.h"
#include "output.h"

namespace {

// Both buffers are large: kept off the stack, at namespace scope so that they
// need no guard of a function's static, and empty until main constructs them,
// so that they start zero-filled (.bss) and take no room in the program file,
// where a compiler would lay out a constructed object whole.
std::optional<cropcost::Output> out;
std::optional<cropcost::Input> in;

}  // namespace

int main() {
    cropcost::os::prepare_standard_streams();
    out.emplace(cropcost::os::standard_output);
    in.emplace(cropcost::os::standard_input);
    in->tie(&*out);
    cropcost::run_dialogue(*in, *out);
    if (!out->flush()) {
        std::fprintf(stderr, "cropcost: write error: %s\n", std::strerror(out->error()));
        return 1;
    }
    return 0;
}
