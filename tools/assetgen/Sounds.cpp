// Sounds: the effects (short, clean, all at one loudness) and the two looping themes.
//
// Index
//   1. Mix helpers      folding a loop, loudness, fades
//   2. Instruments      bell, pluck, lead, bass, drums
//   3. Effects          one function per event
//   4. Themes           a small sequencer and the two scores
#include "Sounds.h"

#include <algorithm>
#include <cmath>

#include "Synth.h"

namespace assetgen {

namespace {

constexpr int kEffectRate = 22050;
constexpr int kMusicRate = 22050;
// Every effect reads at this RMS over its loudest 100 ms, peaks below -1 dBFS.
constexpr double kEffectRms = 0.16;
constexpr double kPeakLimit = 0.89;
// The row-clear chord (C major, struck upwards) and its sparkle an octave higher.
constexpr int kMajorRoll[4] = {72, 76, 79, 84};
constexpr int kSparkle[3] = {88, 91, 96};
// The title sting's rising steps above C5.
constexpr int kSting[5] = {0, 4, 7, 12, 16};

}  // namespace

// ---------------------------------------------------------------------------------------------
// 1. Mix helpers
// ---------------------------------------------------------------------------------------------

void Mix::foldLoop(double length) {
    size_t n = (size_t)std::lround(length * m_rate);
    if (m_data.size() < n) m_data.resize(n, 0.0f);
    for (size_t i = n; i < m_data.size(); ++i) m_data[(i - n) % n] += m_data[i];
    m_data.resize(n);
}

void Mix::normalise(double targetRms, double peakLimit) {
    if (m_data.empty()) return;
    size_t window = std::max<size_t>(1, m_rate / 10);
    double sum = 0, best = 0, peak = 0;
    for (size_t i = 0; i < m_data.size(); ++i) {
        double v = m_data[i];
        sum += v * v;
        if (i >= window) sum -= (double)m_data[i - window] * m_data[i - window];
        size_t span = std::min(window, i + 1);
        best = std::max(best, sum / span);
        peak = std::max(peak, std::fabs(v));
    }
    double rms = std::sqrt(std::max(best, 1e-12));
    double gain = std::min(targetRms / rms, peakLimit / std::max(peak, 1e-9));
    for (auto& v : m_data) v = (float)(v * gain);
}

void Mix::trimTail() {
    float peak = 0;
    for (float v : m_data) peak = std::max(peak, std::fabs(v));
    size_t end = m_data.size();
    while (end > 0 && std::fabs(m_data[end - 1]) < peak * 0.006f) --end;
    m_data.resize(end);
}

void Mix::fadeEdges(double inSeconds, double outSeconds) {
    size_t in = (size_t)(inSeconds * m_rate), out = (size_t)(outSeconds * m_rate);
    size_t n = m_data.size();
    for (size_t i = 0; i < in && i < n; ++i) m_data[i] *= (float)i / in;
    for (size_t i = 0; i < out && i < n; ++i) m_data[n - 1 - i] *= (float)i / out;
}

namespace {

// ---------------------------------------------------------------------------------------------
// 2. Instruments
// ---------------------------------------------------------------------------------------------

// An FM bell: bright strike that mellows as it rings.
void bell(Mix& m, double start, double midi, double gain, double ring = 0.5, double ratio = 3.5) {
    double f = noteHz(midi);
    m.add(start, ring * 5, [=](double t) {
        double idx = 2.2 * std::exp(-t / (ring * 0.35));
        double mod = std::sin(kTwoPi * f * ratio * t) * idx;
        return gain * pluckEnv(t, 0.002, ring) * std::sin(kTwoPi * f * t + mod);
    });
}

// A marimba-like pluck for arpeggios.
void pluck(Mix& m, double start, double midi, double gain, double decay = 0.18) {
    double f = noteHz(midi);
    m.add(start, decay * 6, [=](double t) {
        double e = pluckEnv(t, 0.003, decay);
        return gain * e * (std::sin(kTwoPi * f * t) + 0.25 * std::exp(-t / 0.03) * std::sin(kTwoPi * 4 * f * t));
    });
}

// A soft square-ish lead: a few odd harmonics, a little vibrato that sets in late.
void lead(Mix& m, double start, double duration, double midi, double gain) {
    double f = noteHz(midi);
    double phase = 0;
    int rate = m.rate();
    m.add(start, duration + 0.06, [=](double t) mutable {
        double vib = 1.0 + 0.004 * std::min(1.0, t / 0.25) * std::sin(kTwoPi * 5.5 * t);
        phase += kTwoPi * f * vib / rate;
        double s = std::sin(phase) + std::sin(3 * phase) / 5.0 + std::sin(5 * phase) / 14.0;
        double e = gateEnv(t, duration + 0.06, 0.012, 0.08) * (0.75 + 0.25 * std::exp(-t / 0.12));
        return gain * e * s;
    });
}

// A round bass: sine with a touch of second harmonic, short release.
void bass(Mix& m, double start, double duration, double midi, double gain) {
    double f = noteHz(midi);
    m.add(start, duration, [=](double t) {
        double e = gateEnv(t, duration, 0.006, 0.05) * (0.7 + 0.3 * std::exp(-t / 0.1));
        return gain * e * (std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * 2 * f * t));
    });
}

void kick(Mix& m, double start, double gain) {
    double phase = 0;
    int rate = m.rate();
    m.add(start, 0.3, [=](double t) mutable {
        double f = 48 + 110 * std::exp(-t / 0.03);
        phase += kTwoPi * f / rate;
        return gain * std::exp(-t / 0.09) * std::sin(phase);
    });
}

void snare(Mix& m, double start, double gain, uint64_t seed) {
    Noise noise(seed);
    BandPass bp(0.7);
    int rate = m.rate();
    m.add(start, 0.22, [=](double t) mutable {
        double n = bp(noise.next(), 2600, rate);
        double body = std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.03);
        return gain * (0.9 * n * std::exp(-t / 0.05) + 0.5 * body);
    });
}

void hat(Mix& m, double start, double gain, uint64_t seed) {
    Noise noise(seed);
    HighPass hp(6000, m.rate());
    m.add(start, 0.06, [=](double t) mutable { return gain * hp(noise.next()) * std::exp(-t / 0.014); });
}

// Band-passed noise whose centre moves from f0 to f1; the envelope swells and fades.
void whoosh(Mix& m, double start, double duration, double f0, double f1, double gain, uint64_t seed) {
    Noise noise(seed);
    BandPass bp(0.5);
    int rate = m.rate();
    m.add(start, duration, [=](double t) mutable {
        double u = t / duration;
        double centre = f0 * std::pow(f1 / f0, u);
        double e = std::sin(M_PI * std::pow(u, 0.7));
        return gain * e * e * bp(noise.next(), centre, rate);
    });
}

// A pitch glide with a triangle-like tone.
void chirp(Mix& m, double start, double duration, double f0, double f1, double gain) {
    double phase = 0;
    int rate = m.rate();
    m.add(start, duration, [=](double t) mutable {
        double u = t / duration;
        phase += kTwoPi * (f0 * std::pow(f1 / f0, u)) / rate;
        double tri = (2.0 / M_PI) * std::asin(std::sin(phase));
        return gain * gateEnv(t, duration, 0.004, duration * 0.5) * (0.6 * tri + 0.4 * std::sin(phase));
    });
}

// A low thump with a falling pitch.
void thud(Mix& m, double start, double f0, double f1, double tau, double gain, uint64_t seed) {
    double phase = 0;
    Noise noise(seed);
    LowPass lp(900, m.rate());
    int rate = m.rate();
    m.add(start, tau * 6, [=](double t) mutable {
        double f = f1 + (f0 - f1) * std::exp(-t / (tau * 0.6));
        phase += kTwoPi * f / rate;
        double click = lp(noise.next()) * std::exp(-t / 0.006);
        return gain * (std::exp(-t / tau) * std::sin(phase) + 0.6 * click);
    });
}

Pcm finishEffect(Mix& m) {
    m.trimTail();
    m.fadeEdges(0.001, 0.012);
    m.normalise(kEffectRms, kPeakLimit);
    return m.pcm();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 3. Effects
// ---------------------------------------------------------------------------------------------

Pcm synthEffect(Effect effect) {
    Mix m(kEffectRate);
    switch (effect) {
        case Effect::Select:  // a crisp click
            m.add(0, 0.07, [](double t) {
                return std::exp(-t / 0.009) * (std::sin(kTwoPi * 1750 * t) + 0.5 * std::sin(kTwoPi * 2630 * t));
            });
            break;
        case Effect::Move:  // a whoosh
            whoosh(m, 0, 0.42, 350, 2400, 1.0, 11);
            whoosh(m, 0.02, 0.38, 600, 3400, 0.5, 12);
            break;
        case Effect::TitleSting:  // sparkling rising arpeggio
            for (int i = 0; i < 5; ++i) bell(m, i * 0.07, 72 + kSting[i], 0.5, 0.35);
            bell(m, 0.4, 84, 0.4, 0.6, 2.0);
            break;
        case Effect::Back:  // two falling blips
            chirp(m, 0, 0.08, noteHz(79), noteHz(78), 0.8);
            chirp(m, 0.085, 0.11, noteHz(72), noteHz(71), 0.8);
            break;
        case Effect::BrickMove:  // a small soft tick
            m.add(0, 0.045, [](double t) {
                return std::exp(-t / 0.006) * (std::sin(kTwoPi * 1150 * t) + 0.6 * std::sin(kTwoPi * 300 * t));
            });
            break;
        case Effect::BrickRotate:  // a quick upward chirp
            chirp(m, 0, 0.085, 620, 1450, 0.9);
            break;
        case Effect::FastDown:  // a falling whoosh into a thud
            whoosh(m, 0, 0.16, 3200, 500, 0.8, 21);
            thud(m, 0.13, 140, 45, 0.07, 1.0, 22);
            break;
        case Effect::BrickStop:  // the thud of landing
            thud(m, 0, 170, 62, 0.045, 1.0, 31);
            break;
        case Effect::BrickScore:  // a bright major chord, struck in a quick roll
            for (int i = 0; i < 4; ++i) bell(m, i * 0.025, kMajorRoll[i], 0.4, 0.45, 2.0);
            for (int i = 0; i < 3; ++i) bell(m, 0.12 + i * 0.05, kSparkle[i], 0.16, 0.2, 3.0);
            break;
        case Effect::TimeTick:  // a wood-block tick
            m.add(0, 0.05, [](double t) {
                return std::exp(-t / 0.005) * (std::sin(kTwoPi * 1050 * t) + 0.4 * std::sin(kTwoPi * 2480 * t));
            });
            break;
        case Effect::TimeBeep: {  // an urgent beep
            double f = 988;
            m.add(0, 0.16, [f](double t) {
                double s = std::sin(kTwoPi * f * t) + std::sin(3 * kTwoPi * f * t) / 4;
                return gateEnv(t, 0.16, 0.004, 0.03) * s;
            });
            break;
        }
        case Effect::Ready:  // a rising two-tone call
            lead(m, 0, 0.16, 67, 0.6);
            lead(m, 0.2, 0.3, 72, 0.6);
            bell(m, 0.2, 84, 0.2, 0.3);
            break;
        case Effect::Go:  // a bright chord stab with a kick
            for (int n : {72, 76, 79, 84}) lead(m, 0, 0.28, n, 0.25);
            bell(m, 0, 96, 0.15, 0.3);
            kick(m, 0, 0.7);
            break;
        case Effect::GameOver:  // falling tones, the last one long
            lead(m, 0.0, 0.22, 67, 0.5);
            lead(m, 0.25, 0.22, 64, 0.5);
            lead(m, 0.5, 0.22, 60, 0.5);
            lead(m, 0.75, 0.7, 55, 0.5);
            bass(m, 0.75, 0.7, 43, 0.4);
            break;
        case Effect::MissionComplete:  // a short fanfare
            lead(m, 0.0, 0.12, 72, 0.45);
            lead(m, 0.14, 0.12, 76, 0.45);
            lead(m, 0.28, 0.12, 79, 0.45);
            for (int n : {72, 76, 79, 84}) lead(m, 0.44, 0.8, n, 0.22);
            bell(m, 0.44, 96, 0.2, 0.5);
            bass(m, 0.44, 0.8, 48, 0.4);
            break;
        case Effect::BrickGameOver: {  // the pile crumbling
            for (int i = 0; i < 7; ++i) thud(m, i * 0.11, 200 - i * 18, 50, 0.05, 0.9 - i * 0.09, 40 + i);
            chirp(m, 0, 0.9, 330, 90, 0.35);
            break;
        }
    }
    return finishEffect(m);
}

Pcm synthBonus(int level) {
    Mix m(kEffectRate);
    static const int kRoots[4] = {72, 76, 79, 84};
    int root = kRoots[std::clamp(level, 1, 4) - 1];
    int steps[4] = {0, 4, 7, 12};
    int count = 2 + std::clamp(level, 1, 4) / 2;  // more notes for higher combos
    for (int i = 0; i < count; ++i) lead(m, i * 0.065, 0.07, root + steps[i], 0.5);
    bell(m, count * 0.065, root + 12, 0.3, 0.35, 2.0);
    return finishEffect(m);
}

Pcm synthStar(int star) {
    Mix m(kEffectRate);
    static const int kNotes[3] = {88, 91, 96};
    int note = kNotes[std::clamp(star, 1, 3) - 1];
    bell(m, 0, note, 0.6, 0.4, 2.76);
    bell(m, 0.01, note + 12, 0.2, 0.25, 2.0);
    return finishEffect(m);
}

// ---------------------------------------------------------------------------------------------
// 4. Themes
// ---------------------------------------------------------------------------------------------

namespace {

// A note of a melody: MIDI number (0 rest) and length in eighths.
struct Note {
    int midi;
    int eighths;
};

struct Score {
    double bpm;
    std::vector<std::vector<int>> chords;  // per bar: root (bass octave), then chord tones
    std::vector<std::vector<Note>> melody;  // per bar, eight eighths each
    bool driving;                           // bass in eighths and busier drums
};

Pcm renderScore(const Score& s, uint64_t seed) {
    Mix m(kMusicRate);
    double beat = 60.0 / s.bpm, eighth = beat / 2;
    int bars = (int)s.chords.size();
    double length = bars * 4 * beat;
    uint64_t drumSeed = seed;
    for (int bar = 0; bar < bars; ++bar) {
        double t0 = bar * 4 * beat;
        const auto& ch = s.chords[bar];
        // bass
        if (s.driving) {
            for (int e = 0; e < 8; ++e) bass(m, t0 + e * eighth, eighth * 0.85, ch[0] + ((e % 4 == 3) ? 12 : 0), 0.30);
        } else {
            bass(m, t0, beat * 1.8, ch[0], 0.34);
            bass(m, t0 + 2 * beat, beat * 0.9, ch[0], 0.3);
            bass(m, t0 + 3 * beat, beat * 0.9, ch[0] + 7, 0.28);
        }
        // arpeggio over the chord tones, up and down
        static const int pattern[8] = {1, 2, 3, 2, 1, 2, 3, 2};
        for (int e = 0; e < 8; ++e) {
            int tone = ch[std::min<size_t>(pattern[e], ch.size() - 1)];
            pluck(m, t0 + e * eighth, tone, s.driving ? 0.10 : 0.12, s.driving ? 0.12 : 0.2);
        }
        // drums
        for (int b = 0; b < 4; ++b) {
            double tb = t0 + b * beat;
            if (b % 2 == 0) kick(m, tb, s.driving ? 0.55 : 0.42);
            if (s.driving && b == 2) kick(m, tb + eighth, 0.35);
            if (b % 2 == 1) snare(m, tb, s.driving ? 0.22 : 0.14, ++drumSeed);
            hat(m, tb + eighth, 0.09, ++drumSeed);
            if (s.driving) hat(m, tb, 0.05, ++drumSeed);
        }
        // melody
        double t = t0;
        for (const Note& n : s.melody[bar]) {
            double d = n.eighths * eighth;
            if (n.midi > 0) {
                lead(m, t, d * 0.92, n.midi, 0.20);
                bell(m, t, n.midi + 12, 0.045, 0.25);
            }
            t += d;
        }
    }
    // the tails of the last bar ring on into the first: the loop has no seam
    m.foldLoop(length);
    m.normalise(0.2, 0.8);
    return m.pcm();
}

// Chord per bar: bass root, then three chord tones for the arpeggio.
std::vector<int> chord(int root, int third, int fifth, int top) { return {root, third, fifth, top}; }

}  // namespace

Pcm synthTitleTheme() {
    // C major, 120 bpm, sixteen bars: 32 s
    auto C = chord(36, 64, 67, 72), Am = chord(45, 64, 69, 72), F = chord(41, 65, 69, 72), G = chord(43, 62, 67, 71),
         Em = chord(40, 64, 67, 71);
    Score s;
    s.bpm = 120;
    s.driving = false;
    s.chords = {C, Am, F, G, C, Am, F, G, F, G, Em, Am, F, G, C, G};
    s.melody = {
        {{67, 2}, {72, 2}, {76, 2}, {79, 2}}, {{81, 3}, {79, 1}, {76, 2}, {72, 2}},
        {{77, 2}, {81, 2}, {79, 2}, {77, 2}}, {{76, 2}, {74, 2}, {74, 4}},
        {{67, 2}, {72, 2}, {76, 2}, {79, 2}}, {{81, 3}, {83, 1}, {84, 2}, {81, 2}},
        {{79, 2}, {77, 2}, {76, 2}, {74, 2}}, {{74, 2}, {76, 2}, {74, 4}},
        {{81, 2}, {84, 2}, {81, 2}, {77, 2}}, {{79, 2}, {83, 2}, {86, 4}},
        {{76, 2}, {79, 2}, {83, 2}, {79, 2}}, {{81, 4}, {84, 4}},
        {{84, 2}, {81, 2}, {77, 2}, {81, 2}}, {{83, 2}, {79, 2}, {74, 2}, {79, 2}},
        {{76, 2}, {79, 2}, {84, 4}},          {{83, 2}, {81, 2}, {79, 2}, {0, 2}},
    };
    return renderScore(s, 0x5157);
}

Pcm synthGameTheme() {
    // A minor, 140 bpm, sixteen bars: about 27.4 s
    auto Am = chord(45, 64, 69, 72), F = chord(41, 65, 69, 72), C = chord(48, 64, 67, 72), G = chord(43, 62, 67, 71),
         Dm = chord(38, 65, 69, 74), E = chord(40, 64, 68, 71);
    Score s;
    s.bpm = 140;
    s.driving = true;
    s.chords = {Am, F, C, G, Am, F, C, G, Dm, Am, E, Am, Dm, F, G, E};
    s.melody = {
        {{76, 2}, {81, 2}, {83, 1}, {84, 1}, {83, 2}}, {{81, 2}, {77, 2}, {72, 2}, {77, 2}},
        {{79, 2}, {76, 2}, {72, 1}, {74, 1}, {76, 2}}, {{74, 4}, {71, 2}, {74, 2}},
        {{76, 2}, {81, 2}, {83, 1}, {84, 1}, {86, 2}}, {{84, 2}, {81, 2}, {77, 2}, {81, 2}},
        {{79, 2}, {76, 2}, {79, 2}, {84, 2}},          {{83, 4}, {86, 2}, {83, 2}},
        {{81, 2}, {77, 2}, {74, 2}, {77, 2}},          {{76, 2}, {72, 2}, {69, 2}, {72, 2}},
        {{71, 2}, {76, 2}, {80, 2}, {83, 2}},          {{81, 4}, {76, 4}},
        {{77, 2}, {81, 2}, {86, 2}, {81, 2}},          {{84, 2}, {81, 2}, {77, 2}, {84, 2}},
        {{83, 2}, {79, 2}, {74, 2}, {79, 2}},          {{80, 2}, {83, 2}, {76, 2}, {0, 2}},
    };
    return renderScore(s, 0x4741);
}

}  // namespace assetgen
