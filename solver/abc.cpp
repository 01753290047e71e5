#include "abc.hpp"

#include "aigercheck.hpp"
#include "children.hpp"
#include "errors.hpp"
#include "timelimit.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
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

// A copy of the file in its directory, so that it can replace the file by a
// rename, and with its extension, by which ABC chooses the format. Returns
// null and the reason when it cannot be made.
std::unique_ptr<TemporaryFile> workingCopy(const std::string& file, std::string& problem)
{
    const std::size_t slash = file.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = file.rfind('.');
    const std::string extension = dot != std::string::npos && dot > base ? file.substr(dot) : "";
    std::string name = file.substr(0, base) + ".corvel-abc-XXXXXX" + extension;
    const int fd = mkstemps(&name[0], static_cast<int>(extension.size()));
    if (fd < 0) {
        problem = std::string("no working copy: ") + std::strerror(errno);
        return nullptr;
    }
    auto copy = std::make_unique<TemporaryFile>(name);
    struct stat original {};
    // The copy gets the file's permissions, which it keeps after the rename.
    const bool mode_ok = stat(file.c_str(), &original) == 0 && fchmod(fd, original.st_mode & 07777) == 0;
    close(fd);
    std::ifstream in(file, std::ios::binary);
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    if (!mode_ok || !in || !out) {
        problem = "no working copy of the Skolem file";
        return nullptr;
    }
    return copy;
}

// Why the copy may not replace the original, or empty when it may.
std::string compareInterfaces(const std::string& original, const std::string& copy)
{
    AigerInterface expected, found;
    std::ifstream ours(original, std::ios::binary);
    if (!readAigerInterface(ours, expected).empty()) return "the Skolem file cannot be read back";
    std::ifstream theirs(copy, std::ios::binary);
    const std::string problem = readAigerInterface(theirs, found);
    if (!problem.empty()) return "its output is no valid binary AIGER file: " + problem;
    if (!(found == expected)) return "its output has other inputs or outputs";
    return "";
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

    std::string problem;
    const std::unique_ptr<TemporaryFile> copy = workingCopy(file, problem);
    if (copy) {
        const std::string& name = copy->path();
        words.push_back("-q");
        words.push_back("read " + name + "; rewrite; dc2; rewrite; rewrite; dc2; write " + name + ";");
        // While we wait we use no CPU time, so the CPU-time timer would never
        // fire; the child gets the rest of the budget in wall-clock time.
        const double budget = cpu_limit > 0 ? std::max(cpu_limit - processCpuSeconds(), 0.01) : 0;
        const ChildExit done = runChild(words, budget, "the ABC command");
        if (done.timed_out) timeoutHandler(SIGUSR1);
        if (done.signal != 0)
            problem = "killed by signal " + std::to_string(done.signal);
        else if (done.status != 0)
            problem = "exit status " + std::to_string(done.status);
        else
            problem = compareInterfaces(file, name);
        if (problem.empty()) {
            if (std::rename(name.c_str(), file.c_str()) == 0)
                copy->keep();
            else
                problem = std::string("the Skolem file cannot be replaced: ") + std::strerror(errno);
        }
    }
    if (!problem.empty()) {
        std::cout.flush();
        std::cerr << "[WARNING] ABC failed (" << problem << "); the Skolem functions are left unminimised"
                  << std::endl;
    }
}
