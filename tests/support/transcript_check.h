// The one shape every run's output has, whatever the input: the first
// prompt, max(count, 0) crop prompts numbered from 1 in order, then one
// "cost=N" line with N a 32-bit integer, and nothing else.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "dialogue_support.h"

namespace cropcost::testing_support {

// What is wrong with `output` as the whole output of a run whose crop count
// was read as `count`; empty when nothing is.
inline std::string transcript_problem(std::string_view output, std::int32_t count) {
    if (!output.starts_with(first_prompt)) {
        return "the output does not start with the first prompt";
    }
    output.remove_prefix(first_prompt.size());
    for (long ordinal = 1; ordinal <= count; ++ordinal) {
        const std::string prompt = crop_prompt(ordinal);
        if (!output.starts_with(prompt)) {
            return "crop prompt " + std::to_string(ordinal) + " of " + std::to_string(count) +
                   " is missing or wrong";
        }
        output.remove_prefix(prompt.size());
    }
    constexpr std::string_view label = "cost=";
    if (!output.starts_with(label) || !output.ends_with('\n')) {
        return "after the crop prompts comes something other than one cost line";
    }
    const std::string_view number = output.substr(label.size(), output.size() - label.size() - 1);
    std::int32_t cost = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), cost);
    if (parsed.ec != std::errc{} || parsed.ptr != number.data() + number.size()) {
        return "the cost line does not hold one 32-bit integer: \"" + std::string(number) + "\"";
    }
    // from_chars takes "007" and "-0"; the program must not write them.
    if (number != std::to_string(cost)) {
        return "the cost is not written the plain way: \"" + std::string(number) + "\"";
    }
    return {};
}

}  // namespace cropcost::testing_support
