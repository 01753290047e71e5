/*
 * Starts a helper program with pipes on its standard input and output, and trades data with it
 * under an optional wall-clock deadline. The constructor forks and execs. A third close-on-exec
 * pipe tells it whether exec failed, and it registers the child's process group so that the ending
 * signals and the time limit reach it. communicate feeds the input and collects the output through
 * poll until the child closes its output, then reap waits for the exit. The destructor kills and
 * reaps whatever is still running.
 */
#include "process/piped_child.hpp"

#include "process/children.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double wallClock()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Milliseconds until the deadline for poll, -1 for none.
int pollTimeout(double deadline)
{
    // A deadline of 0 or below means no budget: poll then waits without end.
    if (deadline <= 0) return -1;
    const double left = deadline - wallClock();
    // The extra millisecond rounds up, so poll does not wake just short of the deadline and spin.
    // For example, 0.0004 s left gives 0 + 1 = 1 ms.
    return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

void closeFd(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

// A write to a script that has already ended must come back as EPIPE instead
// of ending this process.
class SigpipeIgnored {
public:
    SigpipeIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previous);
    }
    ~SigpipeIgnored() { sigaction(SIGPIPE, &previous, nullptr); }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

private:
    struct sigaction previous {};
};

}  // namespace

PipedChild::PipedChild(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    // execvp takes non-const char*; the strings live in argv for the whole constructor, past the
    // fork and exec.
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);

    // input[1] and output[0] stay here; report carries the errno of a failed
    // exec and closes by itself on a successful one.
    int input[2], output[2], report[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        start_error = errno;
        return;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        start_error = errno;
        close(input[0]);
        close(input[1]);
        return;
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        start_error = errno;
        for (const int fd : {input[0], input[1], output[0], output[1]}) close(fd);
        return;
    }
    // Pending buffered text goes to the shared descriptors before the child can write to them, so
    // the lines keep their order.
    std::cout.flush();
    std::cerr.flush();
    // No ending signal may come between the fork and the registration.
    const ChildSignalsBlocked blocked;
    pid = fork();
    if (pid == 0) {
        // Both sides set the group, the child here and the parent below, so it exists whichever
        // process runs first.
        setpgid(0, 0);
        blocked.restoreInChild();
        // If either dup2 or execvp fails, control falls through and errno goes back on the report
        // pipe. On success, close-on-exec closes report[1], and the parent reads end-of-file.
        if (dup2(input[0], STDIN_FILENO) >= 0 && dup2(output[1], STDOUT_FILENO) >= 0) execvp(args[0], args.data());
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    // Saved at once: the close calls below can change errno.
    const int fork_error = errno;
    // Without closing its copy of output[1], the parent would never see end-of-file on from_child
    // after the child exits.
    for (const int fd : {input[0], output[1], report[1]}) close(fd);
    to_child = input[1];
    from_child = output[0];
    if (pid < 0) {
        start_error = fork_error;
        close(report[0]);
        closeFd(to_child);
        closeFd(from_child);
        return;
    }
    setpgid(pid, pid);
    registerChildGroup(pid);
    // Writes come back partial instead of blocking, so that a child that
    // answers before it has read everything cannot deadlock the exchange.
    fcntl(to_child, F_SETFL, fcntl(to_child, F_GETFL) | O_NONBLOCK);
    int exec_error = 0;
    ssize_t got;
    // Returns 0 bytes once exec succeeds and closes report[1], or the errno the child wrote. A
    // read interrupted by a signal is retried.
    do got = read(report[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        start_error = exec_error;
        int status = 0;
        bool done = false;
        // With a deadline of 0, reap waits blocking. The child exits at once with 127 after
        // reporting, so it is collected and unregistered before the constructor returns.
        reap(status, done, 0);
    }
}

PipedChild::~PipedChild()
{
    closeFd(to_child);
    closeFd(from_child);
    if (pid > 0) {
        // The negative pid sends the signal to the whole group, so helpers the child started go
        // too.
        kill(-pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        unregisterChildGroup(pid);
    }
}

void PipedChild::reap(int& wait_status, bool& done, double deadline)
{
    while (!done) {
        // With a deadline, waitpid is polled every 10 ms with WNOHANG so the loop can give up;
        // without one, it blocks until the child ends.
        const pid_t got = waitpid(pid, &wait_status, deadline > 0 ? WNOHANG : 0);
        if (got == pid) {
            // What the child left running in its group goes with it.
            kill(-pid, SIGKILL);
            unregisterChildGroup(pid);
            pid = -1;
            done = true;
        } else if (got < 0 && errno != EINTR) {
            wait_status = 0;
            unregisterChildGroup(pid);
            pid = -1;
            done = true;
        } else if (deadline > 0) {
            // Returns with done still false and pid kept, so the destructor later kills and reaps
            // the child.
            if (wallClock() >= deadline) return;
            usleep(10000);
        }
    }
}

bool PipedChild::communicate(const std::string& input, std::string& output, int& wait_status, double wall_budget)
{
    const SigpipeIgnored sigpipe_ignored;
    const double deadline = wall_budget > 0 ? wallClock() + wall_budget : 0;
    std::size_t written = 0;
    char buffer[4096];
    while (from_child >= 0) {
        // When all the input is written, closing the write end gives the child end-of-file. With
        // empty input this happens before the first poll.
        if (written == input.size()) closeFd(to_child);
        pollfd fds[2];
        nfds_t count = 0;
        fds[count++] = {from_child, POLLIN, 0};
        if (to_child >= 0) fds[count++] = {to_child, POLLOUT, 0};
        const int ready = poll(fds, count, pollTimeout(deadline));
        if (ready < 0 && errno != EINTR) break;
        // The deadline passed while the child still held its output open; the caller gets false,
        // and the child is killed later by the destructor.
        if (ready == 0) return false;
        if (ready < 0) continue;
        // revents can be POLLERR or POLLHUP as well as POLLOUT. Then the write fails with EPIPE,
        // since SIGPIPE is ignored here, and the pipe is closed.
        if (count == 2 && fds[1].revents != 0) {
            const ssize_t n = write(to_child, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                closeFd(to_child);  // the child no longer reads
        }
        // A read of 0 bytes means the child closed its standard output; from_child becomes -1 and
        // the loop ends.
        if (fds[0].revents != 0) {
            const ssize_t n = read(from_child, buffer, sizeof buffer);
            if (n > 0)
                output.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                closeFd(from_child);
        }
    }
    bool done = false;
    reap(wait_status, done, deadline);
    return done;
}
