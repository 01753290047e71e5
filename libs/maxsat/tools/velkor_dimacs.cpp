// Decides a DIMACS CNF file with velkor, in the manner of SAT competition
// solvers: prints "s SATISFIABLE" with "v" lines or "s UNSATISFIABLE" and exits
// with 10 or 20 (0 when undecided).  Used by the benchmark and by tests.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "velkor.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: velkor-dimacs FILE.cnf [--quiet] [--preprocess]" << std::endl;
    return 1;
  }
  bool quiet = false, preprocess = false;
  // Options are read only after argv[1], which must be the file.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quiet") quiet = true;
    else if (arg == "--preprocess") preprocess = true;
    else {
      std::cerr << "velkor-dimacs: unknown option " << arg << std::endl;
      return 1;
    }
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "velkor-dimacs: cannot open " << argv[1] << std::endl;
    return 1;
  }
  velkor::Velkor solver(1);
  std::string line;
  long long maxVar = 0;
  std::vector<uint32_t> clause;
  std::vector<std::vector<uint32_t>> clauses;
  long long lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Blank lines, lines starting with c (comments) and lines starting with % are skipped.
    if (line.empty() || line[0] == 'c' || line[0] == '%') continue;
    if (line[0] == 'p') {
      std::istringstream header(line);
      std::string p, cnf;
      long long declaredClauses = 0;
      // The header sets maxVar. Any larger variable found in a clause raises it later.
      if (!(header >> p >> cnf >> maxVar >> declaredClauses) || cnf != "cnf" || maxVar < 0) {
        std::cerr << "velkor-dimacs: malformed header on line " << lineNo << std::endl;
        return 1;
      }
      continue;
    }
    std::istringstream lits(line);
    long long lit;
    // A line may hold several clauses, and a clause may span lines, because clause persists
    // between lines.
    while (lits >> lit) {
      if (lit == 0) {
        clauses.push_back(clause);
        clause.clear();
        continue;
      }
      const long long var = lit < 0 ? -lit : lit;
      // The bound keeps 2*var+1 inside uint32_t.
      if (var > 0xfffffffLL) {
        std::cerr << "velkor-dimacs: variable out of range on line " << lineNo << std::endl;
        return 1;
      }
      if (var > maxVar) maxVar = var;
      clause.push_back(static_cast<uint32_t>(2 * var + (lit < 0 ? 1 : 0)));
    }
  }
  // A final clause without a closing 0 is still kept.
  if (!clause.empty()) clauses.push_back(clause);
  if (maxVar > 0) solver.setMaxIndex(static_cast<uint32_t>(maxVar));
  bool ok = true;
  for (std::vector<uint32_t>& c : clauses) {
    // An empty clause (a bare 0) makes the formula unsatisfiable, and nothing more is added.
    if (c.empty()) {
      ok = false;
      break;
    }
    // addClause runs on every clause even after an earlier one failed.
    ok = solver.addClause(c, 1) && ok;
  }
  uint32_t result = 20;
  if (ok) {
    // A true result from preprocess means it refuted the formula, so the search is skipped.
    if (preprocess && solver.preprocess(velkor::PREPROCESS)) {
      result = 20;
    } else {
      result = solver.solve();
    }
  }
  if (result == 10) {
    std::cout << "s SATISFIABLE\n";
    if (!quiet) {
      const std::vector<uint32_t>& model = solver.model();
      std::cout << "v";
      for (long long v = 1; v <= maxVar; ++v) {
        // A variable with no model entry prints as positive, because value 0 has a clear sign bit.
        const uint32_t value = static_cast<size_t>(v) < model.size() ? model[v] : 0;
        std::cout << " " << ((value & 1u) ? -v : v);
      }
      std::cout << " 0\n";
    }
  } else if (result == 20) {
    std::cout << "s UNSATISFIABLE\n";
  } else {
    std::cout << "s UNKNOWN\n";
  }
  return static_cast<int>(result);
}
