// The built program at a terminal, as a person uses it (POSIX only): a
// pseudo-terminal in a login shell's mode, the program its foreground job.
// The test reads the screen and types keys; every screen is checked byte for
// byte, the terminal's echo and its CR LF line ends included.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "dialogue_support.h"
#include "program_runner.h"
#include "terminal.h"

namespace {

using cropcost::testing_support::crop_prompt;
using cropcost::testing_support::first_prompt;
using cropcost::testing_support::on_screen;
using cropcost::testing_support::same_mode;
using cropcost::testing_support::Terminal;
namespace keys = cropcost::testing_support::keys;

// The keys that type `lines`: Return for each line end.
std::string typed(std::string lines) {
    for (char& c : lines) {
        if (c == '\n') {
            c = '\r';
        }
    }
    return lines;
}

std::string describe(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "stopped by signal " + std::to_string(WSTOPSIG(status));
}

// Waits for the job's end and reads the screen to its end.
void expect_end(Terminal& terminal, const std::string& ending, const termios& mode) {
    const auto end = terminal.wait_for_job();
    ASSERT_TRUE(end) << "the program did not end; the screen:\n" << terminal.screen();
    EXPECT_EQ(describe(end->status), ending);
    EXPECT_TRUE(same_mode(terminal.mode(), mode)) << "the terminal's mode changed";
    ASSERT_TRUE(terminal.read_to_the_end());
}

// What the screen shows last, then the keys typed at it.
struct Step {
    std::string shown;
    std::string typed;
    bool suspends = false;  // the keys stop the job, which is then continued in the foreground
};

struct ScriptCase {
    const char* name;
    std::vector<Step> steps;
    std::string screen;  // as the program and the echo write it, LF for each line end
    std::string ending;
    bool nonblocking = false;
};

void run_script(const ScriptCase& c) {
    Terminal terminal({.nonblocking = c.nonblocking});
    const termios mode = terminal.mode();
    terminal.start();
    for (const auto& step : c.steps) {
        // Waiting for the prompt before typing: a prompt the program held
        // back until after its read would never come.
        ASSERT_TRUE(terminal.wait_for_screen_to_end_with(on_screen(step.shown)))
            << "waiting for: " << step.shown << "the screen:\n"
            << terminal.screen();
        EXPECT_TRUE(same_mode(terminal.mode(), mode)) << "the mode changed while the program waits";
        terminal.type(step.typed);
        if (step.suspends) {
            const auto stop = terminal.wait_for_job();
            ASSERT_TRUE(stop) << "the program did not stop";
            ASSERT_EQ(describe(stop->status), "stopped by signal " + std::to_string(SIGTSTP));
            terminal.continue_in_foreground();
        }
    }
    expect_end(terminal, c.ending, mode);
    EXPECT_EQ(terminal.screen(), on_screen(c.screen));
}

TEST(ProgramAtATerminal, TypedAtEachPrompt) {
    const std::string p0 = first_prompt;
    const auto p = crop_prompt;
    const std::string erase = "\b \b";  // what the terminal echoes for an erased character
    const ScriptCase cases[] = {
        {"each line typed once its prompt is on the screen",
         {{p0, "2 10 20\r"}, {p(1), "3 a\r"}, {p(2), "2 b\r"}},
         p0 + "2 10 20\n" + p(1) + "3 a\n" + p(2) + "2 b\ncost=26\n",
         "exit status 0"},
        {"the same on a terminal whose file another program left non-blocking",
         {{p0, "2 10 20\r"}, {p(1), "3 a\r"}, {p(2), "2 b\r"}},
         p0 + "2 10 20\n" + p(1) + "3 a\n" + p(2) + "2 b\ncost=26\n",
         "exit status 0",
         true},
        {"the terminal's line editing: a killed line, then 12, erase, 3 reaches the program as 13",
         {{p0, "9 9 9" + std::string(keys::kill_line) + "1 2 4\r"},
          {p(1), "12" + std::string(keys::erase) + "3 a\r"}},
         p0 + "9 9 9" + erase + erase + erase + erase + erase + "1 2 4\n" + p(1) + "12" + erase +
             "3 a\ncost=82\n",
         "exit status 0"},
        {"Ctrl-D at the start of a line: the crops left reuse the last values",
         {{p0, "3 10 20\r"}, {p(1), "3 a\r"}, {p(2), std::string(keys::ctrl_d)}},
         p0 + "3 10 20\n" + p(1) + "3 a\n" + p(2) + p(3) + "cost=53\n",
         "exit status 0"},
        {"Ctrl-D at the first prompt", {{p0, std::string(keys::ctrl_d)}}, p0 + "cost=0\n", "exit status 0"},
        {"Ctrl-D after a whole crop hands it over; the next Ctrl-D ends the input",
         {{p0, "2 10 20\r"}, {p(1), "3 a" + std::string(keys::ctrl_d)}, {p(2), std::string(keys::ctrl_d)}},
         p0 + "2 10 20\n" + p(1) + "3 a" + p(2) + "cost=23\n",
         "exit status 0"},
        {"Ctrl-D after part of a number hands it over; the next Ctrl-D ends it and the input",
         {{p0, "1 2 4\r"}, {p(1), "12" + std::string(keys::ctrl_d)}, {"12", std::string(keys::ctrl_d)}},
         p0 + "1 2 4\n" + p(1) + "12cost=63\n",
         "exit status 0"},
        // Ctrl-C also discards what the screen has not shown yet, so the
        // test waits for the echo of the 3 first.
        {"Ctrl-C: the terminal echoes ^C, the program writes nothing more",
         {{p0, "2 10 20\r"}, {p(1), "3"}, {"3", std::string(keys::ctrl_c)}},
         p0 + "2 10 20\n" + p(1) + "3^C",
         "killed by signal " + std::to_string(SIGINT)},
        {"Ctrl-Z in a read, then fg: the read goes on, no prompt lost or repeated",
         {{p0, "2 10 20\r"},
          {p(1), std::string(keys::ctrl_z), true},
          {p(1) + "^Z", "3 a\r"},
          {p(2), "2 b\r"}},
         p0 + "2 10 20\n" + p(1) + "^Z3 a\n" + p(2) + "2 b\ncost=26\n",
         "exit status 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_script(c);
    }
}

TEST(ProgramAtATerminal, TypedAheadGivesWhatAPipeGives) {
    for (const std::string input :
         {"2 10 20\n3 a\n2 b\n", "1 2 4\n10\na\n", "3 7.5 -2\n1 a 2 b\n3 c 4 a\n"}) {
        SCOPED_TRACE(input);
        Terminal terminal;
        const termios mode = terminal.mode();
        terminal.type(typed(input));
        // Everything typed is on the screen before the program starts.
        ASSERT_TRUE(terminal.wait_for_screen_to_end_with(on_screen(input)));
        terminal.start();
        expect_end(terminal, "exit status 0", mode);
        const auto piped = cropcost::testing_support::run_program(input);
        EXPECT_EQ(terminal.screen(), on_screen(input) + on_screen(piped.out));
    }
}

TEST(ProgramAtATerminal, HangUpEndsItPromptly) {
    // Two billion crops are owed when the terminal goes away. The program's
    // read then meets the end of its input and its next write an error, and
    // it must stop there rather than write on or wait. Its shell passes the
    // hang-up on as SIGHUP, which may end it first; a program that ignores
    // SIGHUP (as under nohup) always stops at the write error, status 1. Its
    // message goes to the same lost terminal. The CPU bound is generous: what
    // it rules out is spinning until the deadline.
    constexpr std::chrono::seconds cpu_bound{2};
    const std::string write_error = "exit status 1";
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGHUP ignored" : "SIGHUP at its default");
        Terminal terminal({.hang_up_ignored = ignored});
        terminal.start();
        ASSERT_TRUE(terminal.wait_for_screen_to_end_with(on_screen(first_prompt)));
        terminal.type("2000000000 0 0\r");
        ASSERT_TRUE(terminal.wait_for_screen_to_end_with(on_screen(crop_prompt(1))));
        terminal.hang_up();
        const auto end = terminal.wait_for_job();
        ASSERT_TRUE(end) << "the program outlived its terminal";
        const std::string ending = describe(end->status);
#if defined(CROPCOST_PROGRAM_UNDER_NODE)
        // Node, which runs the WASI program, restores SIGHUP's default action.
        const bool still_ignored = false;
#else
        const bool still_ignored = ignored;
#endif
        if (still_ignored) {
            EXPECT_EQ(ending, write_error);
        } else {
            EXPECT_TRUE(ending == write_error || ending == "killed by signal " + std::to_string(SIGHUP))
                << ending;
        }
        EXPECT_LT(end->cpu, cpu_bound);
    }
}

TEST(ProgramAtATerminal, HeldOutputIsWaitedFor) {
    // A thousand crops typed ahead, 4009 bytes, which Linux's terminal takes
    // in whole (4 KiB of typed lines, nobody reading) and echoes before the
    // program starts. The program's 58 KB of answers are more than the
    // terminal holds unread (18 KB here). Output held back by
    // Ctrl-S, by nobody reading, or by nobody reading a terminal whose file
    // is non-blocking (where a write fails with EAGAIN) must all arrive once
    // it flows again.
    std::string input = "1000 2 4\n";
    for (int crop = 0; crop < 1000; ++crop) {
        input += "3 a\n";
    }
    const std::string expected =
        on_screen(input) + on_screen(cropcost::testing_support::run_in_memory(input));
    const struct {
        const char* name;
        bool ctrl_s;
        bool nonblocking;
    } cases[] = {
        {"Ctrl-S, then Ctrl-Q", true, false},
        {"the screen not read for a while", false, false},
        {"the screen not read, the terminal non-blocking", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal terminal({.nonblocking = c.nonblocking});
        const termios mode = terminal.mode();
        terminal.type(typed(input));
        ASSERT_TRUE(terminal.wait_for_screen_to_end_with(on_screen(input)));
        if (c.ctrl_s) {
            terminal.type(keys::ctrl_s);
        }
        terminal.start();
        // While its output is held the program cannot finish.
        EXPECT_FALSE(terminal.wait_for_job(std::chrono::seconds{1}, c.ctrl_s))
            << "the program ended with its output held back";
        if (c.ctrl_s) {
            EXPECT_EQ(terminal.screen().find("cost="), std::string::npos) << "output came while stopped";
            terminal.type(keys::ctrl_q);
        }
        expect_end(terminal, "exit status 0", mode);
        EXPECT_TRUE(terminal.screen() == expected)
            << "screens differ; sizes " << terminal.screen().size() << " and " << expected.size();
    }
}

}  // namespace
