// Items per second for each scan directive, for writing a crop prompt, and
// for the whole dialogue per crop, all in memory or to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "crop_prompt.h"
#include "dialogue.h"
#include "dialogue_generator.h"
#include "io/input.h"
#include "io/output.h"
#include "read/scan.h"

namespace {

std::string repeated(const std::string& item, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += item;
    }
    return text;
}

// The scan benchmarks and dialogue_per_crop multiply their iterations by this, so that the
// reported rate is per item or per crop, not per pass.
constexpr int items_per_pass = 100'000;

// Scans until the directive fails at the end of the text, so `item` must bring its own separator
// where items could merge: "482 " repeated reads as 100,000 integers, whereas "482" would run
// together into one long numeral.
template <typename T, typename Scan>
void scan_all(benchmark::State& state, const std::string& item, Scan scan) {
    const std::string text = repeated(item, items_per_pass);
    for (auto _ : state) {
        cropcost::Input in(text);
        T value{};
        int items = 0;
        while (scan(in, value)) {
            ++items;
        }
        // Marks the results as used, so that the compiler cannot drop the scanning as dead work.
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * items_per_pass);
}

void scan_int(benchmark::State& state) {
    scan_all<std::int32_t>(state, "482 ", cropcost::scan_int);
}
void scan_float(benchmark::State& state) {
    scan_all<float>(state, "12.375 ", cropcost::scan_float);
}
void scan_char(benchmark::State& state) {
    scan_all<char>(state, "a", cropcost::scan_char);
}

// Owns the descriptor; copying is deleted because a second owner would close it twice.
class DevNull {
public:
    DevNull() : fd_(open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
    DevNull(const DevNull&) = delete;
    DevNull& operator=(const DevNull&) = delete;
    ~DevNull() { close(fd_); }
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

void write_prompt(benchmark::State& state) {
    DevNull sink;
    // Declared after the sink and so destroyed before it: the descriptor stays open for the whole
    // life of the Output.
    cropcost::Output out(sink.fd());
    cropcost::CropPrompt prompt;
    for (auto _ : state) {
        out.write(prompt.text());
        prompt.next();
        if (prompt.text().size() > 60) {
            prompt = cropcost::CropPrompt();  // stay below the last ordinal
        }
    }
    out.flush();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(prompt.text().size()));
}

void dialogue_per_crop(benchmark::State& state) {
    // Built once, ahead of the loop, so that generating the crops is not timed.
    const std::string input = cropcost::testing_support::batch_input(items_per_pass, 1);
    DevNull sink;
    cropcost::Output out(sink.fd());
    for (auto _ : state) {
        cropcost::Input in(input);
        cropcost::run_dialogue(in, out);
        // Inside the loop, so that each pass pays for delivering its own output.
        out.flush();
    }
    state.SetItemsProcessed(state.iterations() * items_per_pass);
}

BENCHMARK(scan_int);
BENCHMARK(scan_float);
BENCHMARK(scan_char);
BENCHMARK(write_prompt);
BENCHMARK(dialogue_per_crop);

}  // namespace
