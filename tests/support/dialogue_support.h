// The exact text a run writes, for building expected transcripts, and a
// whole run in memory to compare the program with.
#pragma once

#include <string>
#include <string_view>

#include "dialogue.h"
#include "input.h"
#include "output.h"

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
    Output out(screen);
    run_dialogue(in, out);
    out.flush();
    return screen;
}

}  // namespace cropcost::testing_support
