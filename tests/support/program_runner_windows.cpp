// The Windows side of the runner: a Win32 process on anonymous pipes.
//
// Windows pipes have no poll(). Output is read only as far as PeekNamedPipe
// says it has arrived, so no thread ever waits inside ReadFile: a read end can
// then be closed at any moment (Session::close_output), which is not safe
// while another thread is blocked reading it. Input is written with blocking
// writes, by a thread of its own in run_program; such a write fails once the
// program has exited or been terminated, so that thread always ends.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "program_runner.h"

namespace cropcost::testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Large enough that the program rarely waits on a full pipe while the
// reader sleeps between looks; Windows' timer may round a 1 ms sleep up to
// 15 ms.
constexpr DWORD pipe_size = DWORD{1} << 20;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + " failed, error " + std::to_string(GetLastError()));
}

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void close() {
        if (handle_ != nullptr) {
            CloseHandle(std::exchange(handle_, nullptr));
        }
    }

private:
    HANDLE handle_ = nullptr;
};

struct Pipe {
    Handle read;
    Handle write;
};

enum class ChildEnd { read, write };

// Only the program's end is ever inheritable, so no other process started
// meanwhile can hold the test's end open and keep an end of file away.
Pipe make_pipe(ChildEnd child_end) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (CreatePipe(&read, &write, nullptr, pipe_size) == 0) {
        fail("CreatePipe");
    }
    Pipe pipe{Handle(read), Handle(write)};
    const HANDLE inherited = child_end == ChildEnd::read ? read : write;
    if (SetHandleInformation(inherited, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == 0) {
        fail("SetHandleInformation");
    }
    return pipe;
}

std::wstring widen(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        fail("MultiByteToWideChar");
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

// The command line that the C runtime's argument parser splits back into
// `path` alone: in quotes for the spaces, with the backslashes before the
// closing quote doubled so that they do not escape it.
std::wstring command_line_of(const std::wstring& path) {
    if (path.find(L'"') != std::wstring::npos) {
        throw std::invalid_argument("a program path with a quote in it");
    }
    const auto last_other = path.find_last_not_of(L'\\');
    const std::size_t trailing = path.size() - (last_other == std::wstring::npos ? 0 : last_other + 1);
    return L'"' + path + std::wstring(trailing, L'\\') + L'"';
}

struct Child {
    Handle process;
    Handle to_program;
    Handle from_program;  // empty when the program has no standard output
    Handle errors;
};

Child start(const RunOptions& options) {
    if (options.in == StandardInput::nonblocking_pipe || options.in == StandardInput::directory ||
        options.out == StandardOutput::dev_full || options.out == StandardOutput::nonblocking_pipe ||
        !options.environment.empty()) {
        throw std::invalid_argument(
            "directory, dev_full, nonblocking_pipe and environment exist on POSIX only");
    }
    // options.sigpipe is left alone: Windows has no SIGPIPE, a write to a
    // pipe without a reader just fails.
    Pipe in = make_pipe(ChildEnd::read);
    Pipe err = make_pipe(ChildEnd::write);
    Pipe out;
    if (options.out == StandardOutput::pipe) {
        out = make_pipe(ChildEnd::write);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // No handle at all: the C runtime gives descriptor 0 no file, and every
    // read of it fails with EBADF.
    startup.hStdInput = options.in == StandardInput::closed ? INVALID_HANDLE_VALUE : in.read.get();
    // No handle at all: the C runtime gives descriptor 1 no file, and every
    // write to it fails with EBADF.
    startup.hStdOutput = out.write ? out.write.get() : INVALID_HANDLE_VALUE;
    startup.hStdError = err.write.get();

    std::wstring path = widen(options.program);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    std::wstring command_line = command_line_of(path);
    PROCESS_INFORMATION started{};
    // Wine 8 now and then refuses a start with ERROR_INTERNAL_ERROR when
    // hundreds of processes start one after another; a later try succeeds.
    constexpr int tries = 5;
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &started) != 0) {
            break;
        }
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == tries) {
            fail("CreateProcessW");
        }
        Sleep(100);
    }
    CloseHandle(started.hThread);
    // The program's ends close here, leaving the program their only holder.
    return {Handle(started.hProcess), std::move(in.write), std::move(out.read), std::move(err.read)};
}

DWORD remaining_ms(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : static_cast<DWORD>(left);
}

enum class Read { some, none_yet, ended };

// Appends what has arrived in `pipe` to `text` without waiting for more;
// closes the pipe at its end.
Read read_arrived(Handle& pipe, std::string& text) {
    if (!pipe) {
        return Read::ended;
    }
    DWORD arrived = 0;
    if (PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &arrived, nullptr) == 0) {
        pipe.close();  // the writer has gone and the pipe is empty
        return Read::ended;
    }
    if (arrived == 0) {
        return Read::none_yet;
    }
    const std::size_t before = text.size();
    text.resize(before + arrived);
    DWORD got = 0;
    const BOOL read = ReadFile(pipe.get(), text.data() + before, arrived, &got, nullptr);
    text.resize(before + got);
    if (read == 0 || got == 0) {
        pipe.close();
        return Read::ended;
    }
    return Read::some;
}

// The peak working set so far, in KiB; 0 when the system will not say.
long peak_working_set_kib(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (K32GetProcessMemoryInfo(process, &counters, sizeof counters) == 0) {
        return 0;
    }
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

// Reads both outputs until the program has closed them or the deadline passes.
void collect(Handle& out, Handle& err, Finished& finished, HANDLE process, Clock::time_point end) {
    while ((out || err) && Clock::now() < end) {
        const Read from_out = read_arrived(out, finished.out);
        const Read from_err = read_arrived(err, finished.err);
        if (from_out != Read::some && from_err != Read::some) {
            // Wine reports zeros for a process that has exited, so the peak
            // is also taken while the program runs, whenever there is time.
            finished.max_rss_kib = std::max(finished.max_rss_kib, peak_working_set_kib(process));
            Sleep(1);
        }
    }
}

// Waits for the end, terminating the program at the deadline.
void reap(HANDLE process, Clock::time_point end, Finished& finished) {
    if (WaitForSingleObject(process, remaining_ms(end)) != WAIT_OBJECT_0) {
        finished.timed_out = true;
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    } else {
        DWORD code = 0;
        if (GetExitCodeProcess(process, &code) == 0) {
            fail("GetExitCodeProcess");
        }
        finished.exit_code = static_cast<int>(code);
    }
    finished.max_rss_kib = std::max(finished.max_rss_kib, peak_working_set_kib(process));
}

// Writes every piece; stops when the program no longer takes input, which
// is how input it was never going to read is dropped.
void feed(Handle pipe, const InputPieces& next_piece) {
    for (std::string_view piece = next_piece(); !piece.empty(); piece = next_piece()) {
        while (!piece.empty()) {
            const DWORD size = static_cast<DWORD>(std::min<std::size_t>(piece.size(), pipe_size));
            DWORD put = 0;
            if (WriteFile(pipe.get(), piece.data(), size, &put, nullptr) == 0) {
                return;
            }
            piece.remove_prefix(put);
        }
    }
}

}  // namespace

std::string native_text(std::string_view text) {
    std::string native;
    native.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') {
            native += '\r';
        }
        native += c;
    }
    return native;
}

bool stopped_for_lost_reader(const Finished& finished) {
    return !finished.timed_out && finished.exit_code == 1 &&
           finished.err == "cropcost: write error: Broken pipe\r\n";
}

Finished run_program(const InputPieces& next_piece, const RunOptions& options) {
    Child child = start(options);
    const auto end = Clock::now() + options.deadline;
    std::thread feeder(feed, std::move(child.to_program), std::cref(next_piece));
    Finished finished;
    try {
        collect(child.from_program, child.errors, finished, child.process.get(), end);
        reap(child.process.get(), end, finished);
    } catch (...) {
        TerminateProcess(child.process.get(), 1);
        feeder.join();
        throw;
    }
    // The program has ended, by itself or terminated: the feeder's writes
    // fail, if it is still writing, and it returns.
    feeder.join();
    return finished;
}

struct Session::Process {
    Child child;
};

Session::Session(const RunOptions& options) : process_(std::make_unique<Process>(Process{start(options)})) {}

Session::~Session() {
    const HANDLE process = process_->child.process.get();
    if (process != nullptr && WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    }
}

std::string Session::read_line(std::chrono::seconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (std::string line = take_line(); !line.empty()) {
            return line;
        }
        const Read read = read_arrived(process_->child.from_program, pending_);
        if (read == Read::ended || (read == Read::none_yet && Clock::now() >= end)) {
            return std::exchange(pending_, {});
        }
        if (read == Read::none_yet) {
            Sleep(1);
        }
    }
}

// Not const, though it changes no member: it changes what the program has read.
void Session::send(std::string_view text) {  // NOLINT(readability-make-member-function-const)
    const Handle& pipe = process_->child.to_program;
    while (pipe && !text.empty()) {
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(text.size(), pipe_size));
        DWORD put = 0;
        if (WriteFile(pipe.get(), text.data(), size, &put, nullptr) == 0) {
            return;
        }
        text.remove_prefix(put);
    }
}

void Session::close_input() {
    process_->child.to_program.close();
}

// Safe at any moment: no thread is inside a ReadFile on this pipe.
void Session::close_output() {
    process_->child.from_program.close();
}

// Windows does not tell how full a pipe is from its reading end, so this
// cannot be answered; it throws rather than return a false that would read
// as "the program never filled it".
bool Session::wait_until_output_is_full(std::chrono::seconds /*deadline*/) {
    throw std::logic_error("wait_until_output_is_full exists on POSIX only");
}

bool Session::wait_until_asleep(std::chrono::seconds /*deadline*/) {
    throw std::logic_error("wait_until_asleep exists on Linux only");
}

Finished Session::wait(std::chrono::seconds deadline) {
    Finished finished;
    finished.out = std::exchange(pending_, {});
    const auto end = Clock::now() + deadline;
    Child& child = process_->child;
    if (!child.process) {
        throw std::logic_error("Session::wait called twice");
    }
    collect(child.from_program, child.errors, finished, child.process.get(), end);
    reap(child.process.get(), end, finished);
    child.process.close();
    return finished;
}

}  // namespace cropcost::testing_support
