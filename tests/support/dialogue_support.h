// The exact text a run writes, for building expected transcripts, and a
// whole run in memory to compare the program with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dialogue.h"
#include "io/input.h"
#include "io/output.h"
#include "read/scan.h"
#include "string_sink.h"

namespace cropcost::testing_support {

inline const std::string first_prompt = "enter num of crops, and pre and prepre rain\n";

inline std::string crop_prompt(long ordinal) {
    return "enter size and kind (a=apple,b=banana) of crop no. " + std::to_string(ordinal) + "\n";
}

// The whole output of a run that asks for `crops` crops and prints `cost`.
inline std::string transcript(long crops, long cost) {
    std::string text = first_prompt;
    for (long ordinal = 1; ordinal <= crops; ++ordinal) {
        text += crop_prompt(ordinal);
    }
    return text + "cost=" + std::to_string(cost) + "\n";
}

// Everything one run writes for `input`, the whole input given in memory.
inline std::string run_in_memory(std::string_view input) {
    std::string screen;
    Input in(input);
    Output out(into(screen));
    run_dialogue(in, out);
    out.flush();
    return screen;
}

// The crop count as the dialogue's first read takes it: 0 when it fails.
inline std::int32_t count_read_from(std::string_view input) {
    Input in(input);
    std::int32_t count = 0;
    scan_int(in, count);
    return count;
}

// One whole run for a table of cases: the input, and the number of crop
// prompts and the cost it must print.
struct RunCase {
    const char* name;
    std::string input;
    long crops;
    long cost;
};

}  // namespace cropcost::testing_support
