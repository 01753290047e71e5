#include "process/abc.hpp"

#include "base/assertion.hpp"
#include "format/aiger_check.hpp"
#include "process/children.hpp"
#include "process/errors.hpp"
#include "process/time_limit.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ABC's script syntax would take such a name apart: blanks separate words,
// ';' ends a command, quotes group text. The working files lie in the
// file's directory, so its name stands for theirs.
bool abcSplitsFileName(const std::string& file)
{
    return file.find_first_of(" \t\n\r\v\f;'\"") != std::string::npos;
}

std::vector<std::string> commandWords(const std::string& command)
{
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) words.push_back(word);
    return words;
}

// ABC chooses the format by the extension. The Skolem file is binary AIGER
// whatever its name, so the working files always say so.
const std::string kAigerExtension = ".aig";

// A copy of the file in its directory, for ABC to read. Its name is unique
// (made exclusively), so the output name derived from it is ours as well.
// Returns null and the reason when it cannot be made.
std::unique_ptr<TemporaryFile> workingCopy(const std::string& file, std::string& problem)
{
    const std::size_t slash = file.rfind('/');
    std::string name = file.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".corvel-abc-XXXXXX" +
                       kAigerExtension;
    const int fd = mkstemps(&name[0], static_cast<int>(kAigerExtension.size()));
    if (fd < 0) {
        problem = std::string("no working copy: ") + std::strerror(errno);
        return nullptr;
    }
    close(fd);
    auto copy = std::make_unique<TemporaryFile>(name);
    std::ifstream in(file, std::ios::binary);
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    if (!in || !out) {
        problem = "no working copy of the Skolem file";
        return nullptr;
    }
    return copy;
}

// ABC's output goes to a name that no file has when ABC starts, beside the
// copy so that it can replace the file by a rename: an ABC that writes
// nothing leaves nothing that could pass for its result.
std::string outputName(const std::string& copy)
{
    std::string name = copy.substr(0, copy.size() - kAigerExtension.size()) + "-out" + kAigerExtension;
    // Only a run killed by SIGKILL, which removes nothing, can have left it.
    unlink(name.c_str());
    return name;
}

// Why the output may not replace the original, or empty when it may.
std::string compareInterfaces(const std::string& original, const std::string& output)
{
    AigerInterface expected, found;
    std::ifstream ours(original, std::ios::binary);
    if (!readAigerInterface(ours, expected).empty()) return "the Skolem file cannot be read back";
    std::ifstream theirs(output, std::ios::binary);
    if (!theirs) return "it wrote no output file";
    const std::string problem = readAigerInterface(theirs, found);
    if (!problem.empty()) return "its output is no valid binary AIGER file: " + problem;
    if (!(found == expected)) return "its output has other inputs or outputs";
    return "";
}

// Runs ABC on a working copy of the file and puts its output in the file's
// place. Returns why the file was left as it was, or empty when it was
// replaced.
std::string minimise(std::vector<std::string> words, const std::string& file)
{
    std::string problem;
    const std::unique_ptr<TemporaryFile> copy = workingCopy(file, problem);
    if (!copy) return problem;
    TemporaryFile output(outputName(copy->path()));
    words.push_back("-q");
    words.push_back("read " + copy->path() + "; rewrite; dc2; rewrite; rewrite; dc2; write " + output.path() + ";");
    // The verdict is out: from here the time limit ends ABC, not the run.
    const double budget = disarmCpuTimeout();
    ChildExit done;
    try {
        done = runChild(words, budget, "the ABC command");
    } catch (const UserError& error) {
        // The command could be started before solving, but it can have gone
        // since; the verdict stands all the same.
        return error.what();
    }
    if (done.timed_out) return "the time limit was reached";
    if (done.signal != 0) return "killed by signal " + std::to_string(done.signal);
    if (done.status != 0) return "exit status " + std::to_string(done.status);
    problem = compareInterfaces(file, output.path());
    if (!problem.empty()) return problem;
    // The file keeps its permissions across the replacement.
    struct stat original {};
    if (stat(file.c_str(), &original) != 0 || chmod(output.path().c_str(), original.st_mode & 07777) != 0)
        return std::string("the Skolem file's permissions cannot be kept: ") + std::strerror(errno);
    if (std::rename(output.path().c_str(), file.c_str()) != 0)
        return std::string("the Skolem file cannot be replaced: ") + std::strerror(errno);
    output.keep();
    return "";
}

}  // namespace

void checkAbcRun(const std::string& command, const std::string& file)
{
    if (abcSplitsFileName(file))
        throw UserError("The Skolem file name '" + file + "' cannot be passed to ABC (blanks, ';' or quotes)");
    const std::vector<std::string> words = commandWords(command);
    if (words.empty()) throw UserError("The ABC command is empty");
    checkStartable(words[0], "the ABC command");
}

void runAbc(const std::string& command, const std::string& file)
{
    const std::vector<std::string> words = commandWords(command);
    CORVEL_ASSERT_MSG(!words.empty() && !abcSplitsFileName(file), "checkAbcRun refuses these before solving");
    const std::string problem = minimise(words, file);
    if (!problem.empty()) {
        std::cout.flush();
        std::cerr << "[WARNING] ABC failed (" << problem << "); the Skolem functions are left unminimised"
                  << std::endl;
    }
}
