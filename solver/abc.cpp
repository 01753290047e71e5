#include "abc.hpp"

#include "errors.hpp"
#include "timelimit.hpp"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

bool abcSplitsFileName(const std::string& file)
{
    return file.find_first_of(" \t\n\r\v\f;'\"") != std::string::npos;
}

namespace {

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

void runAbc(const std::string& command, const std::string& file, double cpu_limit)
{
    if (abcSplitsFileName(file))
        throw UserError("The Skolem file name '" + file + "' cannot be passed to ABC (blanks, ';' or quotes)");
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) words.push_back(word);
    if (words.empty()) throw UserError("The ABC command is empty");
    words.push_back("-q");
    words.push_back("read " + file + "; rewrite; dc2; rewrite; rewrite; dc2; write " + file + ";");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe, which closes on a
    // successful one.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw UserError("Could not start the ABC command");
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0) throw UserError("Could not start the ABC command");
    if (child == 0) {
        close(report[0]);
        setpgid(0, 0);
        execvp(argv[0], argv.data());
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    setpgid(child, child);
    killProcessGroupOnTimeout(child);
    int exec_error = 0;
    const bool exec_failed = read(report[0], &exec_error, sizeof exec_error) == sizeof exec_error;
    close(report[0]);

    // While we wait we use no CPU time, so the CPU-time timer would never
    // fire; the child gets the rest of the budget in wall-clock time.
    const double deadline = cpu_limit > 0 ? wallSeconds() + (cpu_limit - processCpuSeconds()) : 0;
    int status = 0;
    while (true) {
        const pid_t done = waitpid(child, &status, cpu_limit > 0 ? WNOHANG : 0);
        if (done == child) break;
        if (done < 0 && errno != EINTR) break;
        if (cpu_limit > 0 && wallSeconds() >= deadline) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            killProcessGroupOnTimeout(0);
            timeoutHandler(SIGUSR1);
        }
        if (cpu_limit > 0) usleep(10000);
    }
    killProcessGroupOnTimeout(0);
    if (exec_failed)
        throw UserError("Could not run the ABC command '" + std::string(argv[0]) + "': " + std::strerror(exec_error));
}
