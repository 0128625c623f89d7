// A console reporter that keeps every benchmark's times, so that a binary
// can print the ratios of its benchmarks to their baselines after the run.
// With repetitions, a ratio is given twice: of the two benchmarks' fastest
// repetitions and of their medians.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vxbench {

struct TimeRatio {
  double min = 0, median = 0;  // 0 when either benchmark did not run
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  // The fastest and the median repetition of a benchmark (any unit, the same
  // for all of them); 0 when it did not run. A benchmark is named as
  // registered, with its arguments ("BM_Load/warm:1"); the run's further
  // name parts (min_time, iterations, ...) need not be given.
  double MinOf(const std::string& benchmark) const { return Pick(benchmark, false); }
  double MedianOf(const std::string& benchmark) const { return Pick(benchmark, true); }
  double TimeOf(const std::string& benchmark) const { return MedianOf(benchmark); }

  TimeRatio Ratios(const std::string& benchmark, const std::string& baseline) const {
    const auto over = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
    return {over(MinOf(benchmark), MinOf(baseline)), over(MedianOf(benchmark), MedianOf(baseline))};
  }
  // Median over median; 0 when the baseline did not run.
  double Ratio(const std::string& benchmark, const std::string& baseline) const {
    return Ratios(benchmark, baseline).median;
  }

private:
  const std::vector<double>* Find(const std::string& benchmark) const {
    for (const auto& [name, times] : times_)
      if (name == benchmark || name.starts_with(benchmark + "/")) return &times;
    return nullptr;
  }
  double Pick(const std::string& benchmark, bool median) const {
    const std::vector<double>* found = Find(benchmark);
    if (!found || found->empty()) return 0;
    std::vector<double> times = *found;
    std::sort(times.begin(), times.end());
    if (!median) return times.front();
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> times_;
};

}  // namespace vxbench
