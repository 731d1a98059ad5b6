// Running a benchmark binary with heap figures: peak bytes in use and allocations per
// iteration, measured in a separate run of each benchmark.
#pragma once

#include <functional>

namespace bench {

// Reads the benchmark flags, calls setUp (a non-zero result ends the run with it), runs
// the benchmarks and returns main's status. On the console the heap figures join each
// line's counters; other formats carry them in their own fields.
int runBenchmarks(int argc, char** argv, const std::function<int()>& setUp);

}  // namespace bench
