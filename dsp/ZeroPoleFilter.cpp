/*
 * Holds a filter as zeros, poles and gain, and evaluates, runs and measures it. response
 * multiplies the factors on the unit circle. apply splits zeros and poles into sections with real
 * coefficients and filters samples in place; impulseResponse and lengthHolding reuse it.
 * polynomialRoots takes roots as the eigenvalues of a companion matrix.
 */
#include "dsp/ZeroPoleFilter.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Roots grouped into sections of real coefficients: a conjugate pair gives
// 1 + a1 / z + a2 / z^2, a real root 1 + a1 / z.
std::vector<std::array<double, 3>> sectionsOf (std::vector<std::complex<double>> roots)
{
    // Sorting by imaginary part, largest first, puts each pair's upper root before its conjugate;
    // only upper roots make a section, so lower conjugates are skipped.
    std::sort (roots.begin(), roots.end(), [] (auto a, auto b) { return a.imag() > b.imag(); });
    std::vector<std::array<double, 3>> sections;
    std::vector<double> reals;
    for (const auto& r : roots)
    {
        // A pair r, conj(r) multiplies to 1 - 2 Re(r) / z + |r|^2 / z^2; for r = 0.5 + 0.5i the
        // section is {1, -1, 0.5}.
        if (r.imag() > 0.0)
            sections.push_back ({ 1.0, -2.0 * r.real(), std::norm (r) });
        else if (r.imag() == 0.0)
            reals.push_back (r.real());
    }
    for (const auto r : reals)
        sections.push_back ({ 1.0, -r, 0.0 });
    return sections;
}
} // namespace

std::complex<double> ZeroPoleFilter::response (double f) const
{
    // e^(-2 pi i f) stands for 1 / z; at f = 0.25 it is -i.
    const auto inverseZ = std::polar (1.0, -2.0 * std::numbers::pi * f);
    std::complex<double> h = gain;
    for (const auto& z : zeros)
        h *= 1.0 - z * inverseZ;
    for (const auto& p : poles)
        h /= 1.0 - p * inverseZ;
    return h;
}

ZeroPoleFilter ZeroPoleFilter::withUnitGainAt (double f) const
{
    auto out = *this;
    const auto magnitude = std::abs (response (f));
    if (magnitude > 0.0 && std::isfinite (magnitude))
        out.gain /= magnitude;
    return out;
}

void ZeroPoleFilter::apply (std::vector<double>& v) const
{
    for (auto& s : v)
        s *= gain;
    // Zero sections run from the last sample back, so each v[n] still reads unfiltered earlier
    // samples.
    for (const auto& s : sectionsOf (zeros))
        for (size_t n = v.size(); n-- > 0;)
            v[n] = s[0] * v[n] + (n >= 1 ? s[1] * v[n - 1] : 0.0) + (n >= 2 ? s[2] * v[n - 2] : 0.0);
    // Pole sections run forward, so v[n - 1] and v[n - 2] are already outputs, which makes them
    // recursive.
    for (const auto& s : sectionsOf (poles))
        for (size_t n = 0; n < v.size(); ++n)
            v[n] -= (n >= 1 ? s[1] * v[n - 1] : 0.0) + (n >= 2 ? s[2] * v[n - 2] : 0.0);
}

std::vector<double> ZeroPoleFilter::impulseResponse (size_t length) const
{
    std::vector<double> v (length, 0.0);
    if (length > 0)
        v[0] = 1.0;
    apply (v);
    return v;
}

size_t ZeroPoleFilter::lengthHolding (double share, size_t limit) const
{
    const auto h = impulseResponse (limit);
    double total = 0.0;
    for (const auto v : h)
        total += v * v;
    double tail = 0.0;
    // From the end, the first n whose tail energy exceeds share of the total returns n + 1: h = 1,
    // 0.5, 0.25 with share 0.1 gives 2.
    for (size_t n = h.size(); n-- > 0;)
    {
        tail += h[n] * h[n];
        if (tail > share * total)
            return n + 1;
    }
    return 1;
}

bool ZeroPoleFilter::isStable() const
{
    return std::all_of (poles.begin(), poles.end(), [] (auto p) { return std::abs (p) < 1.0; });
}

std::vector<std::complex<double>> polynomialRoots (const std::vector<double>& c)
{
    auto first = std::find_if (c.begin(), c.end(), [] (double v) { return v != 0.0; });
    // Leading zero coefficients are skipped, which lowers the degree; constant or all-zero input
    // gives n below 1 and no roots.
    const auto n = (Eigen::Index) (c.end() - first) - 1;
    if (n < 1)
        return {};
    Eigen::MatrixXd companion = Eigen::MatrixXd::Zero (n, n);
    for (Eigen::Index i = 0; i < n; ++i)
        companion (0, i) = -first[i + 1] / first[0];
    for (Eigen::Index i = 1; i < n; ++i)
        companion (i, i - 1) = 1.0;
    const Eigen::EigenSolver<Eigen::MatrixXd> solver (companion, false);
    std::vector<std::complex<double>> roots;
    for (Eigen::Index i = 0; i < n; ++i)
        roots.push_back (solver.eigenvalues()[i]);
    // A real polynomial's complex roots come in conjugate pairs: made exactly so.
    for (auto& r : roots)
        if (std::abs (r.imag()) <= 1.0e-12 * std::max (1.0, std::abs (r)))
            r = r.real();
    return roots;
}
