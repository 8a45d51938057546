/*
 * Synthesises the game's sounds from sines and noise, with no recorded samples. synthSound picks a
 * recipe by index, creates a silent Track and lets note, sweep and noiseBurst add into it, so
 * layers simply sum and their order hardly matters. finish comes last: it scales the whole sum to
 * a chosen peak and converts it to 16 bits, which is why gains within a recipe count only relative
 * to each other. Noise uses fixed seeds, so the output is repeatable.
 */
#include "tools/assetgen/audio.h"

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

constexpr double kTau = 6.283185307179586;

struct Track {
    std::vector<float> s;
    bool loop = false; // notes running past the end wrap round to the start
    explicit Track(double seconds, bool wrap = false)
        : s(size_t(seconds * kSoundRate), 0.0f), loop(wrap) {}
    // Mixes one sample in. Past the end, a loop wraps to the start and a plain track drops the
    // sample, so callers need not trim their tails.
    void add(size_t i, float v) {
        if (loop)
            s[i % s.size()] += v;
        else if (i < s.size())
            s[i] += v;
    }
};

// Note 69 is 440 Hz and 12 steps double it, so 60 gives about 261.6 Hz.
double midiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A note: sum of partials (frequency multiple, gain), attack and exponential decay.
void note(Track& t, double start, double length, double hz, float gain, double attack, double decay,
          std::initializer_list<std::pair<double, float>> partials) {
    const size_t i0 = size_t(start * kSoundRate), n = size_t(length * kSoundRate);
    for (size_t k = 0; k < n; ++k) {
        const double time = double(k) / kSoundRate;
        // Linear attack, exponential decay, then a ramp to zero over the last 20 ms. Without the
        // ramp a note still sounding at its end would click.
        const double env = std::min(1.0, time / attack) * std::exp(-time / decay) *
                           std::min(1.0, (length - time) / 0.02);
        double v = 0;
        for (auto [mult, g] : partials) v += g * std::sin(kTau * hz * mult * time);
        t.add(i0 + k, float(v * env * gain));
    }
}

// A sweep from hz0 to hz1 (exponential), with vibrato.
void sweep(Track& t, double start, double length, double hz0, double hz1, float gain, double decay,
           double vibratoHz = 0, double vibratoDepth = 0) {
    const size_t i0 = size_t(start * kSoundRate), n = size_t(length * kSoundRate);
    // Phase is summed sample by sample because the pitch keeps changing; computing it from time
    // times the current pitch would distort the sweep.
    double phase = 0;
    for (size_t k = 0; k < n; ++k) {
        const double time = double(k) / kSoundRate, u = time / length;
        // Equal times cover equal musical intervals: halfway from 900 to 260 Hz the pitch is about
        // 484, not 580. Both ends must be above zero.
        double hz = hz0 * std::pow(hz1 / hz0, u);
        hz *= 1 + vibratoDepth * std::sin(kTau * vibratoHz * time);
        phase += kTau * hz / kSoundRate;
        const double env = std::min(1.0, time / 0.005) * std::exp(-time / decay) *
                           std::min(1.0, (length - time) / 0.01);
        t.add(i0 + k, float(std::sin(phase) * env * gain));
    }
}

void noiseBurst(Track& t, double start, double length, float gain, uint32_t seed) {
    const size_t i0 = size_t(start * kSoundRate), n = size_t(length * kSoundRate);
    uint32_t x = seed;
    float low = 0;
    for (size_t k = 0; k < n; ++k) {
        x = x * 1664525u + 1013904223u;
        // The top 24 bits map to -1 up to just below 1. The next line tracks the slow part of the
        // noise, which is then subtracted to leave a bright hiss.
        const float white = float(x >> 8) / 8388608.0f - 1.0f;
        low += 0.25f * (white - low);
        const double time = double(k) / kSoundRate;
        t.add(i0 + k, float((white - low) * gain * std::exp(-time / (length * 0.3))));
    }
}

std::vector<int16_t> finish(const Track& t, float peak = 0.8f) {
    // Starts above zero so that a silent track does not divide by zero.
    float m = 1e-6f;
    for (float v : t.s) m = std::max(m, std::abs(v));
    std::vector<int16_t> out(t.s.size());
    // Soft limiting: the loudest sample lands exactly on peak, while one at half its level comes
    // out at about 0.64 of peak. peak must not exceed 1, or the result overflows 16 bits.
    for (size_t i = 0; i < t.s.size(); ++i)
        out[i] = int16_t(std::lround(std::tanh(t.s[i] / m * 1.2) / std::tanh(1.2) * peak * 32767));
    return out;
}

// Multiples that are not whole numbers give the metallic ring; the pluck and pad use whole ones.
const std::initializer_list<std::pair<double, float>> kBell = {{1, 1}, {2.76, 0.35}, {5.4, 0.15}};
const std::initializer_list<std::pair<double, float>> kPluck = {{1, 1}, {2, 0.4}, {3, 0.15}};
const std::initializer_list<std::pair<double, float>> kPad = {{1, 1}, {2, 0.25}, {3, 0.08}};
const std::initializer_list<std::pair<double, float>> kPure = {{1, 1}};

// A gentle loop: chords as soft pads, a bass on the beat and a plucked melody.
Track musicLoop(int root, double bpm, const int (&chords)[4][3], const int (&melody)[16]) {
    // At 120 bpm a beat is 0.5 s and the four bars last 8 s; at 96 bpm they last 10 s.
    const double beat = 60.0 / bpm, bar = 4 * beat;
    Track t(4 * bar, true);
    for (int b = 0; b < 4; ++b) {
        for (int n : chords[b]) note(t, b * bar, bar, midiHz(root + n), 0.10f, 0.25, 1.6, kPad);
        for (int q = 0; q < 4; ++q)
            note(t, b * bar + q * beat, beat, midiHz(root - 12 + chords[b][0]), 0.22f, 0.01, 0.3,
                 kPluck);
    }
    // A negative entry is a rest. Notes last 1.5 beats and overlap the next; one on the last beat
    // wraps into the loop's start, which hides the seam.
    for (int k = 0; k < 16; ++k)
        if (melody[k] >= 0)
            note(t, k * beat, beat * 1.5, midiHz(root + 12 + melody[k]), 0.18f, 0.005, 0.35, kBell);
    return t;
}

} // namespace

// Any index outside 0 to 6 gives the spa music.
std::vector<int16_t> synthSound(int index) {
    switch (index) {
    case 0: { // button pop
        Track t(0.2);
        sweep(t, 0, 0.16, 900, 260, 1.0f, 0.05);
        noiseBurst(t, 0, 0.03, 0.4f, 11);
        return finish(t);
    }
    case 1: { // item blip
        Track t(0.16);
        note(t, 0, 0.07, 1175, 0.8f, 0.003, 0.04, kPure);
        note(t, 0.06, 0.1, 1568, 0.8f, 0.003, 0.05, kPure);
        return finish(t, 0.6f);
    }
    case 2: { // sparkle
        Track t(0.9);
        const double hz[7] = {2093, 2637, 3136, 2349, 3520, 2794, 4186};
        // Each note starts 0.06 s later and is shorter by as much, so all seven end together at
        // 0.9 s.
        for (int k = 0; k < 7; ++k)
            note(t, k * 0.06, 0.9 - k * 0.06, hz[k], 0.5f, 0.002, 0.18, kBell);
        return finish(t, 0.6f);
    }
    case 3: { // stage complete fanfare
        Track t(1.7);
        noiseBurst(t, 0, 0.5, 0.35f, 5);
        const int notes[4] = {72, 76, 79, 84};
        for (int k = 0; k < 4; ++k)
            note(t, 0.05 + k * 0.11, 1.5 - k * 0.11, midiHz(notes[k]), 0.45f, 0.005, 0.5, kPluck);
        for (int n : {60, 64, 67, 72}) note(t, 0.5, 1.2, midiHz(n), 0.18f, 0.08, 0.7, kPad);
        for (int k = 0; k < 6; ++k)
            note(t, 0.55 + k * 0.07, 0.6, midiHz(96 + (k % 3) * 4), 0.12f, 0.002, 0.15, kBell);
        return finish(t);
    }
    case 4: { // title chirp
        Track t(0.55);
        sweep(t, 0, 0.2, 700, 1900, 0.8f, 0.2, 28, 0.04);
        sweep(t, 0.22, 0.3, 900, 2300, 0.8f, 0.2, 28, 0.04);
        return finish(t, 0.7f);
    }
    case 5: { // play button
        Track t(0.5);
        note(t, 0, 0.45, midiHz(79), 0.7f, 0.003, 0.15, kBell);
        note(t, 0.1, 0.4, midiHz(84), 0.7f, 0.003, 0.18, kBell);
        sweep(t, 0, 0.12, 400, 1200, 0.3f, 0.1);
        return finish(t);
    }
    case 6: { // title music: C major, I vi IV V
        // Semitones from the root, here note 60: {-3, 0, 4} is 57, 60 and 64, an A minor chord.
        // The first number of each chord also sets the bass.
        const int chords[4][3] = {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}};
        const int melody[16] = {4, 7, 12, 7, 9, 7, 4, -1, 5, 9, 12, 9, 7, 11, 14, -1};
        return finish(musicLoop(60, 120, chords, melody), 0.6f);
    }
    default: { // spa music: F major, slower, I IV ii V
        const int chords[4][3] = {{0, 4, 7}, {5, 9, 12}, {2, 5, 9}, {-5, -1, 2}};
        const int melody[16] = {0, -1, 4, 7, 5, -1, 9, 7, 2, -1, 5, 9, 7, -1, 4, 2};
        return finish(musicLoop(65, 96, chords, melody), 0.55f);
    }
    }
}

} // namespace assetgen
