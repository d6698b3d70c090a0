/*
 * Fits equaliser sections so that a measured level curve follows a target over a chosen frequency
 * range. A Problem puts measurement minus target plus the locked sections on a log-spaced grid,
 * and residual adds the free sections' levels and takes the RMS about the mean, so a constant
 * level difference costs nothing. fit_block places sections one at a time at the largest error
 * areas, tunes each new one and then all placed ones with BOBYQA through Optimiser, and finishes
 * with a joint run, keeping the greedy result if that joint run ends worse. Every Optimiser run
 * draws on one shared evaluation budget and stops early when the progress callback cancels.
 * read_block and write_block move the sections between a set-up record and the fit.
 */
#include "dsp/autoeq.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <nlopt.hpp>

#include "dsp/fixed_format.h"
#include "dsp/section.h"
#include "dsp/sweep.h"
#include "model/numbers.h"

namespace zent::dsp {

namespace {

// Type codes as held in FitSection.type; 0, used below for unused slots, is none of them.
constexpr double kParametric = 1.0, kLowShelf = 2.0, kHighShelf = 3.0;
constexpr int kPointsPerOctave = 48;

// The coefficient as the amplifier holds it: 23 fractional bits, halves to even.
double realise(double x) { return realised_value(x).value_or(x); }

// With realised set, every coefficient index from kB2 to kA1 inclusive is rounded as the amplifier
// holds it, so this relies on that index order.
CoefSet section_set(const FitSection& s, double fs, bool realised) {
    CoefSet c = design_section(s.type, s.freq, s.gain, s.Q, fs);
    if (realised)
        for (int i = kB2; i <= kA1; ++i) c[static_cast<std::size_t>(i)] = realise(c[static_cast<std::size_t>(i)]);
    return c;
}

// The levels of the sections over a sweep, from the shared response engine.
std::vector<double> block_levels(const std::vector<FitSection>& secs, const Sweep& sweep, double fs,
                                 bool realised) {
    std::vector<CoefSet> rows;
    rows.reserve(secs.size());
    for (const FitSection& s : secs) rows.push_back(section_set(s, fs, realised));
    return cascade_levels(sweep, rows);
}

// n = ceil(log2(f_high / f_low) × 48) + 1, at least 2; for 20 to 20000 Hz, log2(1000) = 9.966, ×
// 48 = 478.4, giving 479 + 1 = 480 geometrically spaced points from exactly f_low to exactly
// f_high.
std::vector<double> fit_grid(const FitOptions& o) {
    const int n = std::max(2, static_cast<int>(std::ceil(std::log2(o.f_high / o.f_low) * kPointsPerOctave)) + 1);
    std::vector<double> f;
    for (int i = 0; i < n; ++i) f.push_back(o.f_low * std::pow(o.f_high / o.f_low, static_cast<double>(i) / (n - 1)));
    return f;
}

// The fit's frequency grid over the range and what stays fixed on it.
struct Problem {
    // The locked sections are summed into base once here, so each evaluation computes only the
    // free sections.
    Problem(const Curve& meas, const FitTarget& target, const std::vector<FitSection>& fixed, const FitOptions& o)
        : sweep(fit_grid(o), o.fs), fs(o.fs), realised(o.realised) {
        const std::vector<double> locked = block_levels(fixed, sweep, fs, realised);
        for (std::size_t i = 0; i < sweep.size(); ++i) {
            const double f = sweep.freqs()[i];
            // Both curves are interpolated onto the grid with Curve::at.
            base.push_back(meas.at(f) - target.at(f) + locked[i]);
        }
    }
    Sweep sweep;
    std::vector<double> base;  // measurement + locked sections - target, dB
    double fs;
    bool realised;
};

// Residual per point (base + free sections), and its RMS after the offset.
struct Residual {
    std::vector<double> r;
    double offset = 0.0;
    double rms = 0.0;
};

// The offset is the mean residual and the RMS is taken about it, so a flat level shift does not
// count; r = {1, 3} gives offset 2 and rms 1. n is the grid size, at least 2.
Residual residual(const Problem& p, const std::vector<FitSection>& free) {
    const std::size_t n = p.base.size();
    const std::vector<double> levels = block_levels(free, p.sweep, p.fs, p.realised);
    Residual res;
    res.r.resize(n);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        res.r[i] = p.base[i] + levels[i];
        sum += res.r[i];
    }
    res.offset = sum / static_cast<double>(n);
    double sq = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = res.r[i] - res.offset;
        sq += d * d;
    }
    res.rms = std::sqrt(sq / static_cast<double>(n));
    return res;
}

struct Bounds {
    double gain_low, gain_high;
};

// The upper gain bound is 0 with cut_only, otherwise the smaller of max_boost_dB and kFitGainHigh.
Bounds gain_bounds(const FitOptions& o) {
    return {kFitGainLow, o.cut_only ? 0.0 : std::min(o.max_boost_dB, kFitGainHigh)};
}

// A section's free parameters: log frequency, gain, log Q.
void to_vars(const FitSection& s, double* x) {
    // Frequency and Q are optimised as logarithms, so equal steps are equal ratios.
    x[0] = std::log(s.freq);
    x[1] = s.gain;
    x[2] = std::log(s.Q);
}
void from_vars(const double* x, FitSection& s) {
    s.freq = std::exp(x[0]);
    s.gain = x[1];
    s.Q = std::exp(x[2]);
}

// Runs BOBYQA over the sections at `which` of `free`; the rest stay fixed.
// Returns the best error seen, which is also left in `free`.
class Optimiser {
public:
    Optimiser(const Problem& p, const FitOptions& o, int budget) : p_(p), o_(o), budget_(budget) {}

    // Three variables per chosen section; which holds indices into free, and the other sections
    // keep their values.
    double run(std::vector<FitSection>& free, const std::vector<std::size_t>& which, int max_evals) {
        const unsigned n = static_cast<unsigned>(3 * which.size());
        // With no section to tune no evaluation is made or counted.
        if (n == 0) return residual(p_, free).rms;
        const Bounds g = gain_bounds(o_);
        std::vector<double> lo(n), hi(n), x(n);
        for (std::size_t k = 0; k < which.size(); ++k) {
            lo[3 * k] = std::log(kFitFreqLow);
            hi[3 * k] = std::log(kFitFreqHigh);
            lo[3 * k + 1] = g.gain_low;
            hi[3 * k + 1] = g.gain_high;
            lo[3 * k + 2] = std::log(kFitQLow);
            hi[3 * k + 2] = std::log(kFitQHigh);
            to_vars(free[which[k]], &x[3 * k]);
            // Each start value is clamped so that it lies within the bounds given to the
            // optimiser.
            for (unsigned j = 0; j < 3; ++j) x[3 * k + j] = std::clamp(x[3 * k + j], lo[3 * k + j], hi[3 * k + j]);
        }
        // work_ is the scratch copy the objective writes trial parameters into; best_sections_
        // starts as free, and best_ at infinity marks that nothing has been evaluated yet.
        work_ = free;
        which_ = &which;
        best_ = std::numeric_limits<double>::infinity();
        best_sections_ = free;

        nlopt::opt opt(nlopt::LN_BOBYQA, n);
        opt.set_lower_bounds(lo);
        opt.set_upper_bounds(hi);
        // The cap is the smaller of this run's share and the budget left, at least 1; with budget
        // 1000, 990 used and max_evals 200 it is 10.
        opt.set_maxeval(std::max(1, std::min(max_evals, budget_ - evaluations_)));
        opt.set_xtol_rel(1e-5);
        // Steps of a quarter octave, 1 dB and a third of an octave of Q.
        std::vector<double> step(n);
        for (unsigned k = 0; k < n; k += 3) {
            step[k] = 0.17;
            step[k + 1] = 1.0;
            step[k + 2] = 0.25;
        }
        opt.set_initial_step(step);
        // this is passed as the data pointer, and the static objective casts it back.
        opt.set_min_objective(&Optimiser::objective, this);
        // opt_ lets the objective force a stop; it is cleared after optimize so it never points at
        // the destroyed local.
        opt_ = &opt;
        double minf = 0.0;
        try {
            opt.optimize(x, minf);
        } catch (const std::exception&) {
            // A forced stop (cancel) or a round-off limit: the best point seen stands.
        }
        opt_ = nullptr;
        // The best point seen is kept rather than the optimiser's final x; a finite best_ means at
        // least one evaluation ran.
        if (std::isfinite(best_)) free = best_sections_;
        return residual(p_, free).rms;
    }

    [[nodiscard]] int evaluations() const { return evaluations_; }
    [[nodiscard]] bool cancelled() const { return cancelled_; }
    [[nodiscard]] bool exhausted() const { return cancelled_ || evaluations_ >= budget_; }

private:
    // Writes x into work_ at the slots named by which_, scores it, and keeps the best sections
    // seen so far.
    static double objective(unsigned n, const double* x, double* /*grad*/, void* data) {
        auto* self = static_cast<Optimiser*>(data);
        for (unsigned k = 0; k < n / 3; ++k) from_vars(x + 3 * k, self->work_[(*self->which_)[k]]);
        const double e = residual(self->p_, self->work_).rms;
        if (e < self->best_) {
            self->best_ = e;
            self->best_sections_ = self->work_;
        }
        ++self->evaluations_;
        // Progress is reported every 50 evaluations as the used fraction of the budget, 250 of
        // 1000 giving 0.25; a false return cancels the fit.
        if (self->evaluations_ % 50 == 0 && self->o_.progress &&
            !self->o_.progress(std::min(1.0, static_cast<double>(self->evaluations_) / self->budget_))) {
            self->cancelled_ = true;
        }
        if ((self->cancelled_ || self->evaluations_ >= self->budget_) && self->opt_) self->opt_->force_stop();
        return e;
    }

    const Problem& p_;
    const FitOptions& o_;
    int budget_;
    int evaluations_ = 0;
    bool cancelled_ = false;
    std::vector<FitSection> work_, best_sections_;
    const std::vector<std::size_t>* which_ = nullptr;
    double best_ = 0.0;
    nlopt::opt* opt_ = nullptr;
};

// Q for a width of n octaves: t = 2^n and Q = √t / (t − 1), so n = 1 gives √2 ≈ 1.414; n is
// floored at 0.05 so t − 1 is never zero.
double q_from_octaves(double n) {
    const double t = std::pow(2.0, std::max(n, 0.05));
    return std::sqrt(t) / (t - 1.0);
}

// Candidate sections for the largest areas of remaining error that a
// section may correct (with cut only, areas above the offset): a Parametric
// section at an area's peak with Q from its width, and (when allowed) a shelf
// when the area reaches an end of the range.
std::vector<FitSection> candidates(const Problem& p, const Residual& res, const FitOptions& o) {
    const std::size_t n = res.r.size();
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = res.r[i] - res.offset;
    const Bounds g = gain_bounds(o);

    struct Area {
        std::size_t begin, end;
        double size;
    };
    std::vector<Area> areas;
    // Splits the deviation into runs of one sign, a zero counting as positive; an area's size is
    // the sum of |d| over its run.
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        double size = 0.0;
        while (j < n && (d[j] >= 0) == (d[i] >= 0)) size += std::fabs(d[j++]);
        // An area above the offset needs a cut, so it counts only if negative gains are allowed;
        // one below needs a boost, so with cut_only it is skipped.
        const bool correctable = d[i] >= 0 ? g.gain_low < 0 : g.gain_high > 0;
        if (correctable) areas.push_back({i, j, size});
        i = j;
    }
    std::sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) { return a.size > b.size; });
    // Only the three largest areas yield candidates.
    if (areas.size() > 3) areas.resize(3);

    std::vector<FitSection> out;
    for (const Area& a : areas) {
        std::size_t peak = a.begin;
        for (std::size_t i = a.begin; i < a.end; ++i)
            if (std::fabs(d[i]) > std::fabs(d[peak])) peak = i;
        // The area is widened from its peak while neighbours stay at least half the peak
        // deviation, and that width in octaves gives Q.
        const double half = std::fabs(d[peak]) / 2.0;
        std::size_t lo = peak, hi = peak;
        while (lo > a.begin && std::fabs(d[lo - 1]) >= half) --lo;
        while (hi + 1 < a.end && std::fabs(d[hi + 1]) >= half) ++hi;
        // The gain is the negated peak deviation, so the section cancels it, within the bounds.
        out.push_back({kParametric, std::clamp(p.sweep.freqs()[peak], kFitFreqLow, kFitFreqHigh),
                       std::clamp(-d[peak], g.gain_low, g.gain_high),
                       std::clamp(q_from_octaves(std::log2(p.sweep.freqs()[hi] / p.sweep.freqs()[lo])), kFitQLow, kFitQHigh), false});
        // Shelves are tried only for an area that touches the first or last grid point.
        if (!o.shelves || (a.begin != 0 && a.end != n)) continue;
        double mean = 0.0;
        for (std::size_t i = a.begin; i < a.end; ++i) mean += d[i];
        mean /= static_cast<double>(a.end - a.begin);
        const double gain = std::clamp(-mean, g.gain_low, g.gain_high);
        if (a.begin == 0)
            out.push_back({kLowShelf, std::clamp(p.sweep.freqs()[a.end - 1], kFitFreqLow, kFitFreqHigh), gain, 0.7, false});
        if (a.end == n)
            out.push_back({kHighShelf, std::clamp(p.sweep.freqs()[a.begin], kFitFreqLow, kFitFreqHigh), gain, 0.7, false});
    }
    return out;
}

// The values an editor box can hold: whole hertz, gains and Q to 0.01.
FitSection on_editor_grid(FitSection s, const FitOptions& o) {
    // For example 1234.6 Hz becomes 1235 Hz and a gain of -3.456 dB becomes -3.46 dB, each clamped
    // to its bounds.
    const Bounds g = gain_bounds(o);
    s.freq = std::clamp(std::round(s.freq), kFitFreqLow, kFitFreqHigh);
    s.gain = std::clamp(std::round(s.gain * 100.0) / 100.0, g.gain_low, g.gain_high);
    s.Q = std::clamp(std::round(s.Q * 100.0) / 100.0, kFitQLow, kFitQHigh);
    return s;
}

std::string hz(double f) {
    std::ostringstream s;
    s << f << " Hz";
    return s.str();
}

}  // namespace

// Interpolates linearly in log frequency and holds the end values beyond the range; empty gives 0.
// With 100 Hz at 0 dB and 400 Hz at 6 dB, 200 Hz gives t = log 2 / log 4 = 0.5, so 3 dB.
double Curve::at(double f) const {
    if (freq.empty()) return 0.0;
    if (f <= freq.front()) return dB.front();
    if (f >= freq.back()) return dB.back();
    const auto it = std::upper_bound(freq.begin(), freq.end(), f);
    // f lies strictly inside the range here, so i is at least 1 and below the size.
    const std::size_t i = static_cast<std::size_t>(it - freq.begin());
    const double t = std::log(f / freq[i - 1]) / std::log(freq[i] / freq[i - 1]);
    return dB[i - 1] + t * (dB[i] - dB[i - 1]);
}

double FitTarget::at(double f) const {
    // The tilt pivots at 1 kHz: -1 dB per octave gives -2 dB at 4000 Hz, added to the curve if one
    // is set.
    return tilt_dB_per_octave * std::log2(f / 1000.0) + (curve ? curve->at(f) : 0.0);
}

// Returns an empty string when the inputs can be fitted, otherwise the message for the first
// problem found.
std::string check_fit_inputs(const Curve& m, const std::vector<FitSection>& block, const FitOptions& o) {
    if (!(std::isfinite(o.f_low) && std::isfinite(o.f_high) && o.f_low >= kFitRangeLow &&
          o.f_high <= kFitRangeHigh && o.f_low < o.f_high))
        return "the range " + hz(o.f_low) + " to " + hz(o.f_high) + " is not within 10 Hz to 20000 Hz";
    if (m.freq.size() < 2 || m.freq.size() != m.dB.size()) return "the measurement has fewer than 2 points";
    for (std::size_t i = 0; i < m.freq.size(); ++i) {
        if (!std::isfinite(m.freq[i]) || !std::isfinite(m.dB[i]) || m.freq[i] <= 0)
            return "the measurement has a value that is not a number at point " + std::to_string(i + 1);
        if (i > 0 && m.freq[i] <= m.freq[i - 1])
            return "the measurement's frequencies do not rise at point " + std::to_string(i + 1);
    }
    // A 0.1 % tolerance at each end: f_low 20 Hz accepts a measurement starting at up to 20.02 Hz.
    if (m.freq.front() > o.f_low * 1.001 || m.freq.back() < o.f_high / 1.001)
        return "the measurement covers " + hz(m.freq.front()) + " to " + hz(m.freq.back()) +
               ", not the range " + hz(o.f_low) + " to " + hz(o.f_high);
    if (!(std::isfinite(o.max_boost_dB) && o.max_boost_dB >= 0 && o.max_boost_dB <= kFitGainHigh))
        return "the largest boost must be 0 to 12 dB";
    if (!(std::isfinite(o.fs) && o.fs > 2.0 * kFitFreqHigh)) return "the sample rate is too low";
    const auto free = std::count_if(block.begin(), block.end(), [](const FitSection& s) { return !s.locked; });
    // sections -1 means every free section; 0, or a block with every section locked, leaves
    // nothing to fit.
    if (free == 0 || o.sections == 0) return "there is no free section to fit";
    if (o.sections < -1) return "the number of sections must be at least 1";
    return {};
}

double fit_block_level_dB(const std::vector<FitSection>& block, double f, double fs, bool realised) {
    // A one-point sweep gives the block's level at f alone.
    return block_levels(block, Sweep({f}, fs), fs, realised).front();
}

double fit_error(const Curve& m, const FitTarget& t, const std::vector<FitSection>& block, const FitOptions& o) {
    // Every section of the block, locked or not, is scored as a free section here.
    return residual(Problem(m, t, {}, o), block).rms;
}

FitResult fit_block(const Curve& m, const FitTarget& t, const std::vector<FitSection>& block, const FitOptions& o) {
    FitResult out;
    out.sections = block;
    out.error_before = fit_error(m, t, block, o);

    std::vector<FitSection> locked;
    std::vector<std::size_t> free_slots;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i].locked)
            locked.push_back(block[i]);
        else
            free_slots.push_back(i);
    }
    // A negative count uses every free slot; otherwise no more than there are.
    const std::size_t use = o.sections < 0 ? free_slots.size()
                                           : std::min(free_slots.size(), static_cast<std::size_t>(o.sections));
    const Problem p(m, t, locked, o);
    Optimiser opt(p, o, std::max(o.max_evaluations, 1));

    // Greedy start: one section at a time on the largest remaining error.
    std::vector<FitSection> placed;
    Residual res = residual(p, placed);
    // Each candidate gets at least 20 evaluations; max_evaluations 2000 with 4 sections gives 2000
    // / 64 = 31.
    const int per_candidate = std::max(20, o.max_evaluations / static_cast<int>(16 * std::max<std::size_t>(use, 1)));
    for (std::size_t k = 0; k < use && !opt.exhausted(); ++k) {
        std::vector<FitSection> best_try;
        double best_err = res.rms;
        for (const FitSection& c : candidates(p, res, o)) {
            std::vector<FitSection> trial = placed;
            trial.push_back(c);
            // Only the new section is tuned here; those placed before stay where they are.
            const double e = opt.run(trial, {trial.size() - 1}, per_candidate);
            // A candidate must improve on the current error by more than 1e-9 to be chosen.
            if (e < best_err - 1e-9) {
                best_err = e;
                best_try = trial;
            }
        }
        if (best_try.empty()) break;  // nothing left that a section improves
        // The sections placed so far settle together before the next one.
        std::vector<std::size_t> all(best_try.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        if (!opt.exhausted()) opt.run(best_try, all, per_candidate * static_cast<int>(best_try.size()));
        placed = best_try;
        res = residual(p, placed);
    }
    std::vector<FitSection> greedy = placed;
    // The greedy result is rounded to the editor grid the same way as the final one, so the two
    // errors compare fairly.
    for (auto& s : greedy) s = on_editor_grid(s, o);
    out.error_greedy = residual(p, greedy).rms;

    // Joint optimisation of every placed section.
    std::vector<std::size_t> all(placed.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    if (!opt.exhausted()) opt.run(placed, all, o.max_evaluations);
    for (auto& s : placed) s = on_editor_grid(s, o);
    res = residual(p, placed);
    // If the joint run ends worse after rounding, the rounded greedy sections are kept.
    if (res.rms > out.error_greedy) {
        placed = greedy;
        res = residual(p, placed);
    }

    // Placed sections fill the free slots in order; any free slot left over becomes type 0 at 0
    // dB, with its frequency rounded and its Q clamped.
    for (std::size_t k = 0; k < free_slots.size(); ++k) {
        FitSection& s = out.sections[free_slots[k]];
        if (k < placed.size()) {
            s = placed[k];
        } else {
            s.type = 0.0;
            s.gain = 0.0;
            s.freq = std::clamp(std::round(s.freq), kFitFreqLow, kFitFreqHigh);
            s.Q = std::clamp(s.Q, kFitQLow, kFitQHigh);
        }
        s.locked = false;
    }
    out.error_after = res.rms;
    // The mean residual, which the RMS error leaves out.
    out.offset_dB = res.offset;
    out.evaluations = opt.evaluations();
    out.cancelled = opt.cancelled();
    return out;
}

std::optional<FitBlock> fit_block_named(const std::string& name) {
    // The right flag picks the right-hand arrays of a driver block; Global ignores it in
    // fit_block_name.
    if (name == "global") return FitBlock{EqBlock::Global, false};
    if (name == "main-left") return FitBlock{EqBlock::MainDriver, false};
    if (name == "main-right") return FitBlock{EqBlock::MainDriver, true};
    if (name == "line-left") return FitBlock{EqBlock::LineDriver, false};
    if (name == "line-right") return FitBlock{EqBlock::LineDriver, true};
    return std::nullopt;
}

const char* fit_block_name(FitBlock b) {
    switch (b.block) {
        case EqBlock::Global: return "global";
        case EqBlock::MainDriver: return b.right ? "main-right" : "main-left";
        case EqBlock::LineDriver: return b.right ? "line-right" : "line-left";
    }
    // Reached only for a value outside the listed enumerators.
    return "global";
}

std::vector<FitSection> read_block(SetupRecord& rec, FitBlock b) {
    const EqArrays a = eq_arrays(rec, b.block, b.right);
    std::vector<FitSection> out;
    // Every section read is unlocked; locking is set by the caller.
    for (int i = 0; i < a.sections; ++i) out.push_back({(*a.type)[i], (*a.freq)[i], (*a.gain)[i], (*a.Q)[i], false});
    return out;
}

void write_block(SetupRecord& rec, FitBlock b, const std::vector<FitSection>& sections, std::uint8_t product_code) {
    const EqArrays a = eq_arrays(rec, b.block, b.right);
    const bool side = rec.side;
    // rec.side is switched to the block's side for the update_coefs calls and restored afterwards.
    rec.side = b.right;
    // Writes no more than the block holds or the list provides, whichever is fewer.
    for (int i = 0; i < a.sections && i < static_cast<int>(sections.size()); ++i) {
        const FitSection& s = sections[static_cast<std::size_t>(i)];
        (*a.type)[i] = s.type;
        (*a.freq)[i] = s.freq;
        (*a.gain)[i] = s.gain;
        (*a.Q)[i] = s.Q;
        update_coefs(rec, b.block, i, s.type, product_code);
    }
    rec.side = side;
}

}  // namespace zent::dsp
