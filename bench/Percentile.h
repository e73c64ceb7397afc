#pragma once
// The sample at a fraction of the way through a run's samples (0.5 the median, 0.99 the p99),
// the samples' order left changed; 0 without samples.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace orv::bench {

inline double percentile(std::vector<double>& samples, double fraction) {
    if (samples.empty()) return 0;
    const auto at = static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

// The median of the samples, and the largest (0 without samples).
inline double median(std::vector<double> samples) { return percentile(samples, 0.5); }
inline double largest(const std::vector<double>& samples) {
    return samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end());
}

}  // namespace orv::bench
