#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Times, percentiles and the table of figures, shared by the benchmark's scenarios.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest rank: the smallest value with at least `percent` of the values at or below it.
inline double Percentile(std::vector<double> values, double percent)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

inline double Median(std::vector<double> values) { return Percentile(std::move(values), 50); }

inline double Worst(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// One figure of each record.
template <typename Record, typename Field>
std::vector<double> Column(const std::vector<Record>& records, Field field)
{
    std::vector<double> values;
    values.reserve(records.size());
    for (const Record& record : records) {
        values.push_back(static_cast<double>(field(record)));
    }
    return values;
}

// The least-squares line through (x, y): what a call costs (the intercept) and what each unit costs
// (the slope).
struct Line {
    double intercept = 0;
    double slope = 0;
};
Line FitLine(const std::vector<double>& xs, const std::vector<double>& ys);

// printf into a string.
[[gnu::format(gnu_printf, 1, 2)]] std::string Format(const char* format, ...);

// Every figure of a run, one row each, printed together at the end under the heading of its group:
// its name, the figure, and where it has one, its target, why the target is there in a few words,
// and whether the figure meets it. A group that is only there to compare with (pixel-by-pixel
// drawing, a floor) is a baseline: its rows carry no target.
class Table {
public:
    // A figure to read, with no target.
    void Add(std::string name, std::string figure);
    // A figure held to a target; `why` says in a few words what the target protects. A miss that
    // `known` gives a reason for is marked known, with that reason, rather than missed.
    void Add(std::string name, std::string figure, std::string target, std::string why, bool met,
             std::string known = {});
    // A constant the program was tuned with beside what it measures now: met while the two are
    // within a factor of two, near enough to plan the same copies, give or take a few; `known`
    // says why it is kept when it is not.
    void AddConstant(std::string name, double measured, const char* constant, double value, std::string known);
    // The heading of the rows added after it, e.g. the scenario and the surface; in a baseline group
    // every target is left out.
    void Section(std::string heading, bool baseline = false);
    // The rows added since the last Print as a Markdown table (group, name, figure, target, why,
    // mark, known), which tools/screen_bench.py prints in columns as each scenario ends.
    void Print();

private:
    struct Row {
        std::string section;
        std::string name;
        std::string figure;
        std::string target;
        std::string why;
        const char* mark;
        std::string known;
    };
    std::string section_;
    bool baseline_ = false;
    std::vector<Row> rows_;
};

} // namespace bench
