/*
 * Predicts one side of a two-way speaker. Each output's filter chain is evaluated at z = e^{-jw}
 * from the realised coefficient tables, multiplied by the interpolated driver measurement, and the
 * Main and Line branches are summed. A measurement without phase gets a minimum phase from a
 * cepstrum computed with the file's own radix-2 transform. Group delays come from evaluating the
 * branches again at each sweep frequency scaled by 1 - kDelayStep and 1 + kDelayStep.
 * propose_alignment searches every Line delay and both polarities by rotating a precomputed Line
 * phasor one sample per step, then predicts before and after through the same path.
 */
#include "dsp/prediction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <numeric>
#include <optional>

#include "dsp/fixed_format.h"

namespace zent::dsp {

namespace {

constexpr double kPi = std::numbers::pi;
// Relative frequency step of the group delay's phase difference.
constexpr double kDelayStep = 1e-4;
// Transform length of the minimum phase: about 3 Hz a bin at 100 kHz.
constexpr std::size_t kMinPhaseLength = 1u << 16;

// Plain complex products and quotients: std::complex's operators guard
// against infinities and NaN through a library call each, which costs more
// than the arithmetic; every value here is finite.
inline Complex mul(const Complex& a, const Complex& b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline Complex div(const Complex& a, const Complex& b) {
    // Multiplies a by the conjugate of b and divides by |b|^2; a zero b gives infinities or NaN.
    const double d = b.real() * b.real() + b.imag() * b.imag();
    return {(a.real() * b.real() + a.imag() * b.imag()) / d, (a.imag() * b.real() - a.real() * b.imag()) / d};
}

// log2 to about 1e-6 for a positive normal number: enough to rank the
// candidates of the alignment search, several times cheaper than std::log.
inline double fast_log2(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // The biased 11-bit exponent gives the integer part of log2; for 12 = 1.5 * 2^3 it yields
    // exponent 3 and mantissa 1.5.
    const auto exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    // Keeps the 52 fraction bits and sets the exponent field of 1.0, so m is the mantissa in [1,
    // 2).
    bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double m;
    std::memcpy(&m, &bits, sizeof m);
    // ln(m) for m in [1, 2) through t = (m - 1) / (m + 1): ln m = 2 atanh t.
    const double t = (m - 1) / (m + 1), t2 = t * t;
    // With t at most 1/3 the series stops after the t^9 term; the next term, 2t^11/11, is about
    // 1e-6.
    const double ln_m = 2 * t * (1 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7 + t2 * (1.0 / 9)))));
    // Multiplying by 1/ln 2 turns ln m into log2 m, which is added to the exponent.
    return exponent + ln_m * 1.4426950408889634;
}

// In-place radix-2 transform; `inverse` without the 1/n scale.
void fft(std::vector<Complex>& a, bool inverse) {
    // n must be a power of two, since both the bit reversal and the halving butterflies rely on
    // it.
    const std::size_t n = a.size();
    // Puts the elements into bit-reversed index order, with j counting in reversed bits; the i < j
    // test swaps each pair only once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Butterfly stages of length 2, 4, ..., n; each combines two halves with twiddles stepped by
    // repeated multiplication by wl.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = 2 * kPi / static_cast<double>(len) * (inverse ? 1 : -1);
        const Complex wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            Complex w(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k], v = mul(a[i + k + len / 2], w);
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w = mul(w, wl);
            }
        }
    }
}

// y at f, linear in ln f between the points of the rising xs; ends held.
double interp_log(const std::vector<double>& xs, const std::vector<double>& ys, double f) {
    // xs must be rising, positive and as long as ys. Example: xs {100, 400}, ys {0, 12} and f 200
    // give t = ln 2 / ln 4 = 0.5 and y = 6.
    if (f <= xs.front()) return ys.front();
    if (f >= xs.back()) return ys.back();
    // upper_bound finds the first point above f; because f lies strictly inside the range, lo = hi
    // - 1 is a valid index.
    const auto hi = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), f) - xs.begin());
    const std::size_t lo = hi - 1;
    const double t = std::log(f / xs[lo]) / std::log(xs[hi] / xs[lo]);
    return ys[lo] + t * (ys[hi] - ys[lo]);
}

std::vector<double> unwrap_deg(std::vector<double> p) {
    // Shifts each point by the multiple of 360 that brings it within 180 of the already unwrapped
    // previous one. Example: 170 then -175 is a step of -345, which rounds to -1 turn, so -175
    // becomes 185.
    for (std::size_t i = 1; i < p.size(); ++i) p[i] -= 360.0 * std::round((p[i] - p[i - 1]) / 360.0);
    return p;
}

// The measured level, continued beyond the measured range with the slope of
// its first and last octave (at most 48 dB an octave either way): holding the
// end values instead would add a shelf whose phase reaches far into the band.
struct ExtendedLevel {
    // A reference, so the measurement must outlive this object; its freq must not be empty.
    const DriverMeasurement& m;
    double low_slope, high_slope;  // dB an octave

    explicit ExtendedLevel(const DriverMeasurement& meas) : m(meas) {
        const double f0 = m.freq.front(), f1 = m.freq.back();
        // The level one octave above the lowest point minus the level there is the slope in dB an
        // octave; when 2 * f0 lies beyond the range, interp_log holds the end value.
        low_slope = std::clamp(interp_log(m.freq, m.level_dB, 2 * f0) - m.level_dB.front(), -48.0, 48.0);
        high_slope = std::clamp(m.level_dB.back() - interp_log(m.freq, m.level_dB, f1 / 2), -48.0, 48.0);
    }
    [[nodiscard]] double at(double f) const {
        // Below the range the slope is applied per octave. With low_slope 12, a quarter of f0 lies
        // 2 octaves down and reads 24 dB below the first level.
        if (f < m.freq.front()) return m.level_dB.front() + low_slope * std::log2(f / m.freq.front());
        if (f > m.freq.back()) return m.level_dB.back() + high_slope * std::log2(f / m.freq.back());
        return interp_log(m.freq, m.level_dB, f);
    }
};

// Minimum phase (degrees, unwrapped) of the measured magnitude at its own
// points: the folded real cepstrum of ln|H| over 0..fs/2.
std::vector<double> minimum_phase_deg(const DriverMeasurement& m, double fs) {
    const std::size_t n = kMinPhaseLength;
    const ExtendedLevel level(m);
    std::vector<Complex> a(n);
    // At fs 48000 a bin is 48000 / 65536, about 0.73 Hz.
    const double bin = fs / static_cast<double>(n);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        // Bin 0 takes the level of bin 1: a slope continued to 0 Hz has no end.
        const double f = static_cast<double>(std::max<std::size_t>(k, 1)) * bin;
        // Converts dB to the natural log of the magnitude: 20 dB gives ln 10, about 2.303.
        const double ln_mag = level.at(f) * std::log(10.0) / 20.0;
        a[k] = ln_mag;
        // Mirroring bins 1..n/2-1 makes the spectrum real and even, so its inverse transform, the
        // real cepstrum, is real.
        if (k > 0 && k < n / 2) a[n - k] = ln_mag;
    }
    fft(a, true);
    // Scales by 1/n and folds the cepstrum: quefrencies 0 and n/2 are kept, the positive ones
    // doubled and the negative ones zeroed. The forward transform of the result is the log
    // spectrum of the minimum-phase response, whose imaginary part is the phase in radians.
    for (std::size_t i = 0; i < n; ++i) {
        const double c = a[i].real() / static_cast<double>(n);
        a[i] = i == 0 || i == n / 2 ? c : (i < n / 2 ? 2 * c : 0.0);
    }
    fft(a, false);
    std::vector<double> bin_phase(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) bin_phase[k] = a[k].imag() * 180.0 / kPi;
    std::vector<double> out(m.freq.size());
    for (std::size_t i = 0; i < m.freq.size(); ++i) {
        // Position on the bin grid, capped at n/2. Capping k at n/2 - 1 keeps k + 1 in range, so a
        // point at or above fs/2 reads bin n/2 with t = 1.
        const double pos = std::min(m.freq[i] / fs * static_cast<double>(n), static_cast<double>(n / 2));
        const auto k = std::min(static_cast<std::size_t>(pos), n / 2 - 1);
        const double t = pos - static_cast<double>(k);
        out[i] = bin_phase[k] + t * (bin_phase[k + 1] - bin_phase[k]);
    }
    // Unwrapped so that interpolation between measured points never crosses a jump of 360.
    return unwrap_deg(out);
}

// The measurement with its phase unwrapped, or derived when it has none.
DriverMeasurement with_phase(const DriverMeasurement& m, double fs) {
    DriverMeasurement r = m;
    r.phase_deg = m.has_phase() ? unwrap_deg(m.phase_deg) : minimum_phase_deg(m, fs);
    return r;
}

std::vector<Complex> sampled(const DriverMeasurement& phased, const std::vector<double>& freq) {
    std::vector<Complex> h(freq.size());
    // Level is interpolated in dB and phase in unwrapped degrees, both on a log frequency axis
    // with ends held, before the complex value is formed.
    for (std::size_t i = 0; i < freq.size(); ++i)
        h[i] = std::polar(std::pow(10.0, interp_log(phased.freq, phased.level_dB, freq[i]) / 20.0),
                          interp_log(phased.freq, phased.phase_deg, freq[i]) * kPi / 180.0);
    return h;
}

Complex section_response(const CoefSet& c, const Complex& z1, const Complex& z2) {
    // H = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), with z1 = z^-1 and z2 = z^-2
    // precomputed by the caller; the a coefficients enter with a plus sign.
    return div(c[kB0] + c[kB1] * z1 + c[kB2] * z2, 1.0 + c[kA1] * z1 + c[kA2] * z2);
}

struct StageValues {
    double gain_dB;
    int delay;
    bool inverted;
};

StageValues stage_of(const SetupRecord& r, Output out) {
    switch (out) {
        case Output::MainLeft: return {r.main_left_gain, r.main_left_delay, r.main_left_pol};
        case Output::MainRight: return {r.main_right_gain, r.main_right_delay, r.main_right_pol};
        case Output::LineLeft: return {r.line_left_gain, r.line_left_delay, r.line_left_pol};
        case Output::LineRight: return {r.line_right_gain, r.line_right_delay, r.line_right_pol};
    }
    // An Output outside the enumerators yields 0 dB, no delay and normal polarity.
    return {};
}

Output main_of(stage::Side s) { return s == stage::Side::Left ? Output::MainLeft : Output::MainRight; }
Output line_of(stage::Side s) { return s == stage::Side::Left ? Output::LineLeft : Output::LineRight; }

struct Branches {
    std::vector<Complex> main, line;
};

Branches branches_at(const SetupRecord& rec, stage::Side side, const DriverMeasurement* main,
                     const DriverMeasurement* line, const std::vector<double>& freq) {
    // Both chains include gain, polarity and delay; a null measurement leaves its branch as the
    // bare chain, which is a flat driver.
    Branches b{chain_response(rec, main_of(side), freq), chain_response(rec, line_of(side), freq)};
    if (main) {
        const auto d = sampled(*main, freq);
        for (std::size_t i = 0; i < freq.size(); ++i) b.main[i] = mul(b.main[i], d[i]);
    }
    if (line) {
        const auto d = sampled(*line, freq);
        for (std::size_t i = 0; i < freq.size(); ++i) b.line[i] = mul(b.line[i], d[i]);
    }
    return b;
}

std::vector<double> delays_ms(const std::vector<double>& freq, const std::vector<Complex>& lo,
                              const std::vector<Complex>& hi) {
    std::vector<double> gd(freq.size());
    for (std::size_t i = 0; i < freq.size(); ++i) {
        // dw is the angular distance between the points at f(1 + s) and f(1 - s), that is 2 pi f
        // 2s. Example: a 1 ms pure delay at 1 kHz gives dw of about 1.2566 rad/s and a phase step
        // of -0.0012566 rad, which yields 1 ms.
        const double dw = 2 * kPi * freq[i] * 2 * kDelayStep;
        // The arg of the quotient is the phase difference already wrapped to plus or minus pi, so
        // only the change across this small step must stay under half a turn.
        gd[i] = -std::arg(hi[i] / lo[i]) / dw * 1000.0;
        // A zero lo response makes the quotient non-finite; such points read 0 ms.
        if (!std::isfinite(gd[i])) gd[i] = 0.0;
    }
    return gd;
}

SidePrediction predict_phased(const SetupRecord& rec, stage::Side side, const DriverMeasurement* main,
                              const DriverMeasurement* line) {
    SidePrediction p;
    p.freq = sweep_frequencies();
    // The measurements must already carry phase. The chain is evaluated three times: on the sweep
    // itself and at each point scaled down and up by kDelayStep.
    Branches b = branches_at(rec, side, main, line, p.freq);
    std::vector<double> lo_f(p.freq), hi_f(p.freq);
    for (double& f : lo_f) f *= 1 - kDelayStep;
    for (double& f : hi_f) f *= 1 + kDelayStep;
    const Branches lo = branches_at(rec, side, main, line, lo_f);
    const Branches hi = branches_at(rec, side, main, line, hi_f);
    const auto sum = [](const Branches& x) {
        std::vector<Complex> s(x.main.size());
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = x.main[i] + x.line[i];
        return s;
    };
    // The sum must be taken before main and line are moved out of b below.
    p.sum = sum(b);
    p.main_delay_ms = delays_ms(p.freq, lo.main, hi.main);
    p.line_delay_ms = delays_ms(p.freq, lo.line, hi.line);
    // The summed delay comes from the summed complex responses, not from the two branch delays.
    p.sum_delay_ms = delays_ms(p.freq, sum(lo), sum(hi));
    p.main = std::move(b.main);
    p.line = std::move(b.line);
    p.main_measured = main != nullptr;
    p.line_measured = line != nullptr;
    return p;
}

double spread_dB(const std::vector<double>& levels) {
    // Peak-to-peak of the levels, or 0 when there are none.
    if (levels.empty()) return 0.0;
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    return *hi - *lo;
}

}  // namespace

CoefTable coefficient_table_for_prediction(const CoefTable& designed, int first, int last) {
    // Because the rows are realised here, every prediction includes the fixed-point rounding of
    // each coefficient.
    return realised_table(designed, first, last);
}

std::vector<Complex> driver_response(const DriverMeasurement& m, const std::vector<double>& freq, double fs) {
    // An empty measurement counts as a flat driver: unity at every frequency.
    if (m.freq.empty()) return std::vector<Complex>(freq.size(), Complex(1.0));
    return sampled(with_phase(m, fs), freq);
}

std::vector<Complex> chain_response(const SetupRecord& rec, Output out, const std::vector<double>& freq,
                                    bool output_stage) {
    std::vector<Complex> h(freq.size(), Complex(1.0));
    const auto blocks = output_chain(rec, out);
    const StageValues st = stage_of(rec, out);
    // Converts the gain in dB to a linear factor, negated when inverted; -6 dB inverted gives
    // about -0.501.
    const double scale = output_stage ? std::pow(10.0, st.gain_dB / 20.0) * (st.inverted ? -1.0 : 1.0) : 1.0;
    std::vector<CoefTable> tables;
    // Each block's rows are realised once here rather than at every frequency; tables[k] lines up
    // with blocks[k] because both are filled in the same order.
    for (const ChainBlock& b : blocks) tables.push_back(coefficient_table_for_prediction(*b.table, b.first, b.last));
    for (std::size_t i = 0; i < freq.size(); ++i) {
        // w is in radians per sample, so z1 = e^{-jw} and z2 = e^{-2jw}.
        const double w = 2 * kPi * freq[i] / rec.Fs;
        const Complex z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
        Complex v(1.0);
        for (std::size_t k = 0; k < blocks.size(); ++k)
            for (int s = blocks[k].first; s <= blocks[k].last; ++s)
                v = mul(v, section_response(tables[k].section(s), z1, z2));
        // A delay of d samples is the factor e^{-jwd}.
        if (output_stage) v = mul(v, scale * std::polar(1.0, -w * st.delay));
        h[i] = v;
    }
    return h;
}

SidePrediction predict_side(const SetupRecord& rec, stage::Side side, const DriverMeasurement* main,
                            const DriverMeasurement* line) {
    std::optional<DriverMeasurement> pm, pl;
    // An empty measurement is treated like a null one. Phase is derived once here instead of in
    // each of the three evaluation passes.
    if (main && !main->freq.empty()) pm = with_phase(*main, rec.Fs);
    if (line && !line->freq.empty()) pl = with_phase(*line, rec.Fs);
    SidePrediction p = predict_phased(rec, side, pm ? &*pm : nullptr, pl ? &*pl : nullptr);
    // Flags only a measurement that was used and had no phase of its own.
    p.main_minimum_phase = pm && !main->has_phase();
    p.line_minimum_phase = pl && !line->has_phase();
    return p;
}

std::vector<double> level_dB(const std::vector<Complex>& h) {
    std::vector<double> l(h.size());
    // 10 log10 |h|^2 equals 20 log10 |h|; the 1e-26 keeps a zero response at -260 dB instead of
    // minus infinity.
    for (std::size_t i = 0; i < h.size(); ++i) l[i] = 10.0 * std::log10(std::norm(h[i]) + 1e-26);
    return l;
}

std::vector<double> phase_deg(const std::vector<Complex>& h) {
    std::vector<double> p(h.size());
    for (std::size_t i = 0; i < h.size(); ++i) p[i] = std::arg(h[i]) * 180.0 / kPi;
    return p;
}

double crossover_centre_Hz(const SetupRecord& rec) {
    // Example: 2000 and 3000 give sqrt(6e6), about 2449.
    return std::sqrt(static_cast<double>(rec.Cross_freq_main) * static_cast<double>(rec.Cross_freq_line));
}

AlignmentProposal propose_alignment(const SetupRecord& rec, stage::Side side, const DriverMeasurement* main,
                                    const DriverMeasurement* line) {
    std::optional<DriverMeasurement> pm, pl;
    if (main && !main->freq.empty()) pm = with_phase(*main, rec.Fs);
    if (line && !line->freq.empty()) pl = with_phase(*line, rec.Fs);
    const DriverMeasurement* m = pm ? &*pm : nullptr;
    const DriverMeasurement* l = pl ? &*pl : nullptr;

    AlignmentProposal a;
    a.centre_Hz = crossover_centre_Hz(rec);
    const Output line_out = line_of(side);
    // Clearing Line delay and polarity leaves b.line as the Line branch without them. The search
    // adds them back as a phasor rotation and a sign, so the chains are evaluated only once.
    SetupRecord bare = rec;  // the Line output without its delay and polarity
    stage::delay_field(bare, stage::Channel::Line, side) = 0;
    stage::pol_field(bare, stage::Channel::Line, side) = false;

    std::vector<double> region;
    for (double f : sweep_frequencies())
        if (f >= a.centre_Hz / 2 && f <= a.centre_Hz * 2) region.push_back(f);
    const Branches b = branches_at(bare, side, m, l, region);
    const std::size_t n = region.size();
    std::vector<Complex> turn(n), phasor(b.line);
    // turn is one sample of delay at each frequency. Multiplying phasor by it after each d makes
    // phasor the Line branch delayed by d samples.
    for (std::size_t i = 0; i < n; ++i) turn[i] = std::polar(1.0, -2 * kPi * region[i] / rec.Fs);

    const int main_delay = stage::delay_field(bare, stage::Channel::Main, side);
    // bare keeps the Main delay, so the Line delay may use what remains of kMaxDelaySum, clamped
    // to 0..kDelaySliderMax.
    const int most = std::clamp(stage::kMaxDelaySum - main_delay, 0, stage::kDelaySliderMax);
    const bool current_pol = stage_of(rec, line_out).inverted;
    double best = INFINITY;
    std::vector<double> db(n);
    for (int d = 0; d <= most; ++d) {
        // The current polarity is tried first, so it is kept on a tie.
        for (bool inverted : {current_pol, !current_pol}) {
            const double sign = inverted ? -1.0 : 1.0;
            double sum = 0, sum2 = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const Complex h = b.main[i] + sign * phasor[i];
                // This is log2 of the summed power. A level in dB is 10 log10 2, about 3.01, times
                // it, so the smallest variance here is also the smallest standard deviation in dB.
                // The 1e-26 keeps the argument positive and normal for fast_log2.
                const double v = fast_log2(h.real() * h.real() + h.imag() * h.imag() + 1e-26);
                sum += v;
                sum2 += v * v;
            }
            const double mean = sum / static_cast<double>(n);
            const double var = sum2 / static_cast<double>(n) - mean * mean;
            // A candidate must beat the best by more than 1e-12, so a tie goes to the earlier one,
            // which has the shorter delay. An empty region makes var NaN, so no candidate wins and
            // delay 0, not inverted, remains.
            if (var < best - 1e-12) {
                best = var;
                a.line_delay = d;
                a.line_inverted = inverted;
            }
        }
        for (std::size_t i = 0; i < n; ++i) phasor[i] = mul(phasor[i], turn[i]);
    }

    // before uses the record as given and after uses a copy with the proposal written in; both
    // span the full sweep.
    a.before = predict_phased(rec, side, m, l);
    SetupRecord after = rec;
    apply_alignment(after, side, a);
    a.after = predict_phased(after, side, m, l);
    const auto in_region = [&](const SidePrediction& p) {
        std::vector<double> v;
        const auto lv = level_dB(p.sum);
        for (std::size_t i = 0; i < p.freq.size(); ++i)
            if (p.freq[i] >= a.centre_Hz / 2 && p.freq[i] <= a.centre_Hz * 2) v.push_back(lv[i]);
        return v;
    };
    a.before_spread_dB = spread_dB(in_region(a.before));
    const auto after_levels = in_region(a.after);
    a.after_spread_dB = spread_dB(after_levels);
    // after_mean_dB stays 0 when no sweep point falls in the region.
    if (!after_levels.empty())
        a.after_mean_dB = std::accumulate(after_levels.begin(), after_levels.end(), 0.0) /
                          static_cast<double>(after_levels.size());
    // predict_phased only sees already phased measurements, so the minimum-phase flags are set
    // here, as predict_side does.
    for (SidePrediction* p : {&a.before, &a.after}) {
        p->main_minimum_phase = pm && !main->has_phase();
        p->line_minimum_phase = pl && !line->has_phase();
    }
    return a;
}

void apply_alignment(SetupRecord& rec, stage::Side side, const AlignmentProposal& p) {
    // The delay is narrowed to int16_t for the record field.
    stage::delay_field(rec, stage::Channel::Line, side) = static_cast<std::int16_t>(p.line_delay);
    stage::pol_field(rec, stage::Channel::Line, side) = p.line_inverted;
}

}  // namespace zent::dsp
