// Memory figures of the process, read from the Linux process status file.
#pragma once

// kind 0 "VmSize:", 1 "VmPeak:", 2 "VmRSS:", 3 "VmHWM:" (peak resident set).
// Returns kilobytes, or 0 when the file, the key or the kind is unavailable.
unsigned getMemoryUsage(unsigned kind);
