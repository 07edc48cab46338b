// The console dialogue: prompts, reads, the crop loop and the result line.
#pragma once

#include <cstdint>

#include "io/input.h"
#include "io/output.h"

namespace cropcost {

// Asks for `count` crops, one numbered prompt and one "%d %c" read each, and
// adds up their values in a float total. A failed read reuses the size and
// kind of the pass before it. Returns 0 for a count of zero or less. Stops
// early, with a meaningless total, once `out` has failed.
float sum_crops(std::int32_t count, Input& in, Output& out);

// One whole run: the first prompt, the "%d%f%f" read, the crops, and the
// "cost=N" line. Leaves the result in `out` (not flushed). Stops as soon as
// writing fails, when the full buffer is written out mid-run or flushed
// before a read that could wait (the input then counts as ended and the crop
// loop ends): out.error() then says why.
void run_dialogue(Input& in, Output& out);

}  // namespace cropcost
