// Command line and configuration file.
#pragma once

#include <string>

class Henkinsolver;

// Option values that only the run driver uses; the others go straight into
// the solver.
struct RunOptions {
    bool usage_shown = false;  // the run is over, with exit status 0
    std::string input_file;
    std::string outfile;
    bool preprocess = true;
    bool filter = true;
    unsigned fast_refutation = 1;
    bool fast_verification = false;
    bool solve = true;
    bool skolem_given = false;
    std::string skolem_file;
    std::string abc;
    unsigned timeout = 0;  // seconds of CPU time, 0 for none
    bool external_qbf_given = false;
    std::string external_qbf;
};

// Parses the command line and the configuration file it names, prints the
// banner, the usage text and the [CONFIG] block as requested, configures the
// solver and arms the time limit. Invalid options end the process with an
// "[ERROR] " line and exit status 255.
RunOptions handleOptions(int argc, char** argv, Henkinsolver& solver);
