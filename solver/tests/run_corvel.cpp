/*
 * Test helpers that start the corvel binary as a child process and collect what it did.
 * RunningCorvel forks the child with standard input from /dev/null and standard output and error
 * sent to two files in its own TempDir, optionally in another working directory and under an
 * address-space limit. The caller then either calls wait, which reaps the child and reads both
 * files into a RunResult, or lets the destructor kill and reap it. runCorvel is construction
 * followed at once by wait. The remaining helpers cover temporary directories, scoped environment
 * variables, gzip, file reading, shell commands and finding the shared Python tools and benchmark
 * formulas.
 */
#include "run_corvel.hpp"

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::string corvelPath()
{
    return CORVEL_PROGRAM;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string gzipped(const std::string& text)
{
    std::ostringstream out;
    {
        boost::iostreams::filtering_ostream gz;
        gz.push(boost::iostreams::gzip_compressor());
        gz.push(out);
        gz << text;
    }
    return out.str();
}

RunningCorvel::RunningCorvel(const std::vector<std::string>& args, const std::string& dir,
                             unsigned long memory_limit_mb)
    : capture(new TempDir)
{
    const std::string out_path = capture->path() + "/out";
    const std::string err_path = capture->path() + "/err";
    const std::string program = corvelPath();

    // execv takes char* pointers. program and args outlive the fork, and the child uses them only
    // up to exec.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any setup failure in the child exits with 127, the same status a failed execv gives, so
        // the caller sees 127.
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The capture files are already open, so changing directory cannot redirect them.
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        if (memory_limit_mb != 0) {
            rlimit limit {};
            // Megabytes shifted by 20 give bytes, for example 512 gives 536870912. Soft and hard
            // limits are equal, so the child cannot raise its own limit.
            limit.rlim_cur = limit.rlim_max = memory_limit_mb << 20;
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

RunningCorvel::~RunningCorvel()
{
    // A child that wait never reaped is killed and reaped here, before its capture directory is
    // deleted.
    if (!done) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    delete capture;
}

std::string RunningCorvel::outputSoFar() const
{
    // Reads whatever the child has written to standard output so far, while it may still be
    // running.
    return readFile(capture->path() + "/out");
}

RunResult RunningCorvel::wait()
{
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    done = true;
    RunResult result;
    // Death by a signal is reported as 128 plus the signal number, so SIGKILL gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = readFile(capture->path() + "/out");
    result.err = readFile(capture->path() + "/err");
    return result;
}

RunResult runCorvel(const std::vector<std::string>& args, const std::string& dir, unsigned long memory_limit_mb)
{
    return RunningCorvel(args, dir, memory_limit_mb).wait();
}

bool processGone(int pid, double seconds)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        // The state is the first letter after the parenthesised name.
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        // The last ')' is used, since a process name may itself contain ')'.
        const std::size_t paren = stat.rfind(')');
        // A missing stat file reads as empty and counts as gone, just like a zombie ('Z').
        // Otherwise the file is polled every 10 ms until the deadline.
        if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z') return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        usleep(10000);
    }
}

ScopedEnvironment::ScopedEnvironment(std::string variable, const std::string& value) : name(std::move(variable))
{
    // Remembers whether the variable existed, so the destructor can either restore the old value
    // or unset it.
    if (const char* old = std::getenv(name.c_str())) {
        was_set = true;
        previous = old;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (was_set)
        setenv(name.c_str(), previous.c_str(), 1);
    else
        unsetenv(name.c_str());
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::chrono::seconds hangGuard(unsigned cpu_seconds)
{
    // Ten seconds per CPU second plus 60, so 5 CPU seconds gives 110 seconds.
    return std::chrono::seconds(10 * static_cast<long>(cpu_seconds) + 60);
}

bool hasLine(const std::string& text, const std::string& line)
{
    for (const auto& l : splitLines(text))
        if (l == line) return true;
    return false;
}

TempDir::TempDir()
{
    // A test may point TMPDIR at a place that does not exist for the run it
    // starts; the capture of that run still needs a directory.
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "corvel-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place, and that buffer becomes the directory's
    // path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const
{
    const std::string path = dir + "/" + name;
    // Parent directories are created, so names containing slashes work. An existing file is
    // overwritten.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

std::string toolsDir()
{
    // An empty result means dqbf-oracle is absent, and the callers then skip their tests.
    return std::filesystem::exists(CORVEL_SHARED_TOOLS "/dqbf-oracle") ? CORVEL_SHARED_TOOLS : "";
}

// Both the interpreter and the script path are single-quoted, so spaces in them survive the shell.
std::string tool(const std::string& name) { return "'" CORVEL_PYTHON "' '" + toolsDir() + "/" + name + "'"; }

// The competition formulas lie beside the tools in the shared folder.
std::string benchDir()
{
    const std::string bench = CORVEL_SHARED_TOOLS "/../bench";
    // The folder counts as present only when its expected.tsv exists.
    return std::filesystem::exists(bench + "/expected.tsv") ? bench : "";
}

int shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    // Anything but a normal exit, such as death by a signal, returns -1 instead of an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
