#include "dsp/smoothing.h"

#include <cmath>
#include <numeric>

namespace zent::dsp {

std::vector<double> smooth_levels(const std::vector<double>& freq, const std::vector<double>& level, int fraction) {
    if (fraction <= 0 || freq.size() != level.size()) return level;
    const std::size_t n = freq.size();
    std::vector<double> power(n);
    for (std::size_t i = 0; i < n; ++i) power[i] = std::pow(10.0, level[i] / 10.0);
    // Frequencies rise, so the band of each point is a window that only moves up.
    const double half = std::exp2(0.5 / fraction);
    std::vector<double> out(n);
    std::size_t lo = 0, hi = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double fmin = freq[i] / half, fmax = freq[i] * half;
        while (hi < n && freq[hi] <= fmax) sum += power[hi++];
        while (lo < i && freq[lo] < fmin) sum -= power[lo++];
        // Recount the window now and then so that the running sum does not drift.
        if ((i & 255u) == 0) sum = std::accumulate(power.begin() + static_cast<std::ptrdiff_t>(lo),
                                                    power.begin() + static_cast<std::ptrdiff_t>(hi), 0.0);
        out[i] = 10.0 * std::log10(sum / static_cast<double>(hi - lo));
    }
    return out;
}

}  // namespace zent::dsp
