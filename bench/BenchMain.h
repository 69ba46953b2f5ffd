#pragma once
// The shared entry point of the benchmark programs: runs the registered
// benchmarks with the usual console output, then hands the measured times to
// the summaries that print derived figures.

#include <functional>
#include <map>
#include <string>

namespace bench {

// Real seconds per iteration of each benchmark that ran, by benchmark name.
// With repetitions, the fastest repetition (the median when only aggregates
// are reported).
using Results = std::map<std::string, double>;

// Adds a printer of derived figures, run once after every benchmark. Returns
// true so that it can initialise a namespace-scope value.
bool addSummary(std::function<void(const Results&)> summary);

}  // namespace bench
