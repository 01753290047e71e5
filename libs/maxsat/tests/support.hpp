// Shared helpers of the velkor tests: random formulas, the cadical binary as an
// independent oracle, and model checks.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace velkor_test {

using Clause = std::vector<uint32_t>;
using Formula = std::vector<Clause>;

inline uint32_t lit(int dimacs) { return dimacs > 0 ? 2u * dimacs : 2u * static_cast<uint32_t>(-dimacs) + 1u; }

// Uniform random k-CNF over variables 1..vars with distinct variables per clause.
inline Formula randomCnf(std::mt19937& rng, uint32_t vars, uint32_t clauses, uint32_t k) {
  Formula f;
  std::uniform_int_distribution<uint32_t> var(1, vars);
  for (uint32_t i = 0; i < clauses; ++i) {
    Clause c;
    while (c.size() < k) {
      const uint32_t v = var(rng);
      bool seen = false;
      for (uint32_t l : c) seen = seen || (l >> 1) == v;
      if (!seen) c.push_back(2 * v + (rng() & 1u));
    }
    f.push_back(c);
  }
  return f;
}

// Mixed clause lengths, with repeated and complementary literals now and then.
inline Formula randomMixedCnf(std::mt19937& rng, uint32_t vars, uint32_t clauses) {
  Formula f;
  std::uniform_int_distribution<uint32_t> var(1, vars);
  std::uniform_int_distribution<uint32_t> len(1, 6);
  for (uint32_t i = 0; i < clauses; ++i) {
    Clause c;
    const uint32_t n = len(rng) == 1 && (rng() % 8 != 0) ? 2 : len(rng);
    for (uint32_t j = 0; j < n; ++j) c.push_back(2 * var(rng) + (rng() & 1u));
    f.push_back(c);
  }
  return f;
}


// A tautology holds whatever the model; variables that occur in no other
// clause may stay without a value.
inline bool satisfies(const std::vector<uint32_t>& model, const Clause& c) {
  for (uint32_t l : c) {
    if ((l >> 1) < model.size() && model[l >> 1] == l) return true;
    for (uint32_t k : c) {
      if (k == (l ^ 1u)) return true;
    }
  }
  return false;
}


inline bool satisfiesAll(const std::vector<uint32_t>& model, const Formula& f) {
  for (const Clause& c : f) {
    if (!satisfies(model, c)) return false;
  }
  return true;
}

// Runs /usr/bin/cadical on the formula plus unit clauses; returns 10 or 20.
inline int cadical(const Formula& f, uint32_t vars, const std::vector<uint32_t>& units = {}) {
  char path[] = "/tmp/velkor-test-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  {
    std::ofstream out(path);
    out << "p cnf " << vars << " " << f.size() + units.size() << "\n";
    auto write = [&](const Clause& c) {
      for (uint32_t l : c) out << ((l & 1u) ? -static_cast<long>(l >> 1) : static_cast<long>(l >> 1)) << " ";
      out << "0\n";
    };
    for (const Clause& c : f) write(c);
    for (uint32_t u : units) write({u});
  }
  const std::string command = std::string("/usr/bin/cadical -q ") + path + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::remove(path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Smallest number of violated soft clauses over all models of the hard clauses,
// or -1 when the hard clauses are unsatisfiable.
inline int bruteForceOptimum(const Formula& hard, const Formula& soft, uint32_t vars) {
  int best = -1;
  std::vector<uint32_t> model(vars + 1, 0);
  for (uint64_t bits = 0; bits < (uint64_t{1} << vars); ++bits) {
    for (uint32_t v = 1; v <= vars; ++v) model[v] = 2 * v + (((bits >> (v - 1)) & 1u) ? 0 : 1);
    if (!satisfiesAll(model, hard)) continue;
    int violated = 0;
    for (const Clause& c : soft) violated += satisfies(model, c) ? 0 : 1;
    if (best < 0 || violated < best) best = violated;
  }
  return best;
}

}  // namespace velkor_test
