/*
 * Builds a Hann window and its amplitude scale once; each analyse call then windows 2048 mono
 * samples, runs a real FFT and writes scaled bin magnitudes.
 */
#include "platform/sound/spectrum.h"

#include <kiss_fftr.h>

#include <cmath>

namespace sound {

SpectrumAnalyser::SpectrumAnalyser() : fft_(kiss_fftr_alloc(kFftSize, 0, nullptr, nullptr)) {
    float sum = 0.0f;
    for (size_t i = 0; i < kFftSize; ++i) {
        // Periodic Hann (divides by the size, not size minus one), so the sum is kFftSize / 2 and
        // scale_ comes to 2 / 1024.
        window_[i] = 0.5f - 0.5f * std::cos(2.0f * float(M_PI) * float(i) / float(kFftSize));
        sum += window_[i];
    }
    // A sine of amplitude A gives A/2 x sum(window) in its bin.
    scale_ = 2.0f / sum;
}

SpectrumAnalyser::~SpectrumAnalyser() {
    kiss_fftr_free(fft_);
}

void SpectrumAnalyser::analyse(const float* mono, SpectrumBins& out) {
    std::array<float, kFftSize> windowed;
    for (size_t i = 0; i < kFftSize; ++i) windowed[i] = mono[i] * window_[i];
    // A real FFT of 2048 samples gives 1025 bins, from 0 to Nyquist; the Nyquist bin is not
    // written out.
    std::array<kiss_fft_cpx, kSpectrumBins + 1> bins;
    kiss_fftr(fft_, windowed.data(), bins.data());
    for (size_t k = 0; k < kSpectrumBins; ++k) out[k] = std::hypot(bins[k].r, bins[k].i) * scale_;
}

}  // namespace sound
