"""Per-stem augmentation of training examples: equalisation, saturation, compression, reverb,
stereo width, and pitch/tempo shifts (applied when the segment is read). Every draw comes from
the caller's generator, so a batch stays reproducible from its step."""

import numpy as np
import scipy.signal

SR = 44100


def peaking(f0, gain_db, q):
    """Coefficients (b, a) of a peaking filter at f0 Hz."""
    a = 10 ** (gain_db / 40)
    w = 2 * np.pi * f0 / SR
    alpha = np.sin(w) / (2 * q)
    b = np.array([1 + alpha * a, -2 * np.cos(w), 1 - alpha * a])
    den = np.array([1 + alpha / a, -2 * np.cos(w), 1 - alpha / a])
    return b / den[0], den / den[0]


def _shelf(f0, gain_db, high):
    a = 10 ** (gain_db / 40)
    w = 2 * np.pi * f0 / SR
    alpha = np.sin(w) / 2 * np.sqrt(2)
    c, sa = np.cos(w), 2 * np.sqrt(a) * alpha
    if high:
        b = [a * ((a + 1) + (a - 1) * c + sa), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - sa)]
        d = [(a + 1) - (a - 1) * c + sa, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - sa]
    else:
        b = [a * ((a + 1) - (a - 1) * c + sa), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - sa)]
        d = [(a + 1) + (a - 1) * c + sa, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - sa]
    b, d = np.array(b), np.array(d)
    return b / d[0], d / d[0]


def equalise(x, rng):
    for _ in range(int(rng.integers(1, 4))):
        kind = rng.random()
        if kind < 0.5:
            b, a = peaking(float(np.exp(rng.uniform(np.log(80), np.log(10000)))), float(rng.uniform(-8, 8)),
                            float(rng.uniform(0.5, 3)))
        else:
            b, a = _shelf(float(np.exp(rng.uniform(np.log(100), np.log(8000)))), float(rng.uniform(-9, 6)),
                          kind > 0.75)
        x = scipy.signal.lfilter(b, a, x, axis=-1)
    return x.astype(np.float32)


def saturate(x, rng):
    peak = np.max(np.abs(x)) + 1e-9
    drive = float(rng.uniform(1.5, 6)) / peak
    return (np.tanh(x * drive) / drive).astype(np.float32)


def compress(x, rng):
    level = np.abs(x).max(axis=0)
    attack, release = np.exp(-1 / (SR * rng.uniform(0.001, 0.02))), np.exp(-1 / (SR * rng.uniform(0.05, 0.3)))
    # a one-pole follower at the release time, then a faster one for the attack (two linear passes)
    env = scipy.signal.lfilter([1 - release], [1, -release], level)
    env = np.maximum(env, scipy.signal.lfilter([1 - attack], [1, -attack], level))
    thr = np.quantile(env, rng.uniform(0.3, 0.8)) + 1e-9
    ratio = float(rng.uniform(2, 8))
    gain = (np.maximum(env, thr) / thr) ** (1 / ratio - 1)
    return (x * gain).astype(np.float32)


def reverb(x, rng):
    rt60 = float(rng.uniform(0.2, 1.5))
    n = min(int(rt60 * SR * 0.6), 32768)
    t = np.arange(n) / SR
    ir = rng.standard_normal((2, n)).astype(np.float32) * np.exp(-6.9 * t / rt60).astype(np.float32)
    ir = scipy.signal.lfilter([0.5], [1, -float(rng.uniform(0.2, 0.8))], ir, axis=1)
    ir /= np.sqrt(np.sum(ir ** 2, axis=1, keepdims=True)) + 1e-9
    wet = float(rng.uniform(0.1, 0.5))
    tail = scipy.signal.fftconvolve(np.broadcast_to(x.mean(axis=0), (2, x.shape[1])), ir, axes=1)[:, :x.shape[1]]
    return (x * (1 - wet) + tail * wet).astype(np.float32)


def width(x, rng):
    w = float(rng.uniform(0.0, 1.4))
    m, s = (x[0] + x[1]) / 2, (x[0] - x[1]) / 2 * w
    return np.stack([m + s, m - s]).astype(np.float32)


def stem(x, rng, strength=1.0):
    """One stem segment [2, L] -> augmented copy."""
    if not np.any(x):
        return x
    if rng.random() < 0.5 * strength:
        x = equalise(x, rng)
    if rng.random() < 0.15 * strength:
        x = saturate(x, rng)
    if rng.random() < 0.2 * strength:
        x = compress(x, rng)
    if rng.random() < 0.06 * strength:
        x = reverb(x, rng)
    if rng.random() < 0.3 * strength:
        x = width(x, rng)
    return x


def shift_factor(rng, prob=0.3):
    """Playback-rate factor for a pitch and tempo shift of up to +-3 semitones (1 = none)."""
    if rng.random() >= prob:
        return 1.0
    return float(2 ** (rng.uniform(-3, 3) / 12))


def read_at(x, ratio, m):
    """The first m samples of x [channels, n] read at `ratio` times the rate, by linear
    interpolation (m at most (n - 1) / ratio)."""
    pos = np.arange(m) * ratio
    i = pos.astype(np.int64)
    frac = (pos - i).astype(np.float32)
    return x[:, i] * (1 - frac) + x[:, i + 1] * frac


def resample(seg, factor, length):
    """Read `seg` at `factor` times the rate, giving `length` samples."""
    if factor == 1.0:
        return seg[:, :length]
    pos = np.arange(length) * factor
    src = np.arange(seg.shape[1])
    return np.stack([np.interp(pos, src, seg[c], right=0.0) for c in range(seg.shape[0])]).astype(np.float32)
