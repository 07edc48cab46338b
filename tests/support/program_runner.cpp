// The parts of the process runner that are the same on every system.
#include <utility>

#include "program_runner.h"

namespace cropcost::testing_support {

Finished run_program(std::string_view input, const RunOptions& options) {
    bool given = false;
    return run_program(
        [&]() -> std::string_view { return std::exchange(given, true) ? std::string_view{} : input; },
        options);
}

}  // namespace cropcost::testing_support
