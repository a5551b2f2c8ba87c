#include "bench_stats.h"

#include <cstdarg>
#include <cstdio>

namespace bench {

// Least squares, returned as intercept, then slope. The xs need two different values, or the
// divisor is zero. For xs 1, 2, 3 and ys 5, 7, 9 the slope is (3*46 - 6*21) / (3*14 - 36) = 2 and
// the intercept (21 - 2*6) / 3 = 3.
Line FitLine(const std::vector<double>& xs, const std::vector<double>& ys)
{
    const double n = static_cast<double>(xs.size());
    double sx = 0;
    double sy = 0;
    double sxx = 0;
    double sxy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sx += xs[i];
        sy += ys[i];
        sxx += xs[i] * xs[i];
        sxy += xs[i] * ys[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {(sy - slope * sx) / n, slope};
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void Table::Section(std::string heading, bool baseline)
{
    section_ = std::move(heading);
    baseline_ = baseline;
}

void Table::Add(std::string name, std::string figure)
{
    rows_.push_back({section_, std::move(name), std::move(figure), {}, {}, baseline_ ? "baseline" : "info", {}});
}

void Table::Add(std::string name, std::string figure, std::string target, std::string why, bool met, std::string known)
{
    if (baseline_) {
        Add(std::move(name), std::move(figure));
        return;
    }
    const char* mark = met ? "met" : known.empty() ? "missed" : "known";
    if (met) {
        known.clear();
    }
    rows_.push_back(
        {section_, std::move(name), std::move(figure), std::move(target), std::move(why), mark, std::move(known)});
}

void Table::AddConstant(std::string name, double measured, const char* constant, double value, std::string known)
{
    Add(std::move(name), Format("%.0f", measured), Format("%s %.0f, within 2x", constant, value),
        "the program plans its copies with it", value >= measured / 2 && value <= measured * 2, std::move(known));
}

void Table::Print()
{
    if (rows_.empty()) {
        return;
    }
    std::printf("| group | name | figure | target | why | mark | known |\n|---|---|---:|---|---|---|---|\n");
    for (const Row& row : rows_) {
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", row.section.c_str(), row.name.c_str(), row.figure.c_str(),
                    row.target.c_str(), row.why.c_str(), row.mark, row.known.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
    rows_.clear();
}

} // namespace bench
