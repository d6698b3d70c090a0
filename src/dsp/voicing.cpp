/*
 * Builds the four high-shelf rows of a voicing tilt from its type, total gain and corner
 * frequencies.
 */
#include "dsp/voicing.h"

#include <cmath>

#include "dsp/section.h"

namespace zent::dsp {

namespace {
// The result can differ from std::log10 in the last bit.
double log10_as_ln(double x) { return std::log(x) / std::log(10.0); }
}  // namespace

double voicing_middle_frequency(double flow_Hz, double fhigh_Hz) {
    const double lo = log10_as_ln(flow_Hz);
    // For corners of 1000 and 4000 Hz this gives 2000 Hz.
    return std::pow(10.0, (log10_as_ln(fhigh_Hz) - lo) / 2.0 + lo);
}

std::array<CoefSet, 4> design_voicing(double type, double gain_dB, double flow_Hz, double fhigh_Hz,
                                      double fs) {
    // Type 0 designs bypass sections, so all four rows are flat.
    const double section_type = type != 0.0 ? 3.0 : 0.0;
    // Soft uses the broader Q of 0.1; any other code uses 0.4.
    const double Q = type == 1.0 ? 0.1 : 0.4;
    const double g = gain_dB / 4.0;
    const double fm = voicing_middle_frequency(flow_Hz, fhigh_Hz);

    const CoefSet low = design_section(section_type, flow_Hz, g, Q, fs);
    const CoefSet mid = design_section(section_type, fm, g, Q, fs);
    const CoefSet high = design_section(section_type, fhigh_Hz, g, Q, fs);
    // The middle section is repeated so that four quarter gains add up to the full gain.
    return {low, mid, mid, high};
}

}  // namespace zent::dsp
