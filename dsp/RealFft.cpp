/*
 * Wraps FFTW's real-to-complex and complex-to-real plans for float and double behind one template.
 * Each object owns FFTW-allocated buffers and one forward and one inverse plan of a fixed size,
 * made once with FFTW_ESTIMATE. Planning and plan destruction share one process-wide mutex, while
 * execution runs unlocked on each object's own buffers. A pooled lease reuses a kept object of
 * matching size from a per-type pool, or makes one, and hands it back when the lease ends.
 * fastFftSize picks a padded length whose only factors are 2, 3 and 5.
 */
#include "dsp/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>

namespace
{
// FFTW's two precisions, by sample type.
template <typename Sample>
struct Fftw;

template <>
struct Fftw<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static double* allocateReal (size_t n) { return fftw_alloc_real (n); }
    static Complex* allocateComplex (size_t n) { return fftw_alloc_complex (n); }
    static void free (void* p) { fftw_free (p); }
    static Plan forward (size_t n, double* in, Complex* out) { return fftw_plan_dft_r2c_1d ((int) n, in, out, FFTW_ESTIMATE); }
    static Plan inverse (size_t n, Complex* in, double* out) { return fftw_plan_dft_c2r_1d ((int) n, in, out, FFTW_ESTIMATE); }
    static void execute (Plan p) { fftw_execute (p); }
    static void destroy (Plan p) { fftw_destroy_plan (p); }
};

template <>
struct Fftw<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static float* allocateReal (size_t n) { return fftwf_alloc_real (n); }
    static Complex* allocateComplex (size_t n) { return fftwf_alloc_complex (n); }
    static void free (void* p) { fftwf_free (p); }
    static Plan forward (size_t n, float* in, Complex* out) { return fftwf_plan_dft_r2c_1d ((int) n, in, out, FFTW_ESTIMATE); }
    static Plan inverse (size_t n, Complex* in, float* out) { return fftwf_plan_dft_c2r_1d ((int) n, in, out, FFTW_ESTIMATE); }
    static void execute (Plan p) { fftwf_execute (p); }
    static void destroy (Plan p) { fftwf_destroy_plan (p); }
};

template <typename Sample>
struct FftwFree
{
    void operator() (void* p) const { Fftw<Sample>::free (p); }
};

// FFTW's planners are not thread-safe; executing a plan is.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

template <typename Sample>
struct RealFftOf<Sample>::Plans
{
    using Api = Fftw<Sample>;

    // Both plans work on the same two buffers. The spectrum holds n / 2 + 1 bins, which is what a
    // real transform of n samples yields, so each transform overwrites the previous one's output.
    explicit Plans (size_t size) : n (size), real (Api::allocateReal (size)), spectrum (Api::allocateComplex (size / 2 + 1))
    {
        const std::lock_guard<std::mutex> guard (plannerLock());
        forward = Api::forward (n, real.get(), spectrum.get());
        inverse = Api::inverse (n, spectrum.get(), real.get());
    }

    // The plans are destroyed here, under the planner lock, before the buffer members they point
    // into are freed.
    ~Plans()
    {
        const std::lock_guard<std::mutex> guard (plannerLock());
        Api::destroy (forward);
        Api::destroy (inverse);
    }

    size_t n;
    // The buffers come from FFTW's own allocator, so they must be released through the matching
    // FFTW free; the deleter routes them there.
    std::unique_ptr<Sample[], FftwFree<Sample>> real;
    std::unique_ptr<typename Api::Complex[], FftwFree<Sample>> spectrum;
    typename Api::Plan forward = nullptr, inverse = nullptr;
};

namespace
{
template <typename Sample>
struct Pool
{
    // At most this many idle transforms, of any sizes, are kept per sample type.
    static constexpr size_t most = 8;
    std::mutex lock;
    std::vector<std::unique_ptr<RealFftOf<Sample>>> kept;
};

// Never destroyed: leases may end while the process exits.
template <typename Sample>
Pool<Sample>& pool()
{
    static auto* p = new Pool<Sample>();
    return *p;
}
} // namespace

template <typename Sample>
PooledRealFftOf<Sample>::PooledRealFftOf (size_t size)
{
    {
        auto& p = pool<Sample>();
        const std::lock_guard<std::mutex> guard (p.lock);
        // The first kept transform of the requested size is removed from the pool, so no two
        // leases ever hold the same object. A new one is planned only after the pool lock is
        // released, so planning waits on the planner lock alone.
        const auto found = std::find_if (p.kept.begin(), p.kept.end(), [size] (const auto& f) { return f->size() == size; });
        if (found != p.kept.end())
        {
            fft = std::move (*found);
            p.kept.erase (found);
        }
    }
    if (fft == nullptr)
        fft = std::make_unique<RealFftOf<Sample>> (size);
}

template <typename Sample>
PooledRealFftOf<Sample>::~PooledRealFftOf()
{
    auto& p = pool<Sample>();
    const std::lock_guard<std::mutex> guard (p.lock);
    // With eight already kept, the one returned longest ago is dropped, destroying its plans,
    // before this one is appended.
    if (p.kept.size() >= Pool<Sample>::most)
        p.kept.erase (p.kept.begin()); // the oldest goes
    p.kept.push_back (std::move (fft));
}

template <typename Sample>
RealFftOf<Sample>::RealFftOf (size_t size) : plans (std::make_unique<Plans> (size)) {}

template <typename Sample>
RealFftOf<Sample>::~RealFftOf() = default;

template <typename Sample>
size_t RealFftOf<Sample>::size() const noexcept { return plans->n; }

template <typename Sample>
void RealFftOf<Sample>::load (const std::vector<Sample>& signal)
{
    auto& p = *plans;
    // A signal longer than the size is cut, and a shorter one zero-padded: with n = 8 and 5
    // samples, the last 3 slots become 0.
    const auto count = std::min (signal.size(), p.n);
    std::copy (signal.begin(), signal.begin() + (std::ptrdiff_t) count, p.real.get());
    std::fill (p.real.get() + count, p.real.get() + p.n, Sample (0));
}

template <typename Sample>
auto RealFftOf<Sample>::forward (const std::vector<Sample>& signal) -> std::vector<Complex>
{
    load (signal);
    Fftw<Sample>::execute (plans->forward);
    const auto* b = bins();
    // The bins run from 0 to the Nyquist frequency; n = 8 gives 5 of them.
    return std::vector<Complex> (b, b + plans->n / 2 + 1);
}

template <typename Sample>
std::vector<Sample> RealFftOf<Sample>::inverse (const std::vector<Complex>& in)
{
    std::vector<Sample> out;
    inverse (in, out);
    return out;
}

template <typename Sample>
void RealFftOf<Sample>::inverse (const std::vector<Complex>& in, std::vector<Sample>& out)
{
    const auto count = plans->n / 2 + 1;
    auto* b = bins();
    // Spectrum entries beyond n / 2 + 1 are ignored, and bins missing from a short spectrum are
    // set to zero.
    std::copy (in.begin(), in.begin() + (std::ptrdiff_t) std::min (in.size(), count), b);
    std::fill (b + std::min (in.size(), count), b + count, Complex {});
    const auto* samples = inverseInPlace();
    out.assign (samples, samples + plans->n);
}

template <typename Sample>
void RealFftOf<Sample>::forwardInPlace (std::vector<Sample> signal)
{
    load (signal);
    // Swapping with an empty vector frees the signal's storage as soon as it has been copied in,
    // before the transform runs.
    std::vector<Sample>().swap (signal);
    forwardInPlace();
}

template <typename Sample>
Sample* RealFftOf<Sample>::samples() noexcept { return plans->real.get(); }

template <typename Sample>
void RealFftOf<Sample>::forwardInPlace() { Fftw<Sample>::execute (plans->forward); }

// FFTW's complex type is two numbers, laid out as std::complex is.
template <typename Sample>
auto RealFftOf<Sample>::bins() noexcept -> Complex* { return reinterpret_cast<Complex*> (plans->spectrum.get()); }

template <typename Sample>
const Sample* RealFftOf<Sample>::inverseInPlace()
{
    // FFTW's complex-to-real transform may overwrite its input by default, so bins() must not be
    // read after this call.
    Fftw<Sample>::execute (plans->inverse);
    return plans->real.get();
}

// The template is defined only in this file, so these instantiations are the only ones that exist.
template class RealFftOf<double>;
template class RealFftOf<float>;
template class PooledRealFftOf<double>;
template class PooledRealFftOf<float>;

size_t fastFftSize (size_t n)
{
    // Starts from the next power of two at or above n; an n of 0 or 1 gives 1.
    size_t best = 1;
    while (best < n)
        best *= 2;
    // Each product of powers of 5 and 3 below the current best is doubled until it reaches n, and
    // the smallest result is kept. For n = 1000 the power of two is 1024, but 125 doubled three
    // times gives exactly 1000.
    for (size_t fives = 1; fives < best; fives *= 5)
        for (size_t threes = fives; threes < best; threes *= 3)
        {
            auto size = threes;
            while (size < n)
                size *= 2;
            best = std::min (best, size);
        }
    return best;
}
