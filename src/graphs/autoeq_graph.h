// The preview of an automatic equalization: the measurement, the target and
// the measurement through the fitted block, in the style of the editor graphs.
#pragma once

#include <vector>

#include "dsp/autoeq.h"
#include "graphs/picture.h"

namespace zent::graphs {

inline constexpr Rgb kFitTargetColor{100, 255, 100};   // target, green
inline constexpr Rgb kFitResultColor{255, 100, 100};   // measurement x fitted block, red

struct FitPreview {
    const dsp::Curve* measurement = nullptr;
    const dsp::FitTarget* target = nullptr;
    std::vector<dsp::FitSection> sections;  // empty: no fit yet
    double offset_dB = 0.0;                 // the fit's level offset
    double f_low = 20.0, f_high = 20000.0;
    double fs = 103760.0;
};

// Levels are drawn relative to the measurement's mean over the range, on an
// axis from +12 to -24 dB; the fitted curve is shifted by the fit's offset so
// that it lies on the target where the fit is good.
[[nodiscard]] Picture draw_fit_preview(const FitPreview& p);

}  // namespace zent::graphs
