#pragma once

namespace fennic {

// User CPU seconds of the whole process; the clock of every solver limit.
double cpuTime();

} // namespace fennic
