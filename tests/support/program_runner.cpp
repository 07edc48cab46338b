// The parts of the process runner that are the same on every system.
#include <string>
#include <utility>

#include "program_runner.h"

namespace cropcost::testing_support {

Finished run_program(std::string_view input, const RunOptions& options) {
    bool given = false;
    return run_program(
        [&]() -> std::string_view { return std::exchange(given, true) ? std::string_view{} : input; },
        options);
}

std::string Session::take_line() {
    const auto newline = pending_.find('\n');
    if (newline == std::string::npos) {
        return {};
    }
    std::string line = pending_.substr(0, newline + 1);
    pending_.erase(0, newline + 1);
    return line;
}

}  // namespace cropcost::testing_support
