// An Output that collects what it writes in a string, for tests that run the
// dialogue in memory.
#pragma once

#include <string>
#include <string_view>

#include "io/output.h"

namespace cropcost::testing_support {

// The sink for Output(OutputSink): every flush appends to `screen`.
inline OutputSink into(std::string& screen) {
    return {[](void* context, std::string_view text) {
                static_cast<std::string*>(context)->append(text);
                return 0;
            },
            &screen};
}

}  // namespace cropcost::testing_support
