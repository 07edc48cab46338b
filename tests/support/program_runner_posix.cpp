#include "program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and sigset_t are POSIX, not <csignal>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "process_posix.h"

// POSIX leaves this declaration to the program; glibc makes it only under
// _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace cropcost::testing_support {

namespace {

// The test process writes to programs that may have exited.
const bool sigpipe_ignored_here = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

void check(int result, const char* what) {
    if (result != 0) {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        check(pipe2(fds, O_CLOEXEC), "pipe");
        read = fds[0];
        write = fds[1];
    }
};

pid_t spawn(const Pipe& in, const Pipe& out, const Pipe& err, const RunOptions& options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A non-blocking flag belongs to the open file, which the program shares.
    if (options.in == StandardInput::nonblocking_pipe) {
        check(fcntl(in.read, F_SETFL, O_NONBLOCK), "fcntl");
    }
    switch (options.in) {
        case StandardInput::closed:
            posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
            break;
        case StandardInput::directory:
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/", O_RDONLY | O_DIRECTORY, 0);
            break;
        default:
            posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
            break;
    }
    switch (options.out) {
        case StandardOutput::nonblocking_pipe:
            check(fcntl(out.write, F_SETFL, O_NONBLOCK), "fcntl");
            [[fallthrough]];
        case StandardOutput::pipe:
            posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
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
    if (options.sigpipe == BrokenPipe::default_action) {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }

    std::vector<std::string> command = program_command(options.program);
    std::vector<char*> argv = argument_vector(command);
    std::vector<std::string> variables = options.environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    std::vector<char*> envp = argument_vector(variables);
    pid_t pid = -1;
    check(posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()), "posix_spawn");
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Reads what is there into `text`; false at the end of the stream.
bool drain(int fd, std::string& text) {
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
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
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            break;
        }
        if (Clock::now() >= end) {
            finished.timed_out = true;
            kill(pid, SIGKILL);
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

bool has_output_pipe(StandardOutput out) {
    return out == StandardOutput::pipe || out == StandardOutput::nonblocking_pipe;
}

}  // namespace

// A cross build's programs run here under the emulator that runs its tests
// (qemu-user, with the target's libraries), as the build names it; a native
// build starts them directly.
std::vector<std::string> program_command(const char* program) {
    std::vector<std::string> words{CROPCOST_EMULATOR};
    words.emplace_back(program);
    return words;
}

std::string native_text(std::string_view text) {
    return std::string(text);
}

bool stopped_for_lost_reader(const Finished& finished) {
    return !finished.timed_out &&
           (finished.signal == SIGPIPE ||
            (finished.exit_code == 1 && finished.err == "cropcost: write error: Broken pipe\n"));
}

Finished run_program(const InputPieces& next_piece, const RunOptions& options) {
    Pipe in;
    Pipe out;
    Pipe err;
    const pid_t pid = spawn(in, out, err, options);
    close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    if (!has_output_pipe(options.out)) {
        close_fd(out.read);
    }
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
            continue;
        }
        for (const auto& w : watched) {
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

struct Session::Process {
    pid_t pid = -1;
    int to_program = -1;
    int from_program = -1;
    int errors = -1;
};

Session::Session(const RunOptions& options) : process_(std::make_unique<Process>()) {
    Pipe in;
    Pipe out;
    Pipe err;
    process_->pid = spawn(in, out, err, options);
    close(in.read);
    close(out.write);
    close(err.write);
    process_->to_program = in.write;
    process_->from_program = out.read;
    process_->errors = err.read;
}

Session::~Session() {
    close_fd(process_->to_program);
    close_fd(process_->from_program);
    close_fd(process_->errors);
    if (process_->pid > 0) {
        kill(process_->pid, SIGKILL);
        waitpid(process_->pid, nullptr, 0);
    }
}

std::string Session::read_line(std::chrono::seconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (std::string line = take_line(); !line.empty()) {
            return line;
        }
        const int fd = process_->from_program;
        pollfd ready{fd, POLLIN, 0};
        if (fd < 0 || poll(&ready, 1, remaining_ms(end)) <= 0 || !drain(fd, pending_)) {
            return std::exchange(pending_, {});
        }
    }
}

// Not const, though it changes no member: it changes what the program has read.
void Session::send(std::string_view text) {  // NOLINT(readability-make-member-function-const)
    while (!text.empty()) {
        const ssize_t put = write(process_->to_program, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

void Session::close_input() {
    close_fd(process_->to_program);
}

void Session::close_output() {
    close_fd(process_->from_program);
}

bool Session::wait_until_output_is_full(std::chrono::seconds deadline) {
    const int fd = process_->from_program;
    // A pipe holds its bytes in pages, and a short write can take a page of
    // its own: the pipe is full once less than a page of it is free.
    const long capacity = fcntl(fd, F_GETPIPE_SZ);
    const long page = sysconf(_SC_PAGESIZE);
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        int queued = 0;
        if (capacity <= 0 || page <= 0 || ioctl(fd, FIONREAD, &queued) != 0) {
            return false;
        }
        if (queued > capacity - page) {
            return true;
        }
        usleep(1000);
    }
    return false;
}

bool Session::wait_until_asleep(std::chrono::seconds deadline) {
    const std::string stat_file = "/proc/" + std::to_string(process_->pid) + "/stat";
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        // "pid (name) state ...": the name may hold spaces and parentheses.
        std::ifstream stat(stat_file);
        std::string line;
        if (!std::getline(stat, line)) {
            return false;
        }
        const auto name_end = line.rfind(") ");
        const char state =
            name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '?';
        if (state == 'S' || state == 'Z') {
            return state == 'S';  // a zombie has ended, and will never sleep
        }
        usleep(1000);
    }
    return false;
}

Finished Session::wait(std::chrono::seconds deadline) {
    Finished finished;
    finished.out = std::exchange(pending_, {});
    const auto end = Clock::now() + deadline;
    drain_to_end(process_->from_program, finished.out, end);
    drain_to_end(process_->errors, finished.err, end);
    finished = reap(process_->pid, end, std::move(finished));
    process_->pid = -1;
    return finished;
}

}  // namespace cropcost::testing_support
