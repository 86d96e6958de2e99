// Synth: a tiny deterministic synthesiser for the effects and the two looping themes.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Encode.h"

namespace assetgen {

constexpr double kTwoPi = 6.283185307179586;

// Fixed-seed noise source (xorshift64*), so every sound comes out the same on every run.
class Noise {
public:
    explicit Noise(uint64_t seed) : m_state(seed ? seed : 0x9e3779b97f4a7c15ull) {}
    // Uniform in -1..1.
    float next() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        uint64_t v = m_state * 0x2545f4914f6cdd1dull;
        return (float)((v >> 40) / 8388608.0 - 1.0);
    }

private:
    uint64_t m_state;
};

// Frequency of a MIDI note number.
inline double noteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// A mono mixing buffer that grows as voices are added.
class Mix {
public:
    explicit Mix(int rate) : m_rate(rate) {}
    int rate() const { return m_rate; }
    std::vector<float>& data() { return m_data; }

    // Renders voice(t) for t in [0, duration) seconds starting at start seconds, adding it in.
    template <class Voice>
    void add(double start, double duration, Voice&& voice) {
        size_t first = (size_t)std::lround(start * m_rate);
        size_t count = (size_t)std::lround(duration * m_rate);
        if (m_data.size() < first + count) m_data.resize(first + count, 0.0f);
        for (size_t i = 0; i < count; ++i) m_data[first + i] += (float)voice((double)i / m_rate);
    }

    // Ends the buffer at exactly length seconds, folding anything beyond back onto the start, so the
    // buffer repeats without a seam.
    void foldLoop(double length);
    // Scales so the loudest 100 ms reads at the target RMS, never letting the peak pass the limit.
    void normalise(double targetRms, double peakLimit);
    // Cuts the inaudible tail after the last sample above -44 dB of the peak.
    void trimTail();
    // Short linear fades at both ends against clicks.
    void fadeEdges(double inSeconds, double outSeconds);
    Pcm pcm() const { return Pcm{m_rate, m_data}; }

private:
    int m_rate;
    std::vector<float> m_data;
};

// One-pole low-pass and high-pass filters.
struct LowPass {
    double a = 0, y = 0;
    LowPass(double cutoff, int rate) { a = 1.0 - std::exp(-kTwoPi * cutoff / rate); }
    double operator()(double x) { return y += a * (x - y); }
};

struct HighPass {
    LowPass lp;
    HighPass(double cutoff, int rate) : lp(cutoff, rate) {}
    double operator()(double x) { return x - lp(x); }
};

// A resonant band-pass (state-variable filter) whose centre can move every sample.
struct BandPass {
    double low = 0, band = 0, q;
    explicit BandPass(double q_) : q(q_) {}
    double operator()(double x, double centre, int rate) {
        double f = 2.0 * std::sin(M_PI * std::min(centre, rate * 0.24) / rate);
        double high = x - low - q * band;
        band += f * high;
        low += f * band;
        return band;
    }
};

// Attack, then exponential decay with time constant tau.
inline double pluckEnv(double t, double attack, double tau) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// Attack, hold at 1, linear release over the last release seconds of duration.
inline double gateEnv(double t, double duration, double attack, double release) {
    double e = t < attack ? t / attack : 1.0;
    double left = duration - t;
    if (left < release) e *= std::max(0.0, left / release);
    return e;
}

}  // namespace assetgen
