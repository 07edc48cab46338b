/*
 * Starts a program with pipes for its standard streams, feeds it input, collects what it writes
 * and turns its end into a Finished. run_program() does this in one go: a poll loop writes and
 * reads side by side, then reap() collects the exit status. Session spreads the same steps over
 * separate calls, so a test can hold a dialogue; output read but not yet handed out waits in
 * pending_. One absolute end time, computed once per call, bounds the waiting in run_program(),
 * read_line() and wait(). Descriptors are set to -1 once closed, and the loops take a negative one
 * as a finished stream.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and sigset_t are POSIX, not <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <utility>
#include <vector>

// POSIX leaves this declaration to the program; glibc makes it only under
// _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace cropcost::testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// The test process writes to programs that may have exited.
const bool sigpipe_ignored_here = [] {
    // With the signal ignored, a write to a program that has gone returns EPIPE, which feed() and
    // send() handle, instead of killing the test process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// Fits both conventions used here: pipe2 returns -1 on failure, posix_spawn a positive error
// number.
void check(int result, const char* what) {
    if (result != 0) {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

// There is no destructor: whoever makes a Pipe must close both ends or hand them on, as Session
// does.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // Close-on-exec keeps these descriptors out of the spawned program; the copies that dup2
        // makes onto 0, 1 and 2 do not inherit the flag. Were the program to hold the write end of
        // its own input, it would never see that input end.
        check(pipe2(fds, O_CLOEXEC), "pipe");
        read = fds[0];
        write = fds[1];
    }
};

// `out` is looked at only for StandardOutput::pipe. The caller still owns all pipe ends afterwards
// and must close the ones the program uses.
pid_t spawn(const char* path, const Pipe& in, const Pipe* out, const Pipe& err, StandardOutput out_kind,
            BrokenPipe sigpipe) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    switch (out_kind) {
        case StandardOutput::pipe:
            posix_spawn_file_actions_adddup2(&actions, out->write, STDOUT_FILENO);
            break;
        case StandardOutput::dev_full:
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
            break;
        case StandardOutput::closed:
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
            break;
    }
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

    // An ignored SIGPIPE is inherited across exec; the default is restored
    // unless the test wants the program to meet EPIPE instead.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (sigpipe == BrokenPipe::default_action) {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Without this flag posix_spawn ignores the signal set given above.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }

    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    check(posix_spawn(&pid, path, &actions, &attributes, argv, environ), "posix_spawn");
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

void close_fd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

int remaining_ms(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // A negative timeout would make poll wait for ever, so a deadline already past becomes 0,
    // which only looks. Fractions are cut off: 300 microseconds left also give 0.
    return left < 0 ? 0 : static_cast<int>(left);
}

// Reads what is there into `text`; false at the end of the stream.
bool drain(int fd, std::string& text) {
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    // An interrupted read counts as "try again"; other errors end the stream just as a read of 0
    // bytes does.
    return got < 0 && errno == EINTR;
}

// Reads until the writer closes the stream or the deadline passes.
void drain_to_end(int& fd, std::string& text, Clock::time_point end) {
    while (fd >= 0) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, remaining_ms(end)) <= 0 || !drain(fd, text)) {
            close_fd(fd);
        }
    }
}

Finished reap(pid_t pid, Clock::time_point end, Finished finished) {
    int status = 0;
    rusage usage{};
    for (;;) {
        // Asked before the clock is checked, so a program that has already exited is not reported
        // as timed out even when the deadline has passed. wait4 rather than waitpid, because it
        // also gives the resource usage of this one child.
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            break;
        }
        if (Clock::now() >= end) {
            finished.timed_out = true;
            kill(pid, SIGKILL);
            // After SIGKILL the wait may block; it collects the child, and `signal` then holds
            // SIGKILL beside timed_out.
            wait4(pid, &status, 0, &usage);
            break;
        }
        usleep(1000);
    }
    if (WIFEXITED(status)) {
        finished.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        finished.signal = WTERMSIG(status);
    }
    finished.max_rss_kib = usage.ru_maxrss;
    return finished;
}

// Writes as much of the input as the pipe takes without waiting; closes the
// pipe once all is sent or the program stops reading.
void feed(int& fd, std::string_view& unsent, const InputPieces& next_piece) {
    // A short write is normal: with 100 bytes unsent and 60 taken, 40 stay for the next round. The
    // piece behind `unsent` must therefore stay valid until next_piece is called again, which
    // happens only once it is used up. An empty piece means the end of the input.
    const ssize_t put = write(fd, unsent.data(), unsent.size());
    if (put > 0) {
        unsent.remove_prefix(static_cast<std::size_t>(put));
        if (unsent.empty()) {
            unsent = next_piece();
        }
    }
    if (unsent.empty() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
        close_fd(fd);
    }
}

void watch(std::vector<pollfd>& watched, int fd, short events) {
    if (fd >= 0) {
        watched.push_back({fd, events, 0});
    }
}

}  // namespace

Finished run_program(std::string_view input, const RunOptions& options) {
    bool given = false;
    // The first call hands out the whole input, later ones an empty piece, which ends it.
    return run_program(
        [&]() -> std::string_view { return std::exchange(given, true) ? std::string_view{} : input; },
        options);
}

Finished run_program(const InputPieces& next_piece, const RunOptions& options) {
    Pipe in;
    Pipe out;
    Pipe err;
    const pid_t pid = spawn(options.program, in, &out, err, options.out, options.sigpipe);
    // The parent's copies must go: while it held a write end itself, reading the output would
    // never reach the end of the stream.
    close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    if (options.out != StandardOutput::pipe) {
        close_fd(out.read);
    }
    // A blocking write of a large piece could wait on a program that is itself waiting for its
    // output to be read. Only this end is affected; the program's standard input still blocks.
    fcntl(in.write, F_SETFL, O_NONBLOCK);

    const auto end = Clock::now() + options.deadline;
    Finished finished;
    std::string_view unsent = next_piece();
    if (unsent.empty()) {
        close_fd(in.write);
    }
    while ((in.write >= 0 || out.read >= 0 || err.read >= 0) && Clock::now() < end) {
        std::vector<pollfd> watched;
        watch(watched, in.write, POLLOUT);
        watch(watched, out.read, POLLIN);
        watch(watched, err.read, POLLIN);
        if (poll(watched.data(), watched.size(), remaining_ms(end)) <= 0) {
            // A timeout or an interrupted poll; the loop condition decides whether time is left.
            continue;
        }
        for (const auto& w : watched) {
            // Any event will do, not just the one asked for: a hangup or error also leads to
            // feed() or drain(), whose call then fails or reads 0 bytes and closes the descriptor.
            if (w.revents == 0) {
                continue;
            }
            if (w.fd == in.write) {
                feed(in.write, unsent, next_piece);
            } else if (w.fd == out.read && !drain(out.read, finished.out)) {
                close_fd(out.read);
            } else if (w.fd == err.read && !drain(err.read, finished.err)) {
                close_fd(err.read);
            }
        }
    }
    close_fd(in.write);
    close_fd(out.read);
    close_fd(err.read);
    return reap(pid, end, std::move(finished));
}

Session::Session(BrokenPipe sigpipe) {
    Pipe in;
    Pipe out;
    Pipe err;
    pid_ = spawn(CROPCOST_PROGRAM, in, &out, err, StandardOutput::pipe, sigpipe);
    close(in.read);
    close(out.write);
    close(err.write);
    // This end stays blocking, unlike the one in run_program().
    to_program_ = in.write;
    from_program_ = out.read;
    errors_ = err.read;
}

Session::~Session() {
    close_fd(to_program_);
    close_fd(from_program_);
    close_fd(errors_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Collects the killed program so that no zombie is left behind.
        waitpid(pid_, nullptr, 0);
    }
}

// One read may bring several lines, so the rest is kept: "a\nb" returns "a\n" and leaves "b". At
// the deadline or the end of the stream the unfinished text is returned and removed, which makes
// an empty result mean that nothing was pending.
std::string Session::read_line(std::chrono::seconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        const auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline + 1);
            pending_.erase(0, newline + 1);
            return line;
        }
        pollfd ready{from_program_, POLLIN, 0};
        if (from_program_ < 0 || poll(&ready, 1, remaining_ms(end)) <= 0 || !drain(from_program_, pending_)) {
            return std::exchange(pending_, {});
        }
    }
}

// Not const, though it changes no member: it changes what the program has read.
void Session::send(std::string_view text) {  // NOLINT(readability-make-member-function-const)
    while (!text.empty()) {
        const ssize_t put = write(to_program_, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The program no longer reads, or the input is closed; the rest of the text is dropped
            // without a report.
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

void Session::close_input() {
    close_fd(to_program_);
}

void Session::close_output() {
    close_fd(from_program_);
}

// Leaves the input open, so a program that reads to the end of its input needs close_input()
// first. `out` holds only what read_line() has not returned already.
Finished Session::wait(std::chrono::seconds deadline) {
    Finished finished;
    finished.out = std::exchange(pending_, {});
    const auto end = Clock::now() + deadline;
    drain_to_end(from_program_, finished.out, end);
    drain_to_end(errors_, finished.err, end);
    finished = reap(pid_, end, std::move(finished));
    // Keeps the destructor from killing a process that has since been given the same id.
    pid_ = -1;
    return finished;
}

}  // namespace cropcost::testing_support
