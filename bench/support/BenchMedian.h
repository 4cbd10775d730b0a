#pragma once

#include <algorithm>
#include <vector>

// The median of the figures of a benchmark's rounds (0 when there are none).
inline double benchMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
