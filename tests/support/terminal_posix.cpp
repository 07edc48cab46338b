#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill, sigaction and sigset_t are POSIX
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "process_posix.h"
#include "program_runner.h"
#include "terminal.h"

namespace cropcost::testing_support {

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

// The mode a login shell leaves a terminal in (`stty sane`): whole lines
// with the terminal's own editing, echo, the keys that signal, Ctrl-S and
// Ctrl-Q, and LF written as CR LF.
void set_login_mode(int fd) {
    termios mode{};
    check(tcgetattr(fd, &mode) == 0, "tcgetattr");
    mode.c_iflag |= ICRNL | IXON;
    mode.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | IXOFF | IXANY);
    mode.c_oflag |= OPOST | ONLCR;
    mode.c_oflag &= ~static_cast<tcflag_t>(OCRNL | ONOCR | ONLRET);
    mode.c_lflag |= ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHONL | NOFLSH | TOSTOP);
    mode.c_cc[VINTR] = '\x03';
    mode.c_cc[VQUIT] = '\x1c';
    mode.c_cc[VERASE] = '\x7f';
    mode.c_cc[VKILL] = '\x15';
    mode.c_cc[VEOF] = '\x04';
    mode.c_cc[VSUSP] = '\x1a';
    mode.c_cc[VSTART] = '\x11';
    mode.c_cc[VSTOP] = '\x13';
    check(tcsetattr(fd, TCSANOW, &mode) == 0, "tcsetattr");
}

// What the stand-in shell tells the test: first the job's process id, then
// each change in the job.
struct Report {
    pid_t job = -1;
    int status = 0;
    long long cpu_us = 0;
};

// The shell's job, for its SIGHUP handler.
volatile sig_atomic_t job_group = 0;

// As a shell does when its terminal hangs up: the job hears of it too.
void pass_hang_up_on(int /*signal*/) {
    if (job_group > 0) {
        kill(-job_group, SIGHUP);
    }
}

void send_report(int fd, const Report& report) {
    // Smaller than PIPE_BUF, so written whole or not at all.
    while (write(fd, &report, sizeof report) < 0 && errno == EINTR) {
    }
}

void set_disposition(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

struct ShellSetup {
    int terminal;
    int events;    // to the test
    int commands;  // from the test
    char* const* argv;
    bool hang_up_ignored;
};

// The job, in the forked shell's child: a process group of its own, in the
// foreground of the terminal, its signals as a shell leaves them for a
// command, and the terminal as its standard streams.
[[noreturn]] void become_the_job(const ShellSetup& setup) {
    setpgid(0, 0);
    tcsetpgrp(setup.terminal, getpid());
    for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
        set_disposition(signal, SIG_DFL);
    }
    set_disposition(SIGHUP, setup.hang_up_ignored ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        dup2(setup.terminal, fd);
    }
    execvp(setup.argv[0], setup.argv);
    _exit(127);
}

// The stand-in shell, in a child of the test: the leader of a new session
// whose controlling terminal is the pseudo-terminal, running the program as
// its one foreground job. A job whose shell is in its session is not an
// orphaned process group, so Ctrl-Z really stops it. It reports each stop
// and the end, and continues a stopped job when told.
[[noreturn]] void be_the_shell(const ShellSetup& setup) {
    if (setsid() < 0 || ioctl(setup.terminal, TIOCSCTTY, 0) != 0) {
        _exit(127);
    }
    for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
        set_disposition(signal, SIG_IGN);
    }
    set_disposition(SIGHUP, pass_hang_up_on);
    const pid_t job = fork();
    if (job == 0) {
        become_the_job(setup);
    }
    if (job < 0) {
        _exit(127);
    }
    // Both sides set the group and the foreground, so neither waits on the other.
    setpgid(job, job);
    tcsetpgrp(setup.terminal, job);
    job_group = job;
    send_report(setup.events, {.job = job});
    for (;;) {
        int status = 0;
        rusage usage{};
        if (wait4(job, &status, WUNTRACED, &usage) < 0) {
            if (errno == EINTR) {
                continue;
            }
            _exit(127);
        }
        if (!WIFSTOPPED(status)) {
            const long long cpu_us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL +
                                     usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
            send_report(setup.events, {.job = job, .status = status, .cpu_us = cpu_us});
            _exit(0);
        }
        // The shell takes the terminal back while the job is stopped.
        tcsetpgrp(setup.terminal, getpgrp());
        send_report(setup.events, {.job = job, .status = status});
        char command = 0;
        ssize_t got = 0;
        while ((got = read(setup.commands, &command, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1) {
            kill(-job, SIGKILL);  // the test has gone
            continue;
        }
        tcsetpgrp(setup.terminal, job);
        kill(-job, SIGCONT);
    }
}

}  // namespace

std::string on_screen(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (c == '\n') {
            shown += '\r';
        }
        shown += c;
    }
    return shown;
}

bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

Terminal::Terminal(const TerminalOptions& options) : options_(options) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    check(master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0, "posix_openpt");
    const char* name = ptsname(master_);
    check(name != nullptr, "ptsname");
    terminal_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    check(terminal_ >= 0, "opening the terminal");
    set_login_mode(terminal_);
    // The test types and reads with deadlines of its own.
    check(fcntl(master_, F_SETFL, O_NONBLOCK) == 0, "fcntl");
    if (options.nonblocking) {
        // The flag belongs to the open file, which the program shares.
        check(fcntl(terminal_, F_SETFL, O_NONBLOCK) == 0, "fcntl");
    }
}

Terminal::~Terminal() {
    close_fd(master_);
    close_fd(terminal_);
    close_fd(shell_events_);
    close_fd(shell_commands_);
    if (job_ > 0 && !job_ended_) {
        kill(-job_, SIGKILL);
    }
    if (shell_ > 0) {
        kill(shell_, SIGKILL);
        waitpid(shell_, nullptr, 0);
    }
}

bool Terminal::read_screen(int timeout_ms) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) {
        return true;
    }
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
        screen_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    // EIO once no one has the terminal open.
    return got < 0 && (errno == EAGAIN || errno == EINTR);
}

void Terminal::type(std::string_view text, Deadline deadline) {
    const auto end = Clock::now() + deadline;
    while (!text.empty()) {
        const ssize_t put = write(master_, text.data(), text.size());
        if (put > 0) {
            text.remove_prefix(static_cast<std::size_t>(put));
            continue;
        }
        check(put < 0 && (errno == EAGAIN || errno == EINTR) && Clock::now() < end, "typing");
        // The terminal takes more once the program reads, or once the echo
        // of what was typed has been read.
        pollfd ready[] = {{master_, POLLOUT, 0}, {master_, POLLIN, 0}};
        poll(ready, 2, remaining_ms(end));
        if ((ready[1].revents & POLLIN) != 0) {
            read_screen(0);
        }
    }
}

void Terminal::start(Deadline deadline) {
    check(shell_ < 0, "starting twice");
    std::vector<std::string> command = program_command(options_.program);
    std::vector<char*> argv = argument_vector(command);
    int events[2];
    int commands[2];
    check(pipe2(events, O_CLOEXEC) == 0 && pipe2(commands, O_CLOEXEC) == 0, "pipe");
    shell_ = fork();
    check(shell_ >= 0, "fork");
    if (shell_ == 0) {
        // The test's ends would keep the terminal and the pipes open.
        close(master_);
        close(events[0]);
        close(commands[1]);
        be_the_shell({terminal_, events[1], commands[0], argv.data(), options_.hang_up_ignored});
    }
    close(events[1]);
    close(commands[0]);
    shell_events_ = events[0];
    shell_commands_ = commands[1];
    pollfd ready{shell_events_, POLLIN, 0};
    Report started;
    check(poll(&ready, 1, static_cast<int>(deadline.count())) == 1 &&
              read(shell_events_, &started, sizeof started) == sizeof started,
          "starting the program");
    job_ = started.job;
}

bool Terminal::wait_for_screen_to_end_with(std::string_view text, Deadline deadline) {
    const auto end = Clock::now() + deadline;
    while (!screen_.ends_with(text)) {
        if (Clock::now() >= end || !read_screen(remaining_ms(end))) {
            return false;
        }
    }
    return true;
}

std::optional<JobState> Terminal::wait_for_job(Deadline deadline, bool watch_screen) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        pollfd ready[] = {{shell_events_, POLLIN, 0}, {watch_screen ? master_ : -1, POLLIN, 0}};
        if (poll(ready, 2, remaining_ms(end)) <= 0) {
            if (Clock::now() >= end) {
                return std::nullopt;
            }
            continue;
        }
        if ((ready[1].revents & POLLIN) != 0) {
            read_screen(0);
        }
        if (ready[0].revents != 0) {
            Report report;
            check(read(shell_events_, &report, sizeof report) == sizeof report, "hearing from the shell");
            job_ended_ = !WIFSTOPPED(report.status);
            return JobState{report.status, std::chrono::microseconds{report.cpu_us}};
        }
    }
}

// Not const, though it changes no member: it changes the job's state.
void Terminal::continue_in_foreground() {  // NOLINT(readability-make-member-function-const)
    const char command = 'c';
    check(write(shell_commands_, &command, 1) == 1, "telling the shell");
}

void Terminal::hang_up() {
    close_fd(master_);
}

bool Terminal::read_to_the_end(Deadline deadline) {
    check(job_ended_, "the job's end");
    close_fd(terminal_);
    const auto end = Clock::now() + deadline;
    while (read_screen(remaining_ms(end))) {
        if (Clock::now() >= end) {
            return false;
        }
    }
    return true;
}

termios Terminal::mode() const {
    termios mode{};
    check(tcgetattr(terminal_, &mode) == 0, "tcgetattr");
    return mode;
}

}  // namespace cropcost::testing_support
