/*
 * Reads this process's user CPU time, ends the process on a failed allocation, and runs Control's
 * exchange of level-0 units and its CPU timer. Each core publishes a slice of its decision stack
 * with exportUnitClauses. importUnitClauses gathers every other core's latest slice into that
 * core's own buffer. startTimer fixes the start time once, and cpuLimitReached measures against
 * it.
 */
#include "control.hpp"

#include <sys/resource.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace velkor {

// Seconds plus microseconds of ru_utime, so 2 s and 500000 us read as 2.5.
double userCpuTime() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
}

void outOfMemory(const char* what) {
  // Exit status 0 is the program's "no verdict": running out of memory decides nothing.
  std::fprintf(stderr, "velkor: out of memory (%s), no verdict\n", what);
  std::fflush(stderr);
  std::exit(0);
}

Control::Control(uint32_t threads) : m_threads(threads), m_notices(&std::cout) {
  assert(m_threads != 0);
  // There is one heap-allocated slice per core, freed by the destructor, and one import buffer per
  // core.
  for (uint32_t i = 0; i < m_threads; ++i) m_exports.push_back(new ExportSlice());
  m_imports.resize(m_threads);
}

Control::~Control() {
  for (ExportSlice* slice : m_exports) delete slice;
}

// Only the pointer and bounds are stored, so the literals must stay in place until the other cores
// have imported them.
void Control::exportUnitClauses(const uint32_t* literals, uint32_t begin, uint32_t end, uint32_t id) {
  assert(id < m_threads);
  *m_exports[id] = ExportSlice{literals, begin, end};
}

// With 3 cores, core 1 reads the slices of cores 0 and 2 in that order. The buffer is cleared on
// each call, so the returned pointer holds only until this id imports again.
const uint32_t* Control::importUnitClauses(uint32_t id) {
  assert(id < m_threads);
  std::vector<uint32_t>& buffer = m_imports[id];
  buffer.clear();
  for (uint32_t k = 0; k < m_threads; ++k) {
    if (k == id) continue;
    const ExportSlice& slice = *m_exports[k];
    for (uint32_t i = slice.begin; i < slice.end; ++i) buffer.push_back(slice.literals[i]);
  }
  buffer.push_back(0);
  return buffer.data();
}

void Control::startTimer(double now) {
  // Later calls keep the first start time, so the limit counts from the first run.
  if (!m_timerStarted && !m_maxSolving) {
    m_startTime = now;
    m_timerStarted = true;
  }
}

bool Control::cpuLimitReached() const {
  // A limit of 0 or below means no limit.
  return m_cpuLimit > 0.0 && userCpuTime() - m_startTime > m_cpuLimit;
}

}  // namespace velkor
