#include "bench_stats.h"

#include <cstdarg>
#include <cstdio>

namespace bench {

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
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void Table::Section(std::string heading)
{
    section_ = std::move(heading);
}

void Table::Add(std::string name, std::string figure, std::string target, std::optional<bool> met)
{
    rows_.push_back(
        {section_.empty() ? std::move(name) : section_ + ": " + name, std::move(figure), std::move(target), met});
}

void Table::AddConstant(std::string name, double measured, const char* constant, double value)
{
    Add(std::move(name), Format("%.0f", measured), Format("%s %.0f, within 2x", constant, value),
        value >= measured / 2 && value <= measured * 2);
}

void Table::Print() const
{
    std::size_t nameWidth = 4;
    std::size_t figureWidth = 6;
    std::size_t targetWidth = 6;
    for (const Row& row : rows_) {
        nameWidth = std::max(nameWidth, row.name.size());
        figureWidth = std::max(figureWidth, row.figure.size());
        targetWidth = std::max(targetWidth, row.target.size());
    }
    const auto line = [&](const std::string& name, const std::string& figure, const std::string& target,
                          const char* mark) {
        std::printf("| %-*s | %*s | %-*s | %-6s |\n", static_cast<int>(nameWidth), name.c_str(),
                    static_cast<int>(figureWidth), figure.c_str(), static_cast<int>(targetWidth), target.c_str(), mark);
    };
    line("name", "figure", "target", "");
    std::printf("|%s|%s:|%s|%s|\n", std::string(nameWidth + 2, '-').c_str(), std::string(figureWidth + 1, '-').c_str(),
                std::string(targetWidth + 2, '-').c_str(), std::string(8, '-').c_str());
    for (const Row& row : rows_) {
        line(row.name, row.figure, row.target, row.met ? (*row.met ? "met" : "missed") : "");
    }
    std::fflush(stdout);
}

} // namespace bench
