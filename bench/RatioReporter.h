// A console reporter that keeps every benchmark's time, so that a binary can
// print the ratios of its benchmarks to their baselines after the run. With
// repetitions, the median stands for the benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vxbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        median_[name] = run.GetAdjustedRealTime();
      else if (run.run_type == Run::RT_Iteration)
        single_[name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of a benchmark (any unit, the same for all of them); 0 when it did not run.
  double TimeOf(const std::string& benchmark) const {
    for (const auto* times : {&median_, &single_})
      for (const auto& [name, time] : *times)
        if (name == benchmark || name.starts_with(benchmark + "/")) return time;
    return 0;
  }
  // Time of `benchmark` over time of `baseline`; 0 when the baseline did not run.
  double Ratio(const std::string& benchmark, const std::string& baseline) const {
    const double y = TimeOf(baseline);
    return y > 0 ? TimeOf(benchmark) / y : 0.0;
  }

private:
  std::map<std::string, double> median_, single_;
};

}  // namespace vxbench
