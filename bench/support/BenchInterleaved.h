#pragma once

#include "support/BenchMedian.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <vector>

// The figures of a benchmark and its anchor, run in the same rounds: each round runs the
// benchmark's side and then the anchor (A, B, A, B ...), so that both meet the same load of the
// machine. Each side returns its time in milliseconds.
struct BenchInterleaved
{
    std::vector<double> sideMs, anchorMs, ratios;

    void round(const std::function<double()> &side, const std::function<double()> &anchor)
    {
        sideMs.push_back(side());
        anchorMs.push_back(anchor());
        ratios.push_back(anchorMs.back() > 0 ? sideMs.back() / anchorMs.back() : 0);
    }

    // The medians of the rounds as <side>_ms, <anchor>_ms and <ratio> (with the rounds' lowest and
    // highest as <ratio>_min and <ratio>_max), and the number of rounds.
    void report(benchmark::State &state, const std::string &side, const std::string &anchor,
                const std::string &ratio = "ratio") const
    {
        state.counters[side + "_ms"] = benchMedian(sideMs);
        state.counters[anchor + "_ms"] = benchMedian(anchorMs);
        state.counters[ratio] = benchMedian(ratios);
        state.counters[ratio + "_min"] = ratios.empty() ? 0 : *std::min_element(ratios.cbegin(), ratios.cend());
        state.counters[ratio + "_max"] = ratios.empty() ? 0 : *std::max_element(ratios.cbegin(), ratios.cend());
        state.counters["rounds"] = double(ratios.size());
    }
};
