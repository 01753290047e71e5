// Command line and configuration file.
#pragma once

#include <string>

class Henkinsolver;

// Option values that only the run driver uses; the others go straight into
// the solver. The option table (option_table.cpp) sets every field; their
// defaults are written there.
struct RunOptions {
    bool usage_shown = false;  // the run is over, with exit status 0
    std::string input_file;
    std::string outfile;
    bool preprocess = false;
    bool filter = false;
    unsigned fast_refutation = 0;
    bool fast_verification = false;
    bool solve = false;
    bool skolem_given = false;
    std::string skolem_file;
    std::string abc;
    unsigned timeout = 0;  // seconds of CPU time, 0 for none
    bool external_qbf_given = false;
    std::string external_qbf;
};

// Parses the command line and the configuration file it names, prints the
// banner and the usage text as requested, applies the values to the solver
// (arming the time limit on the way) and prints the [CONFIG] block. Invalid
// options end the process with an "[ERROR] " line and exit status 255.
RunOptions handleOptions(int argc, char** argv, Henkinsolver& solver);
