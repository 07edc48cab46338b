// An interposer, loaded into the built program with LD_PRELOAD, that makes
// read(), write() and poll() on its standard input and output fail or fall
// short the ways a kernel may let them, so that the program tests run the
// platform layer's every path on the real program, unchanged. Steered by
// the environment, one variable a call:
//
//   CROPCOST_FAULT_READ   eintr | eagain | short:N | eio-after:N
//   CROPCOST_FAULT_WRITE  eintr | eagain | short:N | enospc-after:N
//   CROPCOST_FAULT_POLL   eintr | fail
//
// eintr and eagain fail every other call (the first included) with that
// errno, so that each real call follows a failed one; short:N hands over at
// most N bytes a call; eio-after:N delivers the first N bytes of the input,
// then fails every read with EIO, and enospc-after:N takes the first N bytes
// of the output, then fails every write with ENOSPC; poll's fail fails every
// call with ENOMEM.
// Descriptors other than 0 and 1 are left alone.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

enum class Fault { none, eintr, eagain, short_calls, fail_after, fail };

struct Plan {
    Fault fault = Fault::none;
    std::size_t bytes = 0;  // the N of short:N and of the -after:N faults
    int error = 0;          // what an -after:N fault fails with
};

Plan plan_from(const char* variable) {
    const char* text = std::getenv(variable);
    Plan plan;
    if (text == nullptr) {
        return plan;
    }
    const auto starts_with = [text](const char* prefix) {
        return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
    };
    const auto number_after = [text] {
        return static_cast<std::size_t>(std::strtoull(std::strchr(text, ':') + 1, nullptr, 10));
    };
    if (std::strcmp(text, "eintr") == 0) {
        plan.fault = Fault::eintr;
    } else if (std::strcmp(text, "eagain") == 0) {
        plan.fault = Fault::eagain;
    } else if (std::strcmp(text, "fail") == 0) {
        plan.fault = Fault::fail;
    } else if (starts_with("short:")) {
        plan.fault = Fault::short_calls;
        plan.bytes = number_after();
    } else if (starts_with("eio-after:")) {
        plan = {Fault::fail_after, number_after(), EIO};
    } else if (starts_with("enospc-after:")) {
        plan = {Fault::fail_after, number_after(), ENOSPC};
    } else {
        // A typo would otherwise test nothing and pass.
        static const char message[] = "fault_injector: unknown fault\n";
        (void)::write(STDERR_FILENO, message, sizeof message - 1);
        std::abort();
    }
    return plan;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(
        dlsym(RTLD_NEXT, name));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// Every other call, the first included.
bool this_call_fails(unsigned& calls) {
    return calls++ % 2 == 0;
}

// One shared step of read() and write(): a fault to report instead of the
// call (returns true with errno set), or the size to pass on.
bool inject(const Plan& plan, unsigned& calls, std::size_t& size) {
    switch (plan.fault) {
        case Fault::eintr:
        case Fault::eagain:
            if (this_call_fails(calls)) {
                errno = plan.fault == Fault::eintr ? EINTR : EAGAIN;
                return true;
            }
            return false;
        case Fault::short_calls:
            if (size > plan.bytes) {
                size = plan.bytes;
            }
            return false;
        default:
            return false;
    }
}

// The -after:N faults: false, with errno set, once N bytes have passed;
// until then `size` cut to what is left of the N.
bool within(const Plan& plan, std::size_t passed, std::size_t& size) {
    if (passed >= plan.bytes) {
        errno = plan.error;
        return false;
    }
    size = size < plan.bytes - passed ? size : plan.bytes - passed;
    return true;
}

// A standard stream's faults, and what has passed through it.
struct Stream {
    Plan plan;
    unsigned calls = 0;
    std::size_t passed = 0;
};

// One read() or write() of `size` bytes at most, made by `call` unless a
// fault stands in for it.
template <typename Call>
ssize_t transfer(Stream& stream, std::size_t size, Call call) {
    if (stream.plan.fault == Fault::fail_after ? !within(stream.plan, stream.passed, size)
                                               : inject(stream.plan, stream.calls, size)) {
        return -1;
    }
    const ssize_t moved = call(size);
    if (moved > 0) {
        stream.passed += static_cast<std::size_t>(moved);
    }
    return moved;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    static Stream input{plan_from("CROPCOST_FAULT_READ")};
    if (fd != STDIN_FILENO) {
        return real(fd, buffer, size);
    }
    return transfer(input, size, [&](std::size_t most) { return real(fd, buffer, most); });
}

ssize_t write(int fd, const void* buffer, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    static Stream output{plan_from("CROPCOST_FAULT_WRITE")};
    if (fd != STDOUT_FILENO) {
        return real(fd, buffer, size);
    }
    return transfer(output, size, [&](std::size_t most) { return real(fd, buffer, most); });
}

int poll(pollfd* fds, nfds_t count, int timeout) {
    static const auto real = next<int (*)(pollfd*, nfds_t, int)>("poll");
    static const Plan plan = plan_from("CROPCOST_FAULT_POLL");
    static unsigned calls = 0;
    const bool standard = count == 1 && (fds[0].fd == STDIN_FILENO || fds[0].fd == STDOUT_FILENO);
    if (standard && plan.fault == Fault::fail) {
        errno = ENOMEM;
        return -1;
    }
    if (standard && plan.fault == Fault::eintr && this_call_fails(calls)) {
        errno = EINTR;
        return -1;
    }
    return real(fds, count, timeout);
}

}  // extern "C"
