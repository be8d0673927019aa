/*
 * Measures a frame's loudness and shape and compares shapes. match_frame_spectrum windows 1024
 * samples and runs an in-place radix-2 FFT on tables built once from square roots. It reduces the
 * result to a unit-length vector of compressed bin magnitudes, which match_spectrum_distance
 * compares by dot product. match_log2 computes logarithms by repeated squaring rather than through
 * the C library.
 */
#include "match_dsp.h"

#include <cmath>

namespace {

constexpr uint32_t FRAME_BITS = 10;
static_assert(1u << FRAME_BITS == MATCH_FRAME, "the FFT is radix 2");

struct FftTables {
    double cosine[MATCH_FRAME];  // cos(2 pi k / N)
    double sine[MATCH_FRAME];
    double window[MATCH_FRAME];
    uint16_t reversed[MATCH_FRAME];
};

// The angles 2 pi / 2^j by repeated halving from pi, then each k as the sum
// of the angles of its bits: no library trigonometry, whose last bit
// differs between C libraries.
FftTables build_tables() {
    FftTables t{};
    // half_cos[j] and half_sin[j] hold the cosine and sine of 2 pi / 2^j, filled by the half-angle
    // formulas starting from j = 1, the angle pi.
    double half_cos[FRAME_BITS + 1];
    double half_sin[FRAME_BITS + 1];
    half_cos[1] = -1.0;  // 2 pi / 2
    half_sin[1] = 0.0;
    for (uint32_t j = 2; j <= FRAME_BITS; ++j) {
        half_cos[j] = std::sqrt((1.0 + half_cos[j - 1]) / 2.0);
        // The angles stay in (0, pi], so both positive roots have the right sign: j = 2 gives cos
        // 0 and sin 1.
        half_sin[j] = std::sqrt((1.0 - half_cos[j - 1]) / 2.0);
    }
    for (uint32_t k = 0; k < MATCH_FRAME; ++k) {
        double c = 1.0;
        double s = 0.0;
        for (uint32_t bit = 0; bit < FRAME_BITS; ++bit) {
            // Bit b of k adds the angle 2 pi 2^b / N by the angle-sum formulas; k = 3 adds 2 pi /
            // 1024, then 2 pi / 512.
            if ((k >> bit) & 1u) {
                const uint32_t j = FRAME_BITS - bit;  // the angle of 2^bit / N
                const double nc = c * half_cos[j] - s * half_sin[j];
                s = s * half_cos[j] + c * half_sin[j];
                c = nc;
            }
        }
        t.cosine[k] = c;
        t.sine[k] = s;
        // A periodic Hann window, zero at k = 0.
        t.window[k] = 0.5 - 0.5 * c;
        uint32_t r = 0;
        for (uint32_t bit = 0; bit < FRAME_BITS; ++bit) {
            // A ten-bit reversal: k = 1 maps to 512, and k = 3 to 768.
            r |= ((k >> bit) & 1u) << (FRAME_BITS - 1 - bit);
        }
        t.reversed[k] = static_cast<uint16_t>(r);
    }
    return t;
}

const FftTables& tables() {
    // Built on first use; a function-local static is initialised exactly once even when several
    // threads call this.
    static const FftTables t = build_tables();
    return t;
}

}  // namespace

double match_log2(double x) {
    if (!(x > 0.0) || x > 1e300) {
        return -1000.0;
    }
    double exponent = 0.0;
    // Brings x into [1, 2) and counts the powers of two: 12 becomes 1.5 with exponent 3.
    while (x >= 2.0) {
        x /= 2.0;
        exponent += 1.0;
    }
    while (x < 1.0) {
        x *= 2.0;
        exponent -= 1.0;
    }
    // One bit of the fraction per squaring.
    double fraction = 0.0;
    double bit = 0.5;
    for (int i = 0; i < 24; ++i) {
        // With x in [1, 2), a square at or above 2 means the next binary digit of the log is 1,
        // and halving keeps x in [1, 2). For 1.5, the square 2.25 sets the 0.5 bit and leaves
        // 1.125; 24 digits give steps of 2^-24.
        x *= x;
        if (x >= 2.0) {
            x /= 2.0;
            fraction += bit;
        }
        bit /= 2.0;
    }
    return exponent + fraction;
}

double match_frame_spectrum(const float* samples, float spectrum[MATCH_BINS]) {
    const FftTables& t = tables();
    double re[MATCH_FRAME];
    double im[MATCH_FRAME];
    double power = 0.0;
    for (uint32_t k = 0; k < MATCH_FRAME; ++k) {
        const double x = samples[k];
        // The RMS returned is of the raw samples, before the window.
        power += x * x;
        // Stored at bit-reversed positions, so the butterflies can work in place and leave the
        // output in natural order.
        re[t.reversed[k]] = x * t.window[k];
        im[t.reversed[k]] = 0.0;
    }
    for (uint32_t size = 2; size <= MATCH_FRAME; size *= 2) {
        const uint32_t half = size / 2;
        const uint32_t stride = MATCH_FRAME / size;
        for (uint32_t start = 0; start < MATCH_FRAME; start += size) {
            for (uint32_t k = 0; k < half; ++k) {
                const double c = t.cosine[k * stride];
                // The sine is negated to give the forward twiddle exp(-2 pi i k / size), read from
                // the full-size table at stride N / size.
                const double s = -t.sine[k * stride];
                const uint32_t a = start + k;
                const uint32_t b = a + half;
                const double br = re[b] * c - im[b] * s;
                const double bi = re[b] * s + im[b] * c;
                re[b] = re[a] - br;
                im[b] = im[a] - bi;
                re[a] += br;
                im[a] += bi;
            }
        }
    }
    double norm = 0.0;
    double bins[MATCH_BINS];
    for (uint32_t k = 0; k < MATCH_BINS; ++k) {
        // Bins 1 to 512: the DC term is dropped and the Nyquist bin kept. Two square roots give
        // the fourth root of the power.
        bins[k] = std::sqrt(std::sqrt(re[k + 1] * re[k + 1] + im[k + 1] * im[k + 1]));
        norm += bins[k] * bins[k];
    }
    // A silent frame has norm 0 and yields all zeros instead of a division by zero.
    const double scale = norm > 0.0 ? 1.0 / std::sqrt(norm) : 0.0;
    for (uint32_t k = 0; k < MATCH_BINS; ++k) {
        spectrum[k] = static_cast<float>(bins[k] * scale);
    }
    return std::sqrt(power / MATCH_FRAME);
}

double match_spectrum_distance(const float* a, const float* b) {
    double dot = 0.0;
    for (uint32_t k = 0; k < MATCH_BINS; ++k) {
        dot += double(a[k]) * double(b[k]);
    }
    // Rounding can push the dot product of two unit vectors just over 1; that case is held at 0.
    return dot > 1.0 ? 0.0 : 1.0 - dot;
}
