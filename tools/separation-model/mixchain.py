"""The production chain of the training songs: what a mix engineer does to four stems.

Per stem: equalisation and compression, panning and width, a level drawn from a wide spread;
shared send effects whose returns stay in the stem that fed them (a room and a long reverb, a
tempo delay on the voice); then the mix bus: compression and a limiter driving a loud master.
The bus stages are a gain on all four stems alike, computed from their sum, so the mix stays
exactly the sum of the stems. `bus_gain` is also what training applies to whole mixes at random
(train.py), so every split meets loud masters.
"""

import numpy as np
import scipy.signal

import augment

SR = 44100


def _db(x):
    return 10.0 ** (x / 20.0)


def _rms(x):
    return float(np.sqrt(np.mean(np.square(x, dtype=np.float64)) + 1e-20))


def smooth_peak(x, attack, release):
    """Peak envelope of [channels, n] (or [n]) with one-pole attack and release in seconds: a
    release follower, then the faster attack follower over it (two linear passes)."""
    level = np.max(np.abs(np.atleast_2d(x)), axis=0)
    ka = np.exp(-1.0 / (SR * attack))
    kr = np.exp(-1.0 / (SR * release))
    env = scipy.signal.lfilter([1 - kr], [1, -kr], level)
    return np.maximum(env, scipy.signal.lfilter([1 - ka], [1, -ka], level))


def bus_gain(mix, rng, loudness=None):
    """Gain [n] of a mix-bus compressor and a limiter for a mix [2, n]: the mix is first brought
    to a level where the limiter works by 0 to about 10 dB, then compressed, then limited with a
    look-ahead of a few milliseconds under a ceiling of -1 to -0.1 dBFS."""
    n = mix.shape[1]
    peak = np.max(np.abs(mix)) + 1e-12
    crest = peak / (_rms(mix) + 1e-12)
    # drive: how far the peaks are pushed over the ceiling
    drive = _db(rng.uniform(0.0, 10.0) if loudness is None else loudness)
    ceiling = _db(rng.uniform(-1.0, -0.1))
    pre = ceiling * drive / peak
    g = np.full(n, pre)
    # glue compression: slow, gentle
    env = smooth_peak(mix * pre, rng.uniform(0.005, 0.03), rng.uniform(0.08, 0.4))
    thr = ceiling / max(1.0, crest) * _db(rng.uniform(0.0, 9.0))
    ratio = rng.uniform(1.5, 4.0)
    g *= np.minimum(1.0, (np.maximum(env, thr) / thr) ** (1.0 / ratio - 1.0))
    # limiter: the gain that keeps the look-ahead window's peak under the ceiling, released smoothly
    ahead = int(rng.uniform(0.001, 0.006) * SR) + 1
    level = np.max(np.abs(mix), axis=0) * g
    need = np.minimum(1.0, ceiling / (level + 1e-12))
    padded = np.concatenate([need, np.ones(ahead)])
    need = np.lib.stride_tricks.sliding_window_view(padded, ahead)[:n].min(axis=1)
    kr = np.exp(-1.0 / (SR * rng.uniform(0.03, 0.3)))
    # a release follower on the reduction (1 - gain), then a short attack smoothing of the corner
    reduction = scipy.signal.lfilter([1 - kr], [1, -kr], 1.0 - need)
    reduction = np.maximum(reduction, 1.0 - need)
    w = np.hanning(2 * ahead + 1)
    reduction = np.maximum(np.convolve(np.pad(reduction, ahead, mode="edge"), w / w.sum(), mode="valid"), 1.0 - need)
    return (g * (1.0 - reduction)).astype(np.float32)


def room_ir(rng, rt60, early=True):
    """A stereo reverb impulse response: a few early reflections, then a noise tail that darkens as
    it decays (its bright and dark versions cross-faded along the tail)."""
    n = int(min(3.5, 1.1 * rt60) * SR)
    t = np.arange(n) / SR
    noise = rng.standard_normal((2, n))
    bright = noise * np.exp(-6.9 * t / (0.6 * rt60))
    dark = scipy.signal.lfilter([0.25], [1, -0.75], noise, axis=1) * np.exp(-6.9 * t / rt60)
    fade = np.minimum(1.0, t / (0.5 * rt60))
    ir = bright * (1 - fade) + dark * fade * 2.0
    if early:
        for _ in range(int(rng.integers(4, 12))):
            k = int(rng.uniform(0.002, 0.06) * SR)
            ir[int(rng.integers(2)), k] += rng.uniform(0.2, 1.0) * rng.choice([-1.0, 1.0]) * 8
    pre = int(rng.uniform(0.0, 0.05) * SR)
    ir = np.concatenate([np.zeros((2, pre)), ir], axis=1)[:, :n]
    ir /= np.sqrt(np.sum(ir ** 2, axis=1, keepdims=True)) + 1e-9
    return ir.astype(np.float32)


def convolve(x, ir):
    """Stereo [2, n] through a stereo impulse response, channel by channel; same length."""
    return scipy.signal.fftconvolve(x, ir, axes=1)[:, :x.shape[1]].astype(np.float32)


def echo(x, rng, bpm):
    """A tempo delay: repeats at a note value, each softer, darker and (ping-pong) on the other side."""
    beat = 60.0 / bpm
    every = beat * float(rng.choice([0.25, 0.5, 0.75, 1.0, 1.5]))
    fb = rng.uniform(0.2, 0.6)
    ping = rng.random() < 0.5
    count = int(rng.integers(2, 9))
    d = int(every * SR)
    ir = np.zeros((2, d * count + 1), np.float32)
    for k in range(1, count + 1):
        side = (k % 2) if ping else None
        if side is None:
            ir[:, d * k] = fb ** (k - 1)
        else:
            ir[side, d * k] = fb ** (k - 1)
    b, a = augment._shelf(rng.uniform(2000, 6000), -rng.uniform(3, 12), True)
    ir = scipy.signal.lfilter(b, a, ir, axis=1)
    src = np.broadcast_to(x.mean(axis=0), x.shape)
    return convolve(src, ir.astype(np.float32))


def place(x, rng, spread=0.6):
    """A stem's image: width and a pan of the whole."""
    w = rng.uniform(0.2, 1.3)
    m, s = (x[0] + x[1]) / 2, (x[0] - x[1]) / 2 * w
    x = np.stack([m + s, m - s])
    p = float(np.clip(rng.normal(0, spread / 2), -spread, spread))
    return (x * np.array([[np.sqrt(1 - p)], [np.sqrt(1 + p)]])).astype(np.float32)


def produce(stems, rng, bpm):
    """Four dry-ish stems [4, 2, n] -> produced stems [4, 2, n], peaks at most 0.999."""
    stems = np.array(stems, np.float32)
    rooms = [room_ir(rng, rng.uniform(0.25, 0.9), True), room_ir(rng, rng.uniform(1.0, 3.2), rng.random() < 0.3)]
    spreads = (0.25, 0.15, 0.2, 0.7)  # vocals, bass, drums, other: how far each may sit off centre
    sends = ((0.0, 0.25, 0.05, 0.45), (0.0, 0.08, 0.0, 0.03), (0.0, 0.35, 0.0, 0.2), (0.0, 0.3, 0.05, 0.5))
    spread = rng.uniform(2.0, 6.0)  # dB: how far the stems' levels scatter
    for i in range(4):
        x = stems[i]
        if _rms(x) < 1e-7:
            continue
        if rng.random() < 0.7:
            x = augment.equalise(x, rng)
        if rng.random() < 0.6:
            x = augment.compress(x, rng)
        x = place(x, rng, spreads[i])
        lo1, hi1, lo2, hi2 = sends[i]
        wet = convolve(x, rooms[0]) * rng.uniform(lo1, hi1)
        if hi2 > 0:
            b, a = augment._shelf(200.0, -12.0, False)
            wet += convolve(scipy.signal.lfilter(b, a, x, axis=1).astype(np.float32), rooms[1]) * rng.uniform(lo2, hi2)
        if i == 0 and rng.random() < 0.6:
            wet += echo(x, rng, bpm) * rng.uniform(0.08, 0.35)
        x = x + wet
        stems[i] = x * _db(rng.normal(0, spread)) / _rms(x) * 0.05
    mix = stems.sum(axis=0)
    stems *= bus_gain(mix, rng)[None, None, :]
    peak = max(np.max(np.abs(stems.sum(axis=0))), np.max(np.abs(stems))) + 1e-9
    if peak > 0.999:
        stems *= 0.999 / peak
    return stems
