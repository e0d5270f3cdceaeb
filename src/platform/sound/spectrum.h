#pragma once
// Magnitude spectrum of the last 2048 frames a channel played: 1024 bins, bin k centred on
// k x 44100 / 2048 Hz. The frames are mixed to mono and Hann-windowed; magnitudes are scaled so a
// full-scale sine centred on a bin reads 1.0 there.

#include <array>
#include <cstddef>

struct kiss_fftr_state;

namespace sound {

constexpr size_t kFftSize = 2048;
constexpr size_t kSpectrumBins = kFftSize / 2;

using SpectrumBins = std::array<float, kSpectrumBins>;

class SpectrumAnalyser {
public:
    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // `mono` holds kFftSize samples, oldest first.
    void analyse(const float* mono, SpectrumBins& out);

private:
    kiss_fftr_state* fft_;
    std::array<float, kFftSize> window_;
    float scale_;
};

}  // namespace sound
