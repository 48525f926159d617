// The twiddle tables of the SSE builds of the real FFT, read from quarter-wave sine tables S_L
// (S_L[k] = sin (2 pi k / 2^L), k = 0 .. 2^L / 4) so that every stored value is a table entry, its
// negation, or (split table) half an entry or a half minus half an entry.
// Needs: FftSseBuild.h included, <cmath>.

namespace tavrin::kernels
{
namespace
{
    // cos and -sin of the angle 2 pi a / 2^L, 0 <= a < 2^L, folded into the first quadrant; q = 2^L / 4.
    struct Root
    {
        float re, im;
    };

    Root rootAt (const float* s, int64_t q, int64_t a)
    {
        if (a <= q)
            return { s[q - a], -s[a] };
        if (a <= 2 * q)
            return { -s[a - q], -s[2 * q - a] };
        if (a <= 3 * q)
            return { -s[3 * q - a], s[a - 2 * q] };
        return { s[a - 3 * q], s[4 * q - a] };
    }

    enum class SplitKind
    {
        split,
        merge
    };

    // The entry of bin k: (a, b) = (cos / 2, (1 - sin) / 2) for the split, (cos, -sin) for the merge.
    Root splitEntry (SplitKind kind, const float* sine, int64_t quarter, int64_t stride, int64_t k)
    {
        const float c = sine[stride * (quarter - k)], s = sine[stride * k];
        if (kind == SplitKind::split)
            return { 0.5f * c, float (0.5 - 0.5 * double (s)) };
        return { c, -s };
    }

    // count entries of bins first, first + 1, ... (count a multiple of 4) in the build's arrangement:
    // neighbours exchanged (k = 2, 1, 4, 3, ...), as pairs (SSE4) or as blocks of four first parts and
    // four second parts (SSE3).
    template <typename Entry>
    float* writeArranged (int64_t first, int64_t count, Entry entry, float* out)
    {
        for (int64_t g = 0; g < count / 4; ++g)
        {
            const int64_t k = first + 4 * g;
            const Root e[4] = { entry (k + 1), entry (k), entry (k + 3), entry (k + 2) };
            float* block = out + 8 * g;
            for (int i = 0; i < 4; ++i)
            {
                if constexpr (sse4Build)
                    block[2 * i] = e[i].re, block[2 * i + 1] = e[i].im;
                else
                    block[i] = e[i].re, block[4 + i] = e[i].im;
            }
        }
        return out + 2 * count;
    }

    float* buildSplitTable (SplitKind kind, int order, const float* sine, int sineOrder, float* out)
    {
        const int64_t n = int64_t (1) << order, quarter = n / 4, stride = int64_t (1) << (sineOrder - order);
        const auto entry = [&] (int64_t k) { return splitEntry (kind, sine, quarter, stride, k); };

        if (order <= 3)
        {
            // Two entries reserved; bins 0 .. N/4 - 1 in natural order.
            for (int64_t k = 0; k < quarter; ++k)
            {
                const Root e = entry (k);
                out[2 * k] = e.re, out[2 * k + 1] = e.im;
            }
            return alignUp32 (out + 4);
        }
        if (order < twoLevelOrder)
            return alignUp32 (writeArranged (1, quarter, entry, out));

        // Two levels: W^k for k = 1 .. 1024 in the build's arrangement, then W^(1024 t), t < N / 4096,
        // as plain pairs; no halves in either.
        const auto root = [&] (int64_t k) { return splitEntry (SplitKind::merge, sine, quarter, stride, k); };
        float* coarse = writeArranged (1, 1024, root, out);
        for (int64_t t = 0; t < n / 4096; ++t)
        {
            const Root e = root (1024 * t);
            coarse[2 * t] = e.re, coarse[2 * t + 1] = e.im;
        }
        return alignUp32 (coarse + 2 * (n / 4096));
    }
} // namespace

float* SSE_NAME (fftComputeTwiddles) (int order, float* out)
{
    const int64_t n = int64_t (1) << order, quarter = n / 4;
    if (order > 10)
    {
        const double step = 6.283185307179586 / double (n);
        for (int64_t k = 0; k <= n / 8; ++k)
            out[k] = float (::sin (step * double (k)));
        for (int64_t k = n / 8 + 1; k <= quarter; ++k)
            out[k] = float (::cos (step * double (quarter - k)));
    }
    else
    {
        for (int64_t k = 0; k < quarter; ++k)
            out[k] = fftSineTable[k << (10 - order)];
        out[quarter] = 1.0f;
    }
    return alignUp32 (out + quarter + 1);
}

// Pass by pass after the first: for each group of four positions k of a pass of radix r and span d,
// for p = 1 .. r-1, the four cos (2 pi p k / d), then the four -sin (2 pi p k / d).
float* SSE_NAME (cfftTwiddles) (int m, const float* sine, int sineOrder, float* out)
{
    if (m <= 3)
        return out;
    int radices[maxRadixPasses];
    const int passes = radixPlan (m, radices);
    const int64_t quarter = (int64_t (1) << sineOrder) / 4;
    float* w = out;
    int64_t span = 4;
    for (int pass = 0; pass < passes; ++pass)
    {
        const int r = radices[pass];
        const int64_t positions = span, d = span * r, stride = (int64_t (1) << sineOrder) / d;
        for (int64_t k0 = 0; k0 < positions; k0 += 4)
            for (int p = 1; p < r; ++p, w += 8)
                for (int64_t i = 0; i < 4; ++i)
                {
                    const Root root = rootAt (sine, quarter, p * (k0 + i) * stride);
                    w[i] = root.re;
                    w[4 + i] = root.im;
                }
        span = d;
    }
    return alignUp32 (out + (int64_t (2) << m));
}

float* SSE_NAME (rfftSplitTwiddles) (int order, const float* sine, int sineOrder, float* out)
{
    return buildSplitTable (SplitKind::split, order, sine, sineOrder, out);
}

float* SSE_NAME (rfftMergeTwiddles) (int order, const float* sine, int sineOrder, float* out)
{
    return buildSplitTable (SplitKind::merge, order, sine, sineOrder, out);
}
} // namespace tavrin::kernels
