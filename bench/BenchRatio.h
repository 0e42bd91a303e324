#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints, after the usual table, each benchmark's time as a ratio to the baseline of the same run:
// one named benchmark, or (EachToItsFirst) the first argument of the benchmark's own family.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    static constexpr const char* EachToItsFirst = "";

    explicit RatioReporter(std::string baseline) : m_baseline(std::move(baseline)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            m_order.push_back(name);
            m_times[name] = run.GetAdjustedRealTime();
            m_families.try_emplace(name.substr(0, name.find('/')), name);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (!m_baseline.empty() && !m_times.count(m_baseline))
            return;
        std::printf("\nRatio to %s (same run):\n",
                    m_baseline.empty() ? "the first case of each benchmark" : m_baseline.c_str());
        for (const std::string& name : m_order) {
            const std::string& base =
                m_baseline.empty() ? m_families.at(name.substr(0, name.find('/'))) : m_baseline;
            if (m_times.at(base) > 0)
                std::printf("  %-44s %8.2fx\n", name.c_str(), m_times.at(name) / m_times.at(base));
        }
    }

private:
    std::string m_baseline;
    std::vector<std::string> m_order;
    std::map<std::string, double> m_times;
    std::map<std::string, std::string> m_families; // family -> its first benchmark
};

// Runs the benchmarks the command line names and prints their ratios to the baseline. A program
// that needs a Qt application object makes it first and then calls this from its main().
inline int RunWithRatios(int argc, char** argv, std::string baseline) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(baseline));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#define BENCH_MAIN_WITH_BASELINE(baseline) \
    int main(int argc, char** argv) { return RunWithRatios(argc, argv, baseline); }
