#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

// Prints, after the usual table, each benchmark's time as a ratio to the baseline of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string baseline) : m_baseline(std::move(baseline)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto base = m_times.find(m_baseline);
        if (base == m_times.end() || base->second <= 0)
            return;
        std::printf("\nRatio to %s (same run):\n", m_baseline.c_str());
        for (const auto& [name, time] : m_times)
            std::printf("  %-40s %8.2fx\n", name.c_str(), time / base->second);
    }

private:
    std::string m_baseline;
    std::map<std::string, double> m_times;
};

#define BENCH_MAIN_WITH_BASELINE(baseline)                                                                        \
    int main(int argc, char** argv) {                                                                             \
        benchmark::Initialize(&argc, argv);                                                                       \
        RatioReporter reporter(baseline);                                                                         \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                             \
        benchmark::Shutdown();                                                                                    \
        return 0;                                                                                                 \
    }
