#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace bench {
namespace {

std::vector<std::function<void(const Results&)>>& summaries() {
  static std::vector<std::function<void(const Results&)>> list;
  return list;
}

// The console output as usual, while keeping each run's time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // The family name and arguments, without repetition or timing suffixes.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration) {
        auto found = fastest_.find(name);
        if (found == fastest_.end() || seconds < found->second) fastest_[name] = seconds;
      } else if (run.aggregate_name == "median") {
        median_[name] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The fastest repetition, or the median when only aggregates were reported.
  Results results() const {
    Results all = median_;
    for (const auto& [name, seconds] : fastest_) all[name] = seconds;
    return all;
  }

 private:
  Results fastest_;
  Results median_;
};

}  // namespace

bool addSummary(std::function<void(const Results&)> summary) {
  summaries().push_back(std::move(summary));
  return true;
}

}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& summary : bench::summaries()) summary(reporter.results());
  return 0;
}
