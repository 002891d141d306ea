#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The lowest, median and highest value of a benchmark's rounds; the median of an even number
// of rounds is the mean of the two middle ones. All zero without rounds.
struct Figures
{
    double min = 0;
    double median = 0;
    double max = 0;

    static Figures of(std::vector<double> values)
    {
        if (values.empty())
            return {};
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return { values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.back() };
    }
};

} // namespace bench
