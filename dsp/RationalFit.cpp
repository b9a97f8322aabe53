#include "dsp/RationalFit.h"

#include <Eigen/Dense>

#include <cmath>
#include <numbers>

namespace
{
using Complex = std::complex<double>;

// b0 + b1 / z + ... over 1 + a1 / z + ... at each point, from the
// coefficients (b first, then a1..an).
struct Polynomials
{
    std::vector<double> b, a; // a[0] = 1
    Complex numerator (Complex inverseZ) const { return evaluate (b, inverseZ); }
    Complex denominator (Complex inverseZ) const { return evaluate (a, inverseZ); }
    static Complex evaluate (const std::vector<double>& c, Complex inverseZ)
    {
        Complex sum = 0.0, power = 1.0;
        for (const auto v : c)
        {
            sum += v * power;
            power *= inverseZ;
        }
        return sum;
    }
};

// One linear least-squares step: minimises the sum over points of
// w |B - H A|^2 / |A_last|^2 (the last denominator makes it close to the
// true error w |B / A - H|^2 once the iteration settles).
Polynomials linearStep (const FrequencyResponse& r, const Polynomials& last, int order)
{
    const auto points = (Eigen::Index) r.frequencies.size(), unknowns = (Eigen::Index) (2 * order + 1);
    Eigen::MatrixXd m (2 * points, unknowns);
    Eigen::VectorXd rhs (2 * points);
    for (Eigen::Index k = 0; k < points; ++k)
    {
        const auto inverseZ = std::polar (1.0, -2.0 * std::numbers::pi * r.frequencies[(size_t) k]);
        const auto scale = std::sqrt (r.weights[(size_t) k]) / std::abs (last.denominator (inverseZ));
        const auto h = r.values[(size_t) k];
        Complex power = 1.0;
        for (int i = 0; i <= order; ++i)
        {
            m (2 * k, i) = scale * power.real();
            m (2 * k + 1, i) = scale * power.imag();
            if (i > 0)
            {
                const auto term = -h * power;
                m (2 * k, order + i) = scale * term.real();
                m (2 * k + 1, order + i) = scale * term.imag();
            }
            power *= inverseZ;
        }
        rhs (2 * k) = scale * h.real();
        rhs (2 * k + 1) = scale * h.imag();
    }
    const Eigen::VectorXd solution = m.colPivHouseholderQr().solve (rhs);
    Polynomials p;
    p.b.assign (solution.data(), solution.data() + order + 1);
    p.a = { 1.0 };
    p.a.insert (p.a.end(), solution.data() + order + 1, solution.data() + 2 * order + 1);
    return p;
}

double costOf (const FrequencyResponse& r, const ZeroPoleFilter& f)
{
    double cost = 0.0;
    for (size_t k = 0; k < r.frequencies.size(); ++k)
        cost += r.weights[k] * std::norm (f.response (r.frequencies[k]) - r.values[k]);
    return cost;
}

// Poles outside the unit circle reflected in: the magnitude response is kept
// (up to the gain, corrected) and the filter made stable.
ZeroPoleFilter filterOf (const Polynomials& p)
{
    ZeroPoleFilter f;
    f.zeros = polynomialRoots (p.b);
    f.poles = polynomialRoots (p.a);
    // b's leading zero coefficients cancel zeros at the origin: its first
    // nonzero coefficient is the gain, and each missing one a zero at 0.
    size_t first = 0;
    while (first + 1 < p.b.size() && p.b[first] == 0.0)
        ++first;
    f.gain = p.b[first];
    for (auto& pole : f.poles)
        if (std::abs (pole) >= 1.0)
        {
            f.gain *= std::abs (pole);
            pole = 1.0 / std::conj (pole);
        }
    // Zeros that polynomialRoots drops (b shorter in degree) sit at z = 0 or
    // infinity; both leave the magnitude alone and are not kept.
    return f;
}
} // namespace

RationalFitResult fitRational (const FrequencyResponse& r, int order)
{
    Polynomials p { { 0.0 }, { 1.0 } };
    RationalFitResult best;
    best.cost = HUGE_VAL;
    auto last = HUGE_VAL;
    for (int step = 0; step < 20; ++step)
    {
        p = linearStep (r, p, order);
        const auto filter = filterOf (p);
        const auto cost = costOf (r, filter);
        if (cost < best.cost)
            best = { filter, order, cost };
        // Settled: the weights no longer move the fit.
        if (std::abs (last - cost) <= 1.0e-9 * cost)
            break;
        last = cost;
    }
    return best;
}

RationalFitResult fitRationalOfLowestOrder (const FrequencyResponse& r, int highest)
{
    std::vector<RationalFitResult> fits;
    for (int order = 1; order <= highest; ++order)
        fits.push_back (fitRational (r, order));
    const auto best = std::min_element (fits.begin(), fits.end(), [] (const auto& a, const auto& b) { return a.cost < b.cost; })->cost;
    for (const auto& f : fits)
        if (f.cost <= 1.5 * best + 1.0e-12)
            return f;
    return fits.back();
}
