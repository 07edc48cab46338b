// What the POSIX process runners, over pipes and at a terminal, share.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace cropcost::testing_support {

using Clock = std::chrono::steady_clock;

inline void close_fd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// The time left until `end` as a poll timeout: 0 once it has passed.
inline int remaining_ms(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// `command` as execv and posix_spawn take it: pointers into its words, then
// a null pointer.
inline std::vector<char*> argument_vector(std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (auto& word : command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace cropcost::testing_support
