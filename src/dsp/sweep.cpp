#include "dsp/sweep.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

#include "dsp/response.h"

// The two loops below run on every point of every curve. GCC does not
// vectorise them at -O2 on its own; `omp simd` (with -fopenmp-simd) asks for
// it, and on x86-64 a second copy built for AVX2 and FMA is chosen at run
// time when the processor has them, so one binary runs on any x86-64. The
// file is built without floating-point traps (nothing here reads them), which
// lets the selects in the loops be done as vector blends.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define ZENT_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ZENT_VECTOR_CLONES
#endif

namespace zent::dsp {

namespace {

constexpr double kPi = 3.14159265359;  // the graphs' pi, kept so every curve stays where it was

// A section whose squared magnitude at a point is below this fraction of
// 1 (-80 dB) sends that point to the per-section path: there the floor of
// 1e-13 on each magnitude starts to count.
constexpr double kDeepRatio = 1e-8;
// Products outside this range (or not numbers) also take the per-section path.
constexpr double kProductMin = 1e-290;
constexpr double kProductMax = 1e290;

// Level of one section from its squared magnitudes, as the per-section
// formula gives it: 20 log10(|H| + 1e-13). A negative or undefined ratio (a
// zero on the point, a section no design gives) counts as 0, an unbounded
// one as +260 dB, so the result is always finite.
double floored_level(double n, double d) {
    double g = n / d;
    if (!(g >= 0.0)) g = 0.0;
    if (g > 1e26) g = 1e26;
    return 20.0 * std::log10(std::sqrt(g) + 1e-13);
}

// x + y + z rounded once: the response at DC of a deep notch or a highpass is
// the small remainder of terms near 1, and a plain sum would keep only its
// first few digits.
double sum3(double x, double y, double z) {
    const double s = x + y;
    const double bb = s - x;
    const double e1 = (x - (s - bb)) + (y - bb);  // s + e1 == x + y exactly
    const double t = s + z;
    const double cc = t - s;
    const double e2 = (s - (t - cc)) + (z - cc);  // t + e2 == s + z exactly
    return t + (e1 + e2);
}

// log10 of a positive normal double with straight-line arithmetic, so the
// loop around it vectorises: x = m 2^k with m in [sqrt(1/2), sqrt(2)), then
// ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172, as a series to s^21
// (truncation below 1e-17).
inline double log10_normal(double x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t t = bits + (0x3ff0000000000000ULL - 0x3fe6a09e667f3bcdULL);
    // The biased exponent as a double without an integer conversion (AVX2
    // has none for 64-bit integers): 2^52 + e, minus 2^52 + 1023.
    const double k = std::bit_cast<double>(0x4330000000000000ULL | (t >> 52)) - (4503599627370496.0 + 1023.0);
    const double m = std::bit_cast<double>((t & 0x000fffffffffffffULL) + 0x3fe6a09e667f3bcdULL);
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double p = 1.0 / 21;
    p = p * z + 1.0 / 19;
    p = p * z + 1.0 / 17;
    p = p * z + 1.0 / 15;
    p = p * z + 1.0 / 13;
    p = p * z + 1.0 / 11;
    p = p * z + 1.0 / 9;
    p = p * z + 1.0 / 7;
    p = p * z + 1.0 / 5;
    p = p * z + 1.0 / 3;
    const double ln_m = 2.0 * s + 2.0 * s * z * p;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kInvLn10 = 0.43429448190325182765;
    return (k * kLn2Hi + (k * kLn2Lo + ln_m)) * kInvLn10;
}

// num, den: products of the sections' squared magnitudes; flag > 0 where a
// point must take the per-section path.
ZENT_VECTOR_CLONES
void accumulate(const double* phi, const double* sin2, std::size_t n, const SectionPoly* polys, std::size_t count,
                double* num, double* den, double* flag) {
#pragma omp simd
    for (std::size_t i = 0; i < n; ++i) {
        num[i] = 1.0;
        den[i] = 1.0;
        flag[i] = 0.0;
    }
    for (std::size_t s = 0; s < count; ++s) {
        const SectionPoly q = polys[s];
#pragma omp simd
        for (std::size_t i = 0; i < n; ++i) {
            const double tn = q.nu - q.ns * phi[i], td = q.du - q.ds * phi[i];
            const double nn = tn * tn + q.nv * sin2[i];
            const double dd = td * td + q.dv * sin2[i];
            num[i] *= nn;
            den[i] *= dd;
            flag[i] += nn >= kDeepRatio * dd ? 0.0 : 1.0;
        }
    }
}

// out = 10 log10(num / den); flag set where the products left the safe range.
ZENT_VECTOR_CLONES
void levels_from_products(std::size_t n, const double* num, const double* den, double* flag, double* out) {
#pragma omp simd
    for (std::size_t i = 0; i < n; ++i) {
        const double a = num[i], b = den[i];
        // Each test adds to the flag as a number, which keeps the loop free
        // of branches.
        const double bad = flag[i] + (a > kProductMin ? 0.0 : 1.0) + (a < kProductMax ? 0.0 : 1.0) +
                           (b > kProductMin ? 0.0 : 1.0) + (b < kProductMax ? 0.0 : 1.0);
        // Points that fail are evaluated again; their value here only has
        // to be harmless.
        const double q = a / b;
        const double r = bad == 0.0 ? q : 1.0;
        out[i] = 10.0 * log10_normal(r);
        flag[i] = bad;
    }
}

struct Workspace {
    std::vector<SectionPoly> polys;
    std::vector<double> num, den, flag;
};

Workspace& workspace(std::size_t points, std::size_t sections) {
    thread_local Workspace w;
    if (w.num.size() < points) {
        w.num.resize(points);
        w.den.resize(points);
        w.flag.resize(points);
    }
    w.polys.resize(sections);
    return w;
}

}  // namespace

double angular_frequency(double f, double fs) { return kPi * f / (fs / 2.0); }

Sweep::Sweep(std::vector<double> freqs, double fs) : fs_(fs), freqs_(std::move(freqs)) {
    const std::size_t n = freqs_.size();
    phi_.resize(n);
    sin2_.resize(n);
    upper_.resize(n);
    cw_.resize(n);
    sw_.resize(n);
    c2w_.resize(n);
    s2w_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = angular_frequency(freqs_[i], fs);
        upper_[i] = w > kPi / 2.0 ? 1 : 0;
        const double h = upper_[i] ? std::cos(w / 2.0) : std::sin(w / 2.0);
        phi_[i] = h * h;
        sin2_[i] = 4.0 * phi_[i] * (1.0 - phi_[i]);
        cw_[i] = std::cos(w);
        sw_[i] = std::sin(w);
        c2w_[i] = std::cos(2.0 * w);
        s2w_[i] = std::sin(2.0 * w);
    }
}

const Sweep& Sweep::standard(double fs) {
    // One entry per sample rate seen; a run meets two or three.
    thread_local std::vector<std::unique_ptr<Sweep>> cache;
    for (const auto& s : cache)
        if (s->fs() == fs) return *s;
    cache.push_back(std::make_unique<Sweep>(sweep_frequencies(), fs));
    return *cache.back();
}

SectionPoly section_poly(const CoefSet& c, bool upper) {
    // cos^2(w/2) = sin^2((pi - w)/2), and z -> -z negates b1 and a1.
    const double sign = upper ? -1.0 : 1.0;
    const double b0 = c[kB0], b1 = sign * c[kB1], b2 = c[kB2], a1 = sign * c[kA1], a2 = c[kA2];
    const double vb = b0 - b2, va = 1.0 - a2;
    return {sum3(b0, b1, b2), 2.0 * (b0 + b2), vb * vb, sum3(1.0, a1, a2), 2.0 * (1.0 + a2), va * va};
}

double cascade_level_at(std::span<const CoefSet> sections, double phi, double sin2, bool upper) {
    double sum = 0.0;
    for (const CoefSet& c : sections) {
        const SectionPoly q = section_poly(c, upper);
        const double tn = q.nu - q.ns * phi, td = q.du - q.ds * phi;
        sum += floored_level(tn * tn + q.nv * sin2, td * td + q.dv * sin2);
    }
    return sum;
}

void cascade_levels(const Sweep& sweep, std::span<const CoefSet> sections, std::span<double> out) {
    const std::size_t n = std::min(sweep.size(), out.size());
    Workspace& w = workspace(n, sections.size());
    const double* phi = sweep.phi().data();
    const double* sin2 = sweep.sin2().data();
    const auto& upper = sweep.upper();
    // Runs of points in one half of the band; an ascending sweep has two.
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start + 1;
        while (end < n && upper[end] == upper[start]) ++end;
        for (std::size_t s = 0; s < sections.size(); ++s) w.polys[s] = section_poly(sections[s], upper[start] != 0);
        accumulate(phi + start, sin2 + start, end - start, w.polys.data(), sections.size(), w.num.data() + start,
                   w.den.data() + start, w.flag.data() + start);
        start = end;
    }
    levels_from_products(n, w.num.data(), w.den.data(), w.flag.data(), out.data());
    for (std::size_t i = 0; i < n; ++i)
        if (w.flag[i] != 0.0) out[i] = cascade_level_at(sections, phi[i], sin2[i], upper[i] != 0);
}

std::vector<double> cascade_levels(const Sweep& sweep, std::span<const CoefSet> sections) {
    std::vector<double> out(sweep.size());
    cascade_levels(sweep, sections, out);
    return out;
}

CascadeResponse cascade_response(const Sweep& sweep, std::span<const CoefSet> sections) {
    CascadeResponse r{cascade_levels(sweep, sections), std::vector<std::complex<double>>(sweep.size(), 1.0)};
    const auto &cw = sweep.cos_w(), &sw = sweep.sin_w(), &c2w = sweep.cos_2w(), &s2w = sweep.sin_2w();
    for (const CoefSet& c : sections) {
        for (std::size_t i = 0; i < sweep.size(); ++i) {
            const std::complex<double> n(c[kB0] + c[kB1] * cw[i] + c[kB2] * c2w[i], -(c[kB1] * sw[i] + c[kB2] * s2w[i]));
            const std::complex<double> d(1.0 + c[kA1] * cw[i] + c[kA2] * c2w[i], -(c[kA1] * sw[i] + c[kA2] * s2w[i]));
            r.h[i] *= n / d;
        }
    }
    return r;
}

std::vector<double> sum_levels(const CascadeResponse& a, const CascadeResponse& b, bool invert) {
    const std::size_t n = std::min(a.h.size(), b.h.size());
    std::vector<double> out(n);
    const double sign = invert ? -1.0 : 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::complex<double> h = a.h[i] + sign * b.h[i];
        const double re = h.real(), im = h.imag();
        out[i] = 20.0 * std::log(std::sqrt(re * re + im * im) + 1e-11) / std::log(10.0);
    }
    return out;
}

}  // namespace zent::dsp
