// Run control shared by the cores of one facade: the stop flag, the CPU-time
// limit with its start time, verbosity, incremental mode and the exchange of
// level-0 unit literals between cores.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace velkor {

// User CPU seconds of this process.
double userCpuTime();

// Ends the process when memory for solver data cannot be obtained; never returns.
[[noreturn]] void outOfMemory(const char* what);

class Control {
 public:
  // The literals one core publishes: positions [begin, end) of its decision stack.
  struct ExportSlice {
    const uint32_t* literals = nullptr;
    uint32_t begin = 0;
    uint32_t end = 0;
  };

  explicit Control(uint32_t threads);
  ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  void exportUnitClauses(const uint32_t* literals, uint32_t begin, uint32_t end, uint32_t id);
  // Literals the other cores published last, ended by 0.
  const uint32_t* importUnitClauses(uint32_t id);

  double getCPULimit() const { return m_cpuLimit; }
  uint32_t getIncrementalMode() const { return m_incrementalMode; }

  // Takes the start time of the CPU limit unless a run already took it or a
  // MaxSAT search (which times itself) is in progress.
  void startTimer(double now);
  // True when a positive limit is set and the CPU time since the start exceeds it.
  bool cpuLimitReached() const;

  bool m_done = false;
  uint32_t m_threads;
  std::vector<ExportSlice*> m_exports;
  std::vector<std::vector<uint32_t>> m_imports;
  double m_cpuLimit = 0.0;
  double m_startTime = 0.0;
  uint32_t m_verbosity = 0;
  // Where the lines printed at every verbosity go (one per reduction of the
  // learnt clauses); standard output unless the caller names another stream.
  std::ostream* m_notices;
  uint32_t m_incrementalMode = 0;
  bool m_maxSolving = false;
  bool m_timerStarted = false;
};

}  // namespace velkor
