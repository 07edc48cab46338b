#include "dialogue.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "cost.h"
#include "crop_formulas.h"
#include "crop_prompt.h"
#include "read/crop_line.h"
#include "read/scan.h"

namespace cropcost {

namespace {

struct Crop {
    std::int32_t size;
    char kind;
};

// "%d %c" by the exact reader, for the lines the fast path leaves. Takes and
// returns the values rather than references to the loop's: their addresses
// would keep them in memory for the whole loop.
Crop read_crop_exactly(Input& in, Crop crop) {
    if (scan_int(in, crop.size)) {
        skip_space(in);
        scan_char(in, crop.kind);
    }
    return crop;
}

}  // namespace

float sum_crops(std::int32_t count, Input& in, Output& out) {
    float total = 0.0F;
    // Not reset between passes: a failed read works on the previous crop's
    // values. Before the first success they are zero and NUL.
    // Two variables, not a Crop: a compiler would keep a Crop packed in one
    // register and repack it on every pass.
    std::int32_t size = 0;
    char kind = '\0';
    CropPrompt prompt(0);   // next() before each prompt: no test for the first
    std::int32_t pass = 0;  // crops begun
    // The loop writes and reads through pointers of its own, kept in
    // registers; `out` and `in` catch up before anything else may use them
    // (a write that may flush, the exact reader, which may read and flush).
    char* put = out.free_space();
    const char* get = in.buffered().data();
    const char* get_end = get + in.buffered().size();
    const auto catch_up = [&] {
        out.wrote_to(put);
        in.consume(static_cast<std::size_t>(get - in.buffered().data()));
    };
    // After anything that may have flushed: a write error ends the loop once
    // the crop under way is done. Only this, not a check per crop, sees it.
    const auto resume = [&] {
        put = out.free_space();
        get = in.buffered().data();
        get_end = get + in.buffered().size();
        if (out.error() != 0) {
            count = pass;
        }
    };
    const auto read_exactly = [&] {
        catch_up();
        const Crop read = read_crop_exactly(in, {size, kind});
        size = read.size;
        kind = read.kind;
        resume();
    };
    // The prompt's whole block, a constant size, takes a few register moves
    // where a copy of its length calls memcpy; the bytes past the text land
    // in free space, where the next write covers them.
    const auto write_prompt_block = [&] {
        std::memcpy(put, prompt.block(), CropPrompt::block_size);
        put += prompt.text().size();
    };
    const auto add_crop = [&] { total = formulas::add_crop(total, size, kind); };

    constexpr auto block = static_cast<std::ptrdiff_t>(CropPrompt::block_size);
    constexpr auto window = static_cast<std::ptrdiff_t>(crop_line::window_size);
    constexpr auto longest_line = static_cast<std::ptrdiff_t>(crop_line::longest_line);
    while (pass < count) {
        // The crops that surely fit in both buffers, which then go without a
        // check of either: a prompt block each in the output's, and in the
        // input's a whole window for each beyond the longest line for each
        // before it. A line the fast path leaves ends the run, as the exact
        // reader may move both buffers.
        const std::ptrdiff_t in_room = get_end - get;
        std::ptrdiff_t run = std::min<std::ptrdiff_t>(count - pass, (out.buffer_end() - put) / block);
        run = in_room < window ? 0 : std::min(run, (in_room - window) / longest_line + 1);
        pass += static_cast<std::int32_t>(run);
        for (; run > 0; --run) {
            prompt.next();
            write_prompt_block();
            const std::size_t plain = scan_plain_crop_line(get, size, kind);
            if (plain != 0) [[likely]] {
                get += plain;
            } else {
                pass -= static_cast<std::int32_t>(run - 1);  // the run's crops after this one
                run = 1;
                read_exactly();
            }
            add_crop();
        }
        if (pass == count) {
            break;
        }
        // Near the end of a buffer: one crop with every check.
        prompt.next();
        ++pass;
        if (out.buffer_end() - put >= block) {
            write_prompt_block();
        } else {
            catch_up();
            out.write(prompt.text());  // flushed exactly when write() would
            resume();
        }
        const std::size_t plain =
            scan_plain_crop_line({get, static_cast<std::size_t>(get_end - get)}, size, kind);
        if (plain != 0) {
            get += plain;
        } else {
            read_exactly();
        }
        add_crop();
    }
    catch_up();
    return total;
}

void run_dialogue(Input& in, Output& out) {
    out.write("enter num of crops, and pre and prepre rain\n");
    // A failed item stops the read; it and the items after it stay zero.
    std::int32_t count = 0;
    float pre = 0.0F;
    float prepre = 0.0F;
    if (scan_int(in, count) && scan_float(in, pre)) {
        scan_float(in, prepre);
    }

    const float total = sum_crops(count, in, out);
    const float net = net_amount(total, rain_average(pre, prepre));
    const std::int32_t cost = compute_cost(net);

    // snprintf rather than to_chars, whose digits libc++ keeps in its shared library.
    char line[32];
    const int length = std::snprintf(line, sizeof line, "cost=%d\n", cost);
    out.write({line, static_cast<std::size_t>(length)});
}

}  // namespace cropcost
