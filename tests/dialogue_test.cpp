// The dialogue run in memory: the worked runs, and what failed reads do.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "dialogue.h"
#include "dialogue_support.h"
#include "io/input.h"
#include "io/output.h"
#include "scan_support.h"

namespace {

using cropcost::testing_support::run_in_memory;
using cropcost::testing_support::RunCase;
using cropcost::testing_support::transcript;

void expect_runs(std::span<const RunCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_in_memory(c.input), transcript(c.crops, c.cost));
    }
}

TEST(Dialogue, WorkedRuns) {
    const RunCase cases[] = {
        {"no crops", "0 0 0\n", 0, 0},
        {"no crops, rain only", "0 1 2\n", 0, -6},
        {"negative count", "-5 0 0\n", 0, 0},
        {"one apple", "1 2 4\n10 a\n", 1, 72},
        {"apple and banana", "2 10 20\n3 a\n2 b\n", 2, 26},
        {"unknown kind", "3 1 2\n1 a\n1 b\n1 c\n", 3, 32},
        {"input ends: last crop reused", "2 0 0\n4 a\n", 2, 68},
        {"all on one line", "2 10 20 3 a 2 b", 2, 26},
        {"kind right after the size", "2 10 20 3a 2b", 2, 26},
        {"kind on the next line", "2 10 20\n3\n\na\n2\t\tb\n", 2, 26},
        {"CRLF line ends", "2 10 20\r\n3 a\r\n2 b\r\n", 2, 26},
        {"input after the last kind is never read", "1 2 4\n10 a junk\n", 1, 72},
        // "%d %c" on 5.5: size 5 and kind '.'; the next read starts at "5 a".
        {"fractional size", "2 0 0\n5.5 a\n7 b\n", 2, 68},
        // On "5.a" the next read fails at "a", and so does every later one,
        // each reusing size 5 and kind '.'.
        {"fractional size, then stuck", "3 0 0\n5.a\n7 b\n", 3, 71},
        // Failed reads before anything was read leave zeros and a NUL kind.
        {"nothing at all", "", 0, 0},
        {"count not a number", "x 1 2\n", 0, 0},
        {"rain not a number", "3 x\n1 a\n", 3, -12},
        {"first crop not a number", "1 0 0\nx\n", 1, -4},
        // "1e" is only a prefix of a number: pre fails, prepre is not read,
        // and the crop read starts after the consumed "1e".
        {"incomplete exponent", "1 1e 2 3 a\n", 1, 14},
        {"infinite rain", "1 inf 0\n1 a\n", 1, -2147483647 - 1},
        {"opposite infinities average to NaN", "1 inf -inf\n1 a\n", 1, 0},
        {"NUL kind", std::string("1 0 0\n3\0\n", 9), 1, 22},
        {"size beyond int32 saturates", "1 0 0\n99999999999 b\n", 1, 2147483647},
    };
    expect_runs(cases);
}

// The numeric model's narrowings, each pinned by a run whose rain cancels
// the total to within a rounding step of a point where the truncated cost
// steps: one narrowing more or fewer, where the row says, changes the cost
// (to the one in the row's name). Found by searching inputs against the
// formulas.
TEST(Dialogue, EachNarrowingOfTheNumericModelShowsInTheCost) {
    const RunCase cases[] = {
        {"rain values read as floats (as doubles: 28)", "1 18.8 0\n3 b\n", 1, 29},
        {"size component narrowed (kept double: 65)", "2 124.6 9\n7 b\n9 b\n", 2, 66},
        {"total narrowed (kept double: 3)", "1 1.0 4\n1 a\n", 1, 4},
        {"total narrowed after every crop (once at the end: 49)", "2 0.2 0\n2 b\n1 a\n", 2, 50},
        {"net amount narrowed (kept double: 53)", "1 0.8 0\n3 b\n", 1, 54},
        {"crop value kept double (narrowed: 16)", "2 0.3 84\n1 b\n7 b\n", 2, 17},
        {"kind component kept double (narrowed: 55)", "3 28.40 61\n1 b\n3 a\n8 b\n", 3, 56},
        {"rain average kept double (narrowed: -2)", "2 7.7 0.3\n1 a\n0 a\n", 2, -1},
        {"size kept whole (narrowed in either component: 0)", "1 117440596.2 0\n16777229 a\n", 1, 16},
        {"tariff in double (in float: 69)", "2 42.2 0\n11 a\n2 b\n", 2, 68},
    };
    expect_runs(cases);
}

struct TotalCase {
    int count;
    const char* crops;
    double total;
};

TEST(SumCrops, TotalIsNarrowedAfterEveryCrop) {
    const TotalCase cases[] = {
        {0, "", 0},
        {1, "10 a", 35},
        {2, "3 a 2 b", 22.100000381469727},
        {3, "1 a 1 b 1 c", 10.600000381469727},
        {2, "1 a 0 a", 3.5},
        {2, "4 a", 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crops);
        std::string screen;
        cropcost::Input in(c.crops);
        cropcost::Output out(cropcost::testing_support::into(screen));
        EXPECT_EQ(static_cast<double>(cropcost::sum_crops(c.count, in, out)), c.total);
    }
}

TEST(SumCrops, ReadsExactlyWhatItNeeds) {
    std::string screen;
    cropcost::Input in("3 a\n2 b\nleft");
    cropcost::Output out(cropcost::testing_support::into(screen));
    cropcost::sum_crops(2, in, out);
    EXPECT_EQ(cropcost::testing_support::rest_of(in), "\nleft");
}

}  // namespace
