// Times cropcost on a batch against the textbook stdio version and against
// the cost of merely copying the same bytes, into a pipe and into a file,
// interleaving the runs so that a noisy machine disturbs every contender
// alike.
//
//   cropcost_compare CROPCOST TEXTBOOK [CROPS [ROUNDS [SEED]]]
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "arguments.h"
#include "dialogue_generator.h"

namespace {

namespace fs = std::filesystem;

struct Measured {
    double seconds;
    long peak_kib;  // the largest resident set among the processes run
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "cropcost_compare: %s\n", what.c_str());
    std::exit(1);
}

Measured run_shell(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork failed");
    }
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail("command failed: " + command);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The shell execs the last command of a plain redirection, so this is
    // that program's own peak.
    return {elapsed.count(), usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file.flush()) {
        fail("cannot write " + path.string());
    }
}

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

constexpr const char* usage =
    "usage: cropcost_compare CROPCOST TEXTBOOK [CROPS [ROUNDS [SEED]]]\n"
    "  CROPS 1 to 2147483647 (default 1000000), ROUNDS 5 or more (default 7),\n"
    "  SEED 0 to 4294967295 (default 2026)\n";

// Argument `index`, or `fallback` where the command line stops short of it.
template <typename T>
T argument(int argc, char** argv, int index, T min, T max, T fallback) {
    return index < argc ? cropcost::bench::number_or_usage(argv[index], min, max, usage) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 6) {
        cropcost::bench::exit_with_usage(usage);
    }
    const std::string cropcost = quoted(fs::absolute(argv[1]));
    const std::string textbook = quoted(fs::absolute(argv[2]));
    const auto crops =
        argument<std::int32_t>(argc, argv, 3, 1, std::numeric_limits<std::int32_t>::max(), 1'000'000);
    const int rounds = argument(argc, argv, 4, 5, std::numeric_limits<int>::max(), 7);
    const auto seed =
        argument<std::uint32_t>(argc, argv, 5, 0, std::numeric_limits<std::uint32_t>::max(), 2026);

    // Under TMPDIR when it is set.
    std::string dir_template = (fs::temp_directory_path() / "cropcost-bench-XXXXXX").string();
    if (mkdtemp(dir_template.data()) == nullptr) {
        fail("cannot make a scratch directory");
    }
    const fs::path dir = dir_template;
    const fs::path in = dir / "in.txt";
    const fs::path expected = dir / "expected.txt";
    const fs::path textbook_out = dir / "textbook.txt";
    const fs::path numeral = dir / "numeral.txt";
    const fs::path file_sink = dir / "sink.txt";
    // A forked child's peak counts what it shared with this process, so the
    // inputs are built and dropped before anything is run.
    write_file(in, cropcost::testing_support::batch_input(crops, seed));
    {
        // A 50 MB numeral as a rain value: the reader must not hold it.
        std::string numeral_text = "1 ";
        numeral_text.append(50'000'000, '7');
        numeral_text += " 0\n1 a\n";
        write_file(numeral, numeral_text);
    }

    run_shell(cropcost + " < " + quoted(in) + " > " + quoted(expected));
    run_shell(textbook + " < " + quoted(in) + " > " + quoted(textbook_out));
    if (read_file(expected) != read_file(textbook_out)) {
        fail("cropcost and the textbook version disagree on the batch");
    }

    const struct {
        const char* name;
        std::string command;
    } contenders[] = {
        {"cropcost < in > /dev/null", cropcost + " < " + quoted(in) + " > /dev/null"},
        {"textbook < in > /dev/null", textbook + " < " + quoted(in) + " > /dev/null"},
        {"cropcost < in | cat > /dev/null", cropcost + " < " + quoted(in) + " | cat > /dev/null"},
        {"cat in expected | cat > /dev/null",
         "cat " + quoted(in) + " " + quoted(expected) + " | cat > /dev/null"},
        {"cropcost < in > file", cropcost + " < " + quoted(in) + " > " + quoted(file_sink)},
        {"cat in expected > file", "cat " + quoted(in) + " " + quoted(expected) + " > " + quoted(file_sink)},
    };
    enum { own_null, textbook_null, own_pipe, copy_pipe, own_file, copy_file };
    constexpr std::size_t count = std::size(contenders);
    std::vector<double> seconds[count];
    // A round's run against the copy it is paired with, taken in the same
    // round, so that a busy spell of the machine weighs on both.
    std::vector<double> pipe_ratios;
    std::vector<double> file_ratios;
    long batch_peak_kib = 0;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t which = (i + static_cast<std::size_t>(round)) % count;  // rotate the order
            const Measured m = run_shell(contenders[which].command);
            seconds[which].push_back(m.seconds);
            if (which == own_null) {
                batch_peak_kib = std::max(batch_peak_kib, m.peak_kib);
            }
        }
        pipe_ratios.push_back(seconds[own_pipe].back() / seconds[copy_pipe].back());
        file_ratios.push_back(seconds[own_file].back() / seconds[copy_file].back());
    }
    const long numeral_peak_kib = run_shell(cropcost + " < " + quoted(numeral) + " > /dev/null").peak_kib;

    const std::uintmax_t in_bytes = fs::file_size(in);
    const std::uintmax_t out_bytes = fs::file_size(expected);
    // The ratios depend on the machine, so every report names it.
    utsname system{};
    uname(&system);
    char date[32] = "";
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    std::printf("%s, %u cores, %s %s %s\n", date, std::thread::hardware_concurrency(), system.sysname,
                system.release, system.machine);
    std::printf("%d crops: %ju bytes in, %ju bytes out; median of %d interleaved runs\n\n", crops, in_bytes,
                out_bytes, rounds);
    double med[count];
    for (std::size_t i = 0; i < count; ++i) {
        med[i] = median(seconds[i]);
        std::printf("  %-36s %9.2f ms\n", contenders[i].name, med[i] * 1e3);
    }
    std::printf("\n");
    // The textbook version's time is mostly one write() per prompt, so this
    // ratio tracks the machine's system-call cost: no target for it.
    std::printf("  textbook / cropcost        %8.1f x   (no target: follows the cost of a write() call)\n",
                med[textbook_null] / med[own_null]);
    // The copy floor moves the same input and output bytes with no work on
    // them: the ratio is what cropcost's own work adds. Into a pipe that work
    // can overlap the reader's; into a file it adds to the kernel's copying.
    std::printf("  cropcost pipe / copy floor %8.2f x   (target: at most 1.2; median of paired runs)\n",
                median(pipe_ratios));
    std::printf("  cropcost file / copy floor %8.2f x   (target: at most 1.1; median of paired runs)\n",
                median(file_ratios));
    std::printf("  time per crop              %8.1f ns\n", med[own_null] * 1e9 / crops);
    std::printf("  peak memory, batch         %8.2f MiB (target: at most 4)\n",
                static_cast<double>(batch_peak_kib) / 1024.0);
    std::printf("  peak memory, 50 MB numeral %8.2f MiB (target: at most 4)\n",
                static_cast<double>(numeral_peak_kib) / 1024.0);

    fs::remove_all(dir);
    return 0;
}
