// The external QBF back end: the problem goes to a temporary QDIMACS file and
// the user's command runs through the shell with the file's name in place of
// the first "%f". Only exit statuses 10 and 20 count as answers.
#include "backend/qbf_solver.hpp"

#include "base/assertion.hpp"
#include "base/literals.hpp"
#include "process/children.hpp"
#include "process/errors.hpp"
#include "process/time_limit.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <ostream>
#include <sstream>
#include <unistd.h>
#include <vector>

CommandLineSolver::CommandLineSolver(std::string cmd, unsigned maxVar, unsigned numClauses, double wall_budget,
                                     std::ostream& log_stream)
    : declared(static_cast<std::size_t>(maxVar) + 1, false), command(std::move(cmd)), budget(wall_budget),
      log(log_stream)
{
    prefix.reserve(static_cast<std::size_t>(maxVar) + 1);
    if (numClauses != 0) clauses.reserve(numClauses);
}

void CommandLineSolver::addVariable(unsigned var, bool existential)
{
    if (var >= declared.size()) declared.resize(static_cast<std::size_t>(var) + 1, false);
    prefix.emplace_back(var, existential ? 0u : 1u);
    declared[var] = true;
}

void CommandLineSolver::addClause(const std::vector<unsigned>& lits)
{
    for (const unsigned lit : lits) CORVEL_ASSERT(lit >= 2);
    clauses.push_back(lits);
}

void CommandLineSolver::declareRemainingVariables()
{
    for (unsigned v = 1; v < declared.size(); ++v)
        if (!declared[v]) addVariable(v, true);
}

void CommandLineSolver::writeQDIMACS(std::ostream& out) const
{
    out << "p cnf " << declared.size() - 1 << ' ' << clauses.size() << '\n';
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (i == 0 || prefix[i].second != prefix[i - 1].second) {
            if (i != 0) out << "0\n";
            out << (prefix[i].second ? "a " : "e ");
        }
        out << prefix[i].first << ' ';
    }
    out << "0\n";
    for (const auto& clause : clauses) {
        for (const unsigned lit : clause) out << litToDimacs(lit) << ' ';
        out << "0\n";
    }
}

namespace {

bool shellLiteral(const std::string& text)
{
    for (const char c : text) {
        const bool literal = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                             c == '.' || c == '_' || c == '-';
        if (!literal) return false;
    }
    return true;
}

}  // namespace

std::string substituteFileName(const std::string& command, const std::string& file)
{
    // Quoting the name would break the commands that quote %f themselves.
    CORVEL_ASSERT(shellLiteral(file));
    const std::size_t at = command.find("%f");
    if (at == std::string::npos) return command;
    return command.substr(0, at) + file + command.substr(at + 2);
}

namespace {

// Where the file may go: TMPDIR when the shell takes its name literally,
// then /tmp. The name of the file goes into the command line as it is; a
// leading '-' would make it an option to the solver.
std::vector<std::string> temporaryDirectories()
{
    std::vector<std::string> dirs;
    const char* dir = std::getenv("TMPDIR");
    if (dir != nullptr && *dir != '\0' && *dir != '-' && shellLiteral(dir) && std::string(dir) != "/tmp")
        dirs.emplace_back(dir);
    dirs.emplace_back("/tmp");
    return dirs;
}

// A fresh file in the first temporary directory that takes one (a TMPDIR
// that is missing or read-only does not), created exclusively, written
// through its own descriptor. Throws UserError when it cannot be made.
std::string writeTemporaryQDIMACS(const CommandLineSolver& solver)
{
    std::string name;
    int fd = -1;
    for (const std::string& dir : temporaryDirectories()) {
        // mkstemps fills in letters and digits only.
        name = dir + "/corvel-qbf-XXXXXX.qdimacs";
        fd = mkstemps(&name[0], 8);
        if (fd >= 0) break;
    }
    if (fd < 0) throw UserError("Could not create a temporary file for the external QBF solver: " +
                                std::string(std::strerror(errno)));
    std::ostringstream text;
    solver.writeQDIMACS(text);
    const std::string data = text.str();
    bool written = true;
    for (std::size_t done = 0; written && done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    written = close(fd) == 0 && written;
    if (!written) {
        std::remove(name.c_str());
        throw UserError("Could not write the temporary file " + name + " for the external QBF solver");
    }
    return name;
}

}  // namespace

int CommandLineSolver::solve()
{
    ChildExit exit;
    {
        // Registered, so that the file also goes when the program is ended.
        TemporaryFile file(writeTemporaryQDIMACS(*this));
        const std::string command_line = substituteFileName(command, file.path());
        log << "Calling the external solver with command line '" << command_line << "' ... " << std::endl;
        // The command runs in a process group of its own that is killed with
        // the program (signals, time limit) and when its budget is spent.
        exit = runChild({"/bin/sh", "-c", command_line}, budget, "the external QBF solver",
                        ChildOutput::ToStandardError);
    }
    // The value system() would return: the exit status in the second byte,
    // or the number of the signal that ended the command.
    const int status = exit.status >= 0 ? exit.status << 8 : exit.signal;
    log << "External QBF solver finished with return value " << status << "." << std::endl;
    // The command used up what was left of the run's time limit.
    if (exit.timed_out) timeoutHandler(SIGUSR1);
    return exit.status == 10 ? 10 : exit.status == 20 ? 20 : 0;
}

CommandLineSolverFactory::CommandLineSolverFactory(std::string cmd, std::ostream& log_stream)
    : command(std::move(cmd)), log(log_stream)
{
}

std::unique_ptr<QBFSolver> CommandLineSolverFactory::create(unsigned maxVar, unsigned numClauses)
{
    return std::make_unique<CommandLineSolver>(command, maxVar, numClauses, cpuSecondsLeft(), log);
}
