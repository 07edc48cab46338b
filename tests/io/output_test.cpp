// The output's first write error: kept, reported, and the end of writing,
// and the dialogue stopping at it.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "dialogue.h"
#include "io/input.h"
#include "io/output.h"
#include "scan_support.h"

namespace {

// A sink that takes `good_writes` flushes and then fails each later one with
// the next errno of its list.
struct FailingSink {
    int good_writes = 0;
    int calls = 0;
    std::string taken;

    cropcost::OutputSink sink() {
        return {[](void* context, std::string_view text) {
                    auto& self = *static_cast<FailingSink*>(context);
                    constexpr int errors[] = {EIO, ENOSPC};
                    const int call = self.calls++;
                    if (call < self.good_writes) {
                        self.taken.append(text);
                        return 0;
                    }
                    return errors[(call - self.good_writes) % 2];
                },
                this};
    }
};

TEST(OutputError, FirstErrorSticksAndNothingMoreIsWritten) {
    FailingSink failing;
    failing.good_writes = 1;
    cropcost::Output out(failing.sink());
    out.write("one\n");
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(out.error(), 0);
    out.write("two\n");
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(out.error(), EIO);
    out.write("three\n");
    out.write(std::string(cropcost::Output::buffer_size + 1, 'x'));  // past the buffer: written directly
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(out.error(), EIO);  // the first error, not the sink's later ENOSPC
    EXPECT_EQ(failing.calls, 2);
    EXPECT_EQ(failing.taken, "one\n");
}

TEST(OutputError, DialogueStopsAtTheFirstFailedFlush) {
    // 5,000 crops' prompts fill the output buffer several times over; the
    // first flush fails, and the loop must stop there, leaving later crops
    // unread, rather than go on reading and writing into the void.
    constexpr int crops = 5000;
    std::string input = std::to_string(crops) + " 0 0\n";
    for (int i = 0; i < crops; ++i) {
        input += "1 a\n";
    }
    FailingSink failing;
    cropcost::Input in(input);
    cropcost::Output out(failing.sink());
    cropcost::run_dialogue(in, out);
    EXPECT_EQ(out.error(), EIO);
    EXPECT_EQ(failing.calls, 1);
    const std::string rest = cropcost::testing_support::rest_of(in);
    EXPECT_GT(rest.size(), input.size() / 2);
}

}  // namespace
