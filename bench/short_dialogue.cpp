// Times the short dialogue people type, where start-up is the whole cost:
// CPU time of RUNS runs of cropcost against RUNS runs of the textbook stdio
// version, in PAIRS pairs taken back to back (the order alternating), so that
// a busy spell of the machine weighs on both sides of a pair.
//
//   cropcost_short_dialogue CROPCOST TEXTBOOK [RUNS [PAIRS]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "arguments.h"

namespace {

constexpr const char* usage =
    "usage: cropcost_short_dialogue CROPCOST TEXTBOOK [RUNS [PAIRS]]\n"
    "  RUNS 1 or more (default 300), PAIRS 1 or more (default 10)\n";

// The dialogue of the bench's row: three crops, one of each kind.
constexpr const char* dialogue = "3 10 20\n3 a\n2 b\n7 c\n";

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "cropcost_short_dialogue: %s\n", what.c_str());
    std::exit(1);
}

// A running total over the children already waited for, so callers take the difference of two
// readings. A child still running, or not yet reaped, adds nothing.
double children_cpu_seconds() {
    rusage used{};
    getrusage(RUSAGE_CHILDREN, &used);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(used.ru_utime) + seconds(used.ru_stime);
}

// Runs `program` on the dialogue in `input`, its output into `output`.
void run_once(const char* program, const char* input, const char* output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens happen in the child, in this order, and leave this process's own standard input
    // and output alone.
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. `program` is used as a path, with no
    // search of PATH.
    const int error = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: `pid` is waited for only once the spawn has succeeded. A signal or a
    // nonzero exit status ends the whole benchmark, so a failed run never enters the figures.
    if (error != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(std::string("cannot run ") + program);
    }
}

// run_once reaps its child before it returns, so the second reading covers exactly these `runs`
// processes, start-up included.
double cpu_of_runs(const char* program, const char* input, int runs) {
    const double before = children_cpu_seconds();
    for (int i = 0; i < runs; ++i) {
        run_once(program, input, "/dev/null");
    }
    return children_cpu_seconds() - before;
}

std::string read_all(const char* path) {
    std::string text;
    if (FILE* file = std::fopen(path, "rb")) {
        // `c` stays an int until it is stored, so that a 0xFF byte is not mistaken for EOF.
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            text.push_back(static_cast<char>(c));
        }
        std::fclose(file);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        cropcost::bench::exit_with_usage(usage);
    }
    const char* const cropcost = argv[1];
    const char* const textbook = argv[2];
    const int runs =
        argc > 3 ? cropcost::bench::number_or_usage(argv[3], 1, std::numeric_limits<int>::max(), usage) : 300;
    const int pairs =
        argc > 4 ? cropcost::bench::number_or_usage(argv[4], 1, std::numeric_limits<int>::max(), usage) : 10;

    // An empty TMPDIR counts as unset; otherwise the scratch directory would land in the root
    // directory.
    const char* const tmpdir = std::getenv("TMPDIR");
    std::string dir_template =
        std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/cropcost-short-XXXXXX";
    // mkdtemp fills in the X's in place and returns the same buffer, so `dir_template` must stay
    // alive and unchanged as long as `dir` is used.
    char* const dir = mkdtemp(dir_template.data());
    if (dir == nullptr) {
        fail("cannot make a scratch directory");
    }
    const std::string input = std::string(dir) + "/in.txt";
    const std::string own_output = std::string(dir) + "/cropcost.txt";
    const std::string textbook_output = std::string(dir) + "/textbook.txt";
    // fclose is checked too, since buffered text may reach the file only then.
    if (FILE* file = std::fopen(input.c_str(), "wb");
        file == nullptr || std::fputs(dialogue, file) < 0 || std::fclose(file) != 0) {
        fail("cannot write " + input);
    }
    // One untimed run of each comes first: times are worth comparing only if both programs write
    // the same output.
    run_once(cropcost, input.c_str(), own_output.c_str());
    run_once(textbook, input.c_str(), textbook_output.c_str());
    if (read_all(own_output.c_str()) != read_all(textbook_output.c_str())) {
        fail("cropcost and the textbook version disagree on the dialogue");
    }

    std::vector<double> ratios;
    double own_total = 0;
    double textbook_total = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        double own = 0;
        double theirs = 0;
        // Even pairs run cropcost first, odd pairs the textbook version; the default 10 pairs give
        // each side five first turns.
        if (pair % 2 == 0) {
            own = cpu_of_runs(cropcost, input.c_str(), runs);
            theirs = cpu_of_runs(textbook, input.c_str(), runs);
        } else {
            theirs = cpu_of_runs(textbook, input.c_str(), runs);
            own = cpu_of_runs(cropcost, input.c_str(), runs);
        }
        own_total += own;
        textbook_total += theirs;
        // The median and the range come from these per-pair ratios, while the totals serve only
        // the averages per run.
        ratios.push_back(own / theirs);
    }
    // Sorting serves the median and also puts the lowest and highest ratios at the ends for the
    // report. The list is not empty, as PAIRS is at least 1.
    std::sort(ratios.begin(), ratios.end());
    const std::size_t mid = ratios.size() / 2;
    // With 10 pairs, mid is 5 and the median is the mean of ratios[4] and ratios[5]; with 7 it is
    // ratios[3].
    const double median = ratios.size() % 2 == 1 ? ratios[mid] : (ratios[mid - 1] + ratios[mid]) / 2;
    std::printf("short dialogue (3 crops), %d pairs of %d runs each, CPU time (user + system):\n", pairs,
                runs);
    std::printf("  cropcost  %8.1f us per run\n", own_total / (pairs * runs) * 1e6);
    std::printf("  textbook  %8.1f us per run\n", textbook_total / (pairs * runs) * 1e6);
    std::printf("  cropcost / textbook  %.2f (median of pairs; %.2f to %.2f)   (target: at most 1)\n", median,
                ratios.front(), ratios.back());
    // rmdir removes only an empty directory, so the three files go first.
    std::remove(input.c_str());
    std::remove(own_output.c_str());
    std::remove(textbook_output.c_str());
    rmdir(dir);
    return 0;
}
