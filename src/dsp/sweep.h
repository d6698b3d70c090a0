// The response engine: levels and phases of section cascades over a set of
// frequencies at one sample rate.
//
// A Sweep holds, per frequency, everything the evaluation needs from the
// trigonometry, so evaluating a section at a point costs a few multiplies.
// Squared magnitudes are evaluated in the half-angle variable
// phi = sin^2(w/2): with u = b0 + b1 + b2, s = b0 + b2, v = b0 - b2,
//   |N(e^jw)|^2 = (u - 2 s phi)^2 + v^2 sin^2 w,   sin^2 w = 4 phi (1 - phi),
// and the same for the denominator with b = (1, a1, a2). Unlike the expanded
// form in cos w and cos 2w, nothing cancels at low frequencies: phi is tiny
// and known to full precision, and u and v, small for a low notch or a
// highpass, come straight from the coefficients. Above a quarter of the sample rate the mirror variable
// cos^2(w/2) is used the same way (with b1 and a1 negated), which keeps
// notches near half the sample rate just as exact.
//
// A cascade's level is the product of its sections' squared magnitudes and
// one logarithm per point. Where a section is very deep at a point (below
// -80 dB, a notch on the point, or a section only a file can bring), that
// point is evaluated section by section as the per-section formula does,
// with its floor of 1e-13 on each magnitude; so the levels agree with
// section_level_dB to well within 1e-6 dB and stay finite everywhere.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "model/arrays.h"

namespace zent::dsp {

// w of a frequency as every graph has computed it (pi to 12 digits).
[[nodiscard]] double angular_frequency(double f, double fs);

class Sweep {
public:
    Sweep(std::vector<double> freqs, double fs);

    // The 429-point sweep of every graph at sample rate fs, built once per
    // rate and thread.
    [[nodiscard]] static const Sweep& standard(double fs);

    [[nodiscard]] std::size_t size() const { return freqs_.size(); }
    [[nodiscard]] double fs() const { return fs_; }
    [[nodiscard]] const std::vector<double>& freqs() const { return freqs_; }
    // The half-angle variable of each point: sin^2(w/2), or cos^2(w/2) where
    // upper() is set (w above pi/2); and sin^2 w.
    [[nodiscard]] const std::vector<double>& phi() const { return phi_; }
    [[nodiscard]] const std::vector<double>& sin2() const { return sin2_; }
    [[nodiscard]] const std::vector<unsigned char>& upper() const { return upper_; }
    // For complex responses: cos w, sin w, cos 2w, sin 2w per point.
    [[nodiscard]] const std::vector<double>& cos_w() const { return cw_; }
    [[nodiscard]] const std::vector<double>& sin_w() const { return sw_; }
    [[nodiscard]] const std::vector<double>& cos_2w() const { return c2w_; }
    [[nodiscard]] const std::vector<double>& sin_2w() const { return s2w_; }

private:
    double fs_;
    std::vector<double> freqs_, phi_, sin2_, cw_, sw_, c2w_, s2w_;
    std::vector<unsigned char> upper_;
};

// A section in the half-angle form: numerator u, 2 s, v^2 and the same for
// the denominator; b1 and a1 negated when `upper` (for cos^2(w/2)).
struct SectionPoly {
    double nu, ns, nv;
    double du, ds, dv;
};
[[nodiscard]] SectionPoly section_poly(const CoefSet& c, bool upper);

// Level in dB of the cascade of `sections` at every point of the sweep
// (0 dB for no sections), into out (size() values).
void cascade_levels(const Sweep& sweep, std::span<const CoefSet> sections, std::span<double> out);
[[nodiscard]] std::vector<double> cascade_levels(const Sweep& sweep, std::span<const CoefSet> sections);

// Level in dB of a cascade at one point (its half-angle variable), section by
// section with the per-section floor: the evaluation the fast path falls
// back to.
[[nodiscard]] double cascade_level_at(std::span<const CoefSet> sections, double phi, double sin2, bool upper);

// Level and complex response of a cascade: the product of the sections'
// N(e^jw) / D(e^jw). Summing complex responses needs no phase unwrapping.
struct CascadeResponse {
    std::vector<double> level_dB;
    std::vector<std::complex<double>> h;
};
[[nodiscard]] CascadeResponse cascade_response(const Sweep& sweep, std::span<const CoefSet> sections);

// Level of a + b (or a - b when `invert`) of two responses at each point.
[[nodiscard]] std::vector<double> sum_levels(const CascadeResponse& a, const CascadeResponse& b, bool invert);

}  // namespace zent::dsp
