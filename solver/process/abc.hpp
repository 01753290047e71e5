// Running the ABC logic-synthesis tool on the Skolem-function file.
#pragma once

#include <string>

// Refuses, as a UserError, what would keep ABC from running on the file at
// all: a file name that the script would split, a command without words, and
// a first word that names no program that can be started. The program checks
// this before solving, so that no error follows a verdict.
void checkAbcRun(const std::string& command, const std::string& file);

// Runs the user's ABC command, split into words at blanks, with "-q" and the
// script that reads a working copy of the file, optimises it and writes the
// result to a fresh file, without a shell. The result replaces the file only
// when ABC exits with 0 and has written a valid binary AIGER file with the
// inputs and outputs of the original; otherwise (a command that cannot be
// started included) the file stays as it was and one "[WARNING] ABC failed
// (...)" line goes to standard error. Under a time limit, a child still
// running when the CPU time left (cpuSecondsLeft) has passed in wall-clock
// time is killed and the run ends as at the time limit. The command and file
// must have passed checkAbcRun.
void runAbc(const std::string& command, const std::string& file);
