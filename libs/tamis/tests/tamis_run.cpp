// Test driver: decides a QDIMACS file through the library interface, the way
// the in-process back end feeds it, and exits with the verdict (10, 20, 0).
//
//   tamis_run [--name=value ...] [--no-solve] FILE
//
// Options are tamis option names; they become the defaults of the job.
// --no-solve stops after preprocessing. The verdict is also printed.
#include "tamis.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Reads a QDIMACS file into prefix blocks and clause vectors, then replays them through
// tamis_init, tamis_quantify and tamis_add before preprocessing and, unless told not to, solving.
// Options are applied with tamis_set_option_val before tamis_init is called. Usage errors,
// unreadable files and formulas without a variable or clause exit with 2.
int main(int argc, char **argv)
{
    bool solve = true;
    const char *path = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!strcmp(arg, "--no-solve")) {
            solve = false;
        } else if (!strncmp(arg, "--", 2) && strchr(arg, '=')) {
            // The name is the text between "--" and the first '='. For example, "--split=5" gives
            // "split" and 5; atoi turns non-numeric text into 0.
            const std::string name(arg + 2, strchr(arg, '='));
            if (!tamis_set_option_val(name.c_str(), atoi(strchr(arg, '=') + 1))) {
                std::cerr << "invalid option " << arg << '\n';
                return 2;
            }
        } else {
            // Any other word becomes the path, so a later one replaces an earlier one.
            path = arg;
        }
    }
    if (!path) {
        std::cerr << "usage: tamis_run [--name=value ...] [--no-solve] FILE\n";
        return 2;
    }
    std::ifstream in(path);
    if (!in) {
        std::cerr << "cannot read " << path << '\n';
        return 2;
    }
    int max_var = 0;
    std::vector<std::pair<char, std::vector<int>>> prefix;
    std::vector<std::vector<int>> clauses;
    std::vector<int> clause;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first == "c") continue;
        if (first == "p") {
            std::string cnf;
            int v, c;
            // Only the variable count is kept; the format word and the clause count are read and
            // ignored.
            words >> cnf >> v >> c;
            max_var = v;
            continue;
        }
        if (first == "a" || first == "e") {
            prefix.push_back({first[0], {}});
            for (int v; words >> v && v;) prefix.back().second.push_back(v);
            continue;
        }
        // The line is read again from its start because its first word was consumed above. Since
        // clause outlives the line, a clause may span several lines, and literals after the last 0
        // in the file are dropped.
        std::istringstream all(line);
        for (int lit; all >> lit;) {
            if (lit) {
                clause.push_back(lit);
            } else {
                clauses.push_back(clause);
                clause.clear();
            }
        }
    }
    if (max_var < 1 || clauses.empty()) {
        std::cerr << "the driver needs at least one variable and one clause\n";
        return 2;
    }
    // The clause count passed is the number of clauses read, not the one in the header.
    tamis_init(max_var, static_cast<int>(clauses.size()));
    // Universal variables are passed negated and existential ones as they are, block by block in
    // file order.
    for (const auto &block : prefix)
        for (const int v : block.second) tamis_quantify(block.first == 'a' ? -v : v);
    for (const auto &c : clauses) {
        for (const int lit : c) tamis_add(lit);
        tamis_add(0);
    }
    int res = tamis_preprocess();
    // A preprocessing result of 0 means undecided, and only then does the solver run.
    if (res == 0 && solve) res = tamis_solve();
    tamis_release();
    std::cout << (res == 10 ? "SAT" : res == 20 ? "UNSAT" : "UNKNOWN") << std::endl;
    // The verdict becomes the exit code, so callers see 10, 20 or 0 without parsing the output.
    return res;
}
