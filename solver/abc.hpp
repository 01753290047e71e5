// Running the ABC logic-synthesis tool on the Skolem-function file.
#pragma once

#include <string>

// True when ABC's script syntax would take the file name apart: blanks
// separate words, ';' ends a command, quotes group text.
bool abcSplitsFileName(const std::string& file);

// Runs the user's ABC command, split into words at blanks, with "-q" and the
// script that reads, optimises and writes back a working copy of the file,
// without a shell. The copy replaces the file only when ABC exits with 0 and
// the copy is a valid binary AIGER file with the inputs and outputs of the
// original; otherwise the file stays as it was and one "[WARNING] ABC failed
// (...)" line goes to standard error. With a time limit (cpu_limit > 0
// seconds of this process's CPU time), a child still running when the rest
// of the budget has passed is killed and the run ends as at the time limit.
// A command that cannot be started is reported as an error.
void runAbc(const std::string& command, const std::string& file, double cpu_limit);
