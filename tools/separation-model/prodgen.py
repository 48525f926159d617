"""Held-out production songs (split "eval-prod"): evaluation only.

A second song generator that shares nothing with songgen.py but the renderers: its own styles
and arrangement (sections in which parts enter and leave, seven styles from house to ballad), its
own singing voices (a formant singer built from harmonics, and the held-out speech voices made
to sing through a phase vocoder that keeps their spectral envelope), its own vocal production
(doubles, harmonies, a backing choir, vocal chops) and its own mixing chain (send reverbs on every
stem, tempo-synced delays on the voice, panning, sidechain pumping, bus compression and a
look-ahead limiter driven by the mix, a wide level spread between stems). Its instruments are the
held-out sources of sources.py (the held-out soundfont, drum kits and voices) and synthesisers of
its own. No training split imports this file: what training learns of production comes from
code of its own, so tuning training to these songs shows in review.

Every gain stage after the stems exist (bus compression, limiter) is one gain curve applied to
all four stems alike, so the mix is still exactly the sum of the stems.

To measure what each mixing element costs the model, a split named "eval-prod-no-" followed by
elements joined by "-" (pump, spread, sends, master) renders the same songs with those elements
left out: every random draw is made as before, only its effect is not applied. For instance
"eval-prod-no-sends-master" are the eval-prod songs with no send effects and no bus chain.
"""

import os
import subprocess
import tempfile

import numpy as np
import scipy.io.wavfile
import scipy.signal

import drumkit
import fluid
import sources
from midi import MidiFile, TICKS_PER_BEAT as TPB

SR = 44100
POOL = sources.POOLS["eval-other"]
SOUNDFONT = POOL["soundfonts"][0]
DRY = (0.2, 0.5, 0.5, 0.0, 0)  # FluidSynth's own reverb off: the mix adds its own sends

# style: tempo range, swing range, drum style, bass style, the other parts it may use
STYLES = {
    "house": dict(bpm=(118, 128), swing=(0.0, 0.08), drums="house", bass="offbeat",
                  other=["stab", "pad", "pluck", "supersaw"], kits=["HardElectro1", "synth"], pump=(0.4, 0.8)),
    "trap": dict(bpm=(130, 150), swing=(0.0, 0.0), drums="trap", bass="808",
                 other=["bell", "pad", "pluck", "strings"], kits=["synth"], pump=(0.0, 0.0)),
    "rock": dict(bpm=(100, 148), swing=(0.0, 0.0), drums="rock", bass="eighths",
                 other=["guitar", "guitar", "organ", "piano"], kits=["ColomboAcousticDrumkit", "The Black Pearl 1.0", "gm"],
                 pump=(0.0, 0.0)),
    "ballad": dict(bpm=(62, 84), swing=(0.0, 0.1), drums="ballad", bass="roots",
                   other=["piano", "strings", "pad", "epiano"], kits=["The Black Pearl 1.0", "ColomboAcousticDrumkit", "gm"],
                   pump=(0.0, 0.0)),
    "funk": dict(bpm=(96, 116), swing=(0.08, 0.22), drums="funk", bass="octave",
                 other=["clav", "chop", "brass", "epiano"], kits=["ColomboAcousticDrumkit", "gm"], pump=(0.0, 0.0)),
    "synthpop": dict(bpm=(106, 124), swing=(0.0, 0.0), drums="synthpop", bass="arp",
                     other=["supersaw", "arp", "pad", "pluck"], kits=["HardElectro1", "synth", "gm"], pump=(0.2, 0.6)),
    "reggaeton": dict(bpm=(88, 100), swing=(0.0, 0.05), drums="dembow", bass="dembow",
                      other=["pluck", "pad", "guitar_clean", "bell"], kits=["synth", "HardElectro1"], pump=(0.0, 0.3)),
}

# chord progressions as scale degrees (0-based), written for this generator
CHORDS = [[5, 3, 0, 4], [0, 4, 5, 2, 3, 0, 3, 4], [0, 5, 3, 6], [1, 4, 0, 5], [0, 3, 4, 3],
          [5, 6, 0, 0], [0, 2, 5, 3], [3, 0, 4, 5], [0, 6, 3, 4], [5, 4, 3, 2]]
IONIAN, AEOLIAN, DORIAN, PHRYGIAN = [0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], [0, 2, 3, 5, 7, 9, 10], [0, 1, 3, 5, 7, 8, 10]

# sections: how full each part is (drums 0 none / 1 light / 2 full; others on or off)
SECTIONS = {
    "intro": dict(drums=1, bass=0, other=1, lead=0, double=0, harmony=0, choir=0, chops=1),
    "verse": dict(drums=1, bass=1, other=1, lead=1, double=0, harmony=0, choir=0, chops=0),
    "pre": dict(drums=1, bass=1, other=2, lead=1, double=1, harmony=0, choir=1, chops=0),
    "chorus": dict(drums=2, bass=1, other=3, lead=1, double=1, harmony=1, choir=1, chops=0),
    "break": dict(drums=0, bass=0, other=1, lead=0, double=0, harmony=0, choir=1, chops=1),
    "drop": dict(drums=2, bass=1, other=2, lead=0, double=0, harmony=0, choir=0, chops=1),
}
FORMS = [["intro", "verse", "pre", "chorus"], ["verse", "chorus", "break", "drop"], ["chorus", "verse", "pre"],
         ["break", "drop", "verse"], ["verse", "verse", "chorus", "chorus"], ["pre", "chorus", "break", "chorus"]]

# formant frequencies (Hz), bandwidths (Hz) and levels (dB) of five vowels for four voice types
FORMANTS = {
    "bass": {"a": ([600, 1040, 2250, 2450, 2750], [60, 70, 110, 120, 130], [0, -7, -9, -9, -20]),
             "e": ([400, 1620, 2400, 2800, 3100], [40, 80, 100, 120, 120], [0, -12, -9, -12, -18]),
             "i": ([250, 1750, 2600, 3050, 3340], [60, 90, 100, 120, 120], [0, -30, -16, -22, -28]),
             "o": ([400, 750, 2400, 2600, 2900], [40, 80, 100, 120, 120], [0, -11, -21, -20, -40]),
             "u": ([350, 600, 2400, 2675, 2950], [40, 80, 100, 120, 120], [0, -20, -32, -28, -36])},
    "tenor": {"a": ([650, 1080, 2650, 2900, 3250], [80, 90, 120, 130, 140], [0, -6, -7, -8, -22]),
              "e": ([400, 1700, 2600, 3200, 3580], [70, 80, 100, 120, 120], [0, -14, -12, -14, -20]),
              "i": ([290, 1870, 2800, 3250, 3540], [40, 90, 100, 120, 120], [0, -15, -18, -20, -30]),
              "o": ([400, 800, 2600, 2800, 3000], [40, 80, 100, 120, 120], [0, -10, -12, -12, -26]),
              "u": ([350, 600, 2700, 2900, 3300], [40, 60, 100, 120, 120], [0, -20, -17, -14, -26])},
    "alto": {"a": ([800, 1150, 2800, 3500, 4950], [80, 90, 120, 130, 140], [0, -4, -20, -36, -60]),
             "e": ([400, 1600, 2700, 3300, 4950], [60, 80, 120, 150, 200], [0, -24, -30, -35, -60]),
             "i": ([350, 1700, 2700, 3700, 4950], [50, 100, 120, 150, 200], [0, -20, -30, -36, -60]),
             "o": ([450, 800, 2830, 3500, 4950], [70, 80, 100, 130, 135], [0, -9, -16, -28, -55]),
             "u": ([325, 700, 2530, 3500, 4950], [50, 60, 170, 180, 200], [0, -12, -30, -40, -64])},
    "soprano": {"a": ([800, 1150, 2900, 3900, 4950], [80, 90, 120, 130, 140], [0, -6, -32, -20, -50]),
                "e": ([350, 2000, 2800, 3600, 4950], [60, 100, 120, 150, 200], [0, -20, -15, -40, -56]),
                "i": ([270, 2140, 2950, 3900, 4950], [60, 90, 100, 120, 120], [0, -12, -26, -26, -44]),
                "o": ([450, 800, 2830, 3800, 4950], [70, 80, 100, 130, 135], [0, -11, -22, -22, -50]),
                "u": ([325, 700, 2700, 3800, 4950], [50, 60, 170, 180, 200], [0, -16, -35, -40, -60])},
}
VOICE_RANGES = {"bass": (40, 60), "tenor": (48, 67), "alto": (53, 72), "soprano": (60, 79)}
CONSONANTS = ["", "", "l", "n", "m", "d", "t", "s", "sh", "h", "b", "k", "w", "y"]
LYRICS = ["oh", "yeah", "we go", "tonight", "higher", "say it", "nobody", "for you", "come alive", "in the dark",
          "let me", "hold on", "stay with me", "all I want", "so close", "never stop", "one more time", "find me",
          "run away", "in your eyes", "under the lights", "can you feel", "coming home", "we were young"]


# --------------------------------------------------------------------------------------------
# small signal helpers


def db(x):
    return 10 ** (x / 20)


def rms(x):
    return float(np.sqrt(np.mean(np.asarray(x, np.float64) ** 2) + 1e-20))


def active_rms(x, floor_db=-60):
    """RMS over the 4096-sample blocks that are not silent (parts often play in some sections only)."""
    x = np.atleast_2d(x)
    m = x.shape[1] // 4096
    if m == 0:
        return rms(x)
    blocks = np.sqrt(np.mean(x[:, :m * 4096].reshape(x.shape[0], m, 4096) ** 2, axis=(0, 2)))
    on = blocks > blocks.max() * db(floor_db)
    return float(np.sqrt(np.mean(blocks[on] ** 2))) if on.any() else 0.0


def pan(x, position):
    """Mono [n] to stereo [2, n] by a constant-power law (position -1 left .. 1 right)."""
    a = (position + 1) * np.pi / 4
    return np.stack([x * np.cos(a), x * np.sin(a)]).astype(np.float32)


def balance(x, position):
    """A stereo part moved towards one side (its image kept)."""
    a = (position + 1) * np.pi / 4
    return (x * (np.array([np.cos(a), np.sin(a)]) * np.sqrt(2))[:, None]).astype(np.float32)


def biquad(kind, f0, q=0.707, gain_db=0.0):
    """RBJ cookbook biquads as (b, a)."""
    w = 2 * np.pi * min(f0, 0.45 * SR) / SR
    alpha = np.sin(w) / (2 * q)
    A = db(gain_db / 2)
    c = np.cos(w)
    if kind == "lp":
        b, a = [(1 - c) / 2, 1 - c, (1 - c) / 2], [1 + alpha, -2 * c, 1 - alpha]
    elif kind == "hp":
        b, a = [(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + alpha, -2 * c, 1 - alpha]
    elif kind == "bp":
        b, a = [alpha, 0, -alpha], [1 + alpha, -2 * c, 1 - alpha]
    elif kind == "peak":
        b, a = [1 + alpha * A, -2 * c, 1 - alpha * A], [1 + alpha / A, -2 * c, 1 - alpha / A]
    elif kind in ("low", "high"):
        s = 1 if kind == "low" else -1
        sq = 2 * np.sqrt(A) * alpha
        b = [A * ((A + 1) - s * (A - 1) * c + sq), s * 2 * A * ((A - 1) - s * (A + 1) * c),
             A * ((A + 1) - s * (A - 1) * c - sq)]
        a = [(A + 1) + s * (A - 1) * c + sq, -s * 2 * ((A - 1) + s * (A + 1) * c), (A + 1) + s * (A - 1) * c - sq]
    else:
        raise ValueError(kind)
    return np.array(b) / a[0], np.array(a) / a[0]


def filt(x, kind, f0, q=0.707, gain_db=0.0):
    b, a = biquad(kind, f0, q, gain_db)
    return scipy.signal.lfilter(b, a, x, axis=-1).astype(np.float32)


def envelope_follower(level, attack_s, release_s):
    """One-pole follower of a level signal [n] with separate attack and release (block-wise:
    the level is smoothed over 64-sample blocks, which is all a mix bus needs)."""
    block = 64
    m = int(np.ceil(len(level) / block))
    lv = np.pad(level, (0, m * block - len(level))).reshape(m, block).max(axis=1)
    ka = np.exp(-block / (attack_s * SR))
    kr = np.exp(-block / (release_s * SR))
    out = np.empty(m)
    y = 0.0
    for i, v in enumerate(lv):
        k = ka if v > y else kr
        y = k * y + (1 - k) * v
        out[i] = y
    return np.interp(np.arange(len(level)), np.arange(m) * block + block / 2, out)


def compressor_gain(x, threshold_db, ratio, attack_s, release_s, knee_db=6.0):
    """Gain curve [n] of a feed-forward RMS compressor on a signal [2, n] or [n]."""
    power = np.mean(np.atleast_2d(x) ** 2, axis=0)
    level = np.sqrt(scipy.signal.lfilter([0.01], [1, -0.99], power) + 1e-12)
    env = envelope_follower(level, attack_s, release_s)
    over = 20 * np.log10(env + 1e-9) - threshold_db
    # soft knee
    reduction = np.where(over <= -knee_db / 2, 0.0,
                         np.where(over >= knee_db / 2, over * (1 - 1 / ratio),
                                  (1 - 1 / ratio) * (over + knee_db / 2) ** 2 / (2 * knee_db)))
    return db(-reduction).astype(np.float32)


def limiter_gain(x, ceiling, lookahead_s=0.004, release_s=0.12):
    """Gain curve [n] of a look-ahead peak limiter: the mix times it stays under the ceiling."""
    peak = np.max(np.abs(np.atleast_2d(x)), axis=0)
    need = np.minimum(1.0, ceiling / (peak + 1e-12))
    ahead = max(1, int(lookahead_s * SR))
    # the lowest gain needed within the look-ahead window, held ahead of the peak
    need = _min_ahead(need, ahead)
    kr = np.exp(-1.0 / (release_s * SR))
    # instant attack (already ahead), exponential release, block-wise for speed
    g = _release(need, kr)
    # smooth the attack corner over the look-ahead so the gain never steps
    k = np.hanning(ahead * 2 + 1)
    g = np.minimum(g, np.convolve(np.pad(g, ahead, mode="edge"), k / k.sum(), mode="valid"))
    return np.minimum(g, need).astype(np.float32)


def _min_ahead(v, width):
    """Minimum of v over [i, i + width) for every i."""
    pad = np.concatenate([v, np.ones(width)])
    return np.lib.stride_tricks.sliding_window_view(pad, width)[:len(v)].min(axis=1)


def _release(need, kr):
    block = 32
    m = int(np.ceil(len(need) / block))
    nb = np.pad(need, (0, m * block - len(need)), constant_values=1.0).reshape(m, block).min(axis=1)
    out = np.empty(m)
    y = 1.0
    krb = kr ** block
    for i, v in enumerate(nb):
        y = v if v < y else min(v, 1 - (1 - y) * krb)
        out[i] = y
    return np.repeat(out, block)[:len(need)]


# --------------------------------------------------------------------------------------------
# rooms and delays


def reverb_ir(rng, rt60, kind):
    """Stereo impulse response: early reflections (a room) or none (a plate or hall), then a
    velvet-noise tail whose decay is faster in the highs than in the lows."""
    n = int(min(4.0, rt60 * 1.2) * SR)
    t = np.arange(n) / SR
    ir = np.zeros((2, n), np.float32)
    density = 2000
    for c in range(2):
        pos = np.sort(rng.integers(0, n, int(density * n / SR)))
        sign = rng.choice([-1.0, 1.0], len(pos))
        ir[c, pos] = sign
    bands = []
    for lo, hi, factor in ((20, 500, 1.15), (500, 4000, 1.0), (4000, 20000, 0.55)):
        sos = scipy.signal.butter(2, [lo, min(hi, 0.45 * SR)], "bandpass", fs=SR, output="sos")
        bands.append(scipy.signal.sosfilt(sos, ir, axis=1) * np.exp(-6.9 * t / (rt60 * factor)))
    ir = np.sum(bands, axis=0)
    pre = int(rng.uniform(0.0, 0.035) * SR)
    ir = np.pad(ir, ((0, 0), (pre, 0)))[:, :n]
    if kind == "room":
        for _ in range(10):
            d = int(rng.uniform(0.003, 0.045) * SR)
            ir[int(rng.integers(2)), d] += rng.uniform(0.3, 0.9) * rng.choice([-1, 1])
    ir /= np.sqrt(np.sum(ir ** 2, axis=1, keepdims=True)) + 1e-9
    return ir.astype(np.float32)


def apply_ir(x, ir):
    """Stereo input [2, n] through a stereo IR (each input channel into both outputs, the left
    channel's IR into the left output and the right's into the right)."""
    mono = x.mean(axis=0)
    return np.stack([scipy.signal.fftconvolve(mono, ir[c])[:x.shape[1]] for c in range(2)]).astype(np.float32)


def tempo_delay(x, rng, bpm):
    """A tempo-synced delay, ping-pong or not, each repeat darker and thinner (an FIR of taps)."""
    beat = 60.0 / bpm
    step = beat * float(rng.choice([0.5, 0.75, 1.0, 0.375]))
    feedback = rng.uniform(0.25, 0.55)
    ping = rng.random() < 0.6
    taps = int(rng.integers(3, 8))
    n = int(step * SR * taps) + 1
    ir = np.zeros((2, n), np.float32)
    for k in range(1, taps + 1):
        i = min(n - 1, int(round(k * step * SR)))
        if ping:
            ir[k % 2, i] += feedback ** (k - 1)
        else:
            ir[:, i] += feedback ** (k - 1)
    ir = filt(filt(ir, "hp", rng.uniform(200, 600)), "lp", rng.uniform(2500, 7000))
    mono = x.mean(axis=0)
    return np.stack([scipy.signal.fftconvolve(mono, ir[c])[:x.shape[1]] for c in range(2)]).astype(np.float32)


# --------------------------------------------------------------------------------------------
# synthesisers of this generator


def _saw(phase, dphase):
    """Band-limited sawtooth (polyBLEP) from a running phase in cycles and its increment."""
    p = phase % 1.0
    y = 2 * p - 1
    dt = np.maximum(dphase, 1e-9)
    lo = p < dt
    t = p[lo] / dt[lo]
    y[lo] -= t + t - t * t - 1
    hi = p > 1 - dt
    t = (p[hi] - 1) / dt[hi]
    y[hi] -= t * t + t + t + 1
    return y


def synth_note(kind, rng, f0, n_on, n_total, vel):
    """One note of this generator's synthesisers, mono [n_total]."""
    t = np.arange(n_total) / SR
    v = (vel / 127.0) ** 1.3
    if kind == "808":
        drop = 2 ** (rng.uniform(0.3, 1.5) * np.exp(-t / 0.012))
        ph = np.cumsum(f0 * drop / SR)
        x = np.sin(2 * np.pi * ph)
        x = np.tanh(rng.uniform(1.0, 4.0) * x)
        env = np.exp(-t / rng.uniform(0.4, 1.5))
        env[n_on:] *= np.exp(-np.arange(n_total - n_on) / (0.03 * SR))
        return (v * x * env).astype(np.float32)
    if kind in ("supersaw", "pad"):
        voices = 7 if kind == "supersaw" else 5
        spread = rng.uniform(8, 25)
        x = np.zeros(n_total)
        for k in range(voices):
            cents = (k - voices // 2) / (voices // 2) * spread
            f = f0 * 2 ** (cents / 1200)
            dph = np.full(n_total, f / SR)
            x += _saw(rng.random() + np.cumsum(dph), dph)
        x /= voices
        a = 0.01 if kind == "supersaw" else rng.uniform(0.2, 0.8)
        env = np.minimum(1.0, t / a)
        env[n_on:] *= np.exp(-np.arange(n_total - n_on) / (rng.uniform(0.1, 0.5) * SR))
        x = filt(x, "lp", rng.uniform(2000, 9000) if kind == "supersaw" else rng.uniform(800, 3000))
        return (v * x * env).astype(np.float32)
    if kind in ("pluck", "arp", "bell"):
        harmonics = int(min(40, 0.45 * SR / f0))
        h = np.arange(1, harmonics + 1)[:, None]
        decay = rng.uniform(0.15, 0.6) / (1 + 0.25 * (h - 1)) if kind != "bell" else rng.uniform(0.6, 2.0) / h ** 0.5
        inharm = 1.0 if kind != "bell" else (1 + 0.002 * h ** 2)
        amp = (1.0 / h ** rng.uniform(0.8, 1.6)) * np.exp(-t[None, :] / decay)
        x = np.sum(amp * np.sin(2 * np.pi * f0 * h * inharm * t[None, :] + rng.uniform(0, 6.28, (harmonics, 1))), axis=0)
        x[n_on:] *= np.exp(-np.arange(n_total - n_on) / (0.05 * SR))
        return (v * x * 0.3).astype(np.float32)
    if kind == "reese":
        dph1 = np.full(n_total, f0 / SR)
        dph2 = np.full(n_total, f0 * 2 ** (rng.uniform(10, 30) / 1200) / SR)
        x = 0.5 * (_saw(np.cumsum(dph1), dph1) + _saw(rng.random() + np.cumsum(dph2), dph2))
        x = filt(x, "lp", rng.uniform(300, 1200), q=1.2) + 0.5 * np.sin(2 * np.pi * np.cumsum(dph1))
        env = np.minimum(1.0, t / 0.005)
        env[n_on:] *= np.exp(-np.arange(n_total - n_on) / (0.04 * SR))
        return (v * x * env).astype(np.float32)
    raise ValueError(kind)


def synth_part(kind, rng, notes, bpm, n):
    """notes: (tick, duration ticks, pitch, velocity) -> mono [n]."""
    out = np.zeros(n + SR * 2, np.float32)
    spt = 60.0 / bpm / TPB * SR
    tail = {"808": 0.2, "pad": 1.0, "supersaw": 0.3, "pluck": 0.6, "arp": 0.4, "bell": 1.5, "reese": 0.1}[kind]
    for tick, dur, pitch, vel in notes:
        start = max(0, int(tick * spt))
        if start >= n or start < 0:
            continue
        n_on = max(64, int(dur * spt))
        n_total = n_on + int(tail * SR)
        y = synth_note(kind, rng, 440.0 * 2 ** ((pitch - 69) / 12), n_on, n_total, vel)
        seg = y[:len(out) - start]
        out[start:start + len(seg)] += seg
    return out[:n]


def amp_sim(x, rng):
    """A high-gain guitar amplifier and its cabinet, on a clean part [2, n] or [n]."""
    y = filt(x, "hp", rng.uniform(70, 120))
    y = filt(y, "peak", rng.uniform(600, 1200), 0.8, rng.uniform(3, 9))
    gain = db(rng.uniform(18, 38)) / (rms(y) * 4 + 1e-6)
    bias = rng.uniform(0.0, 0.3)
    y = np.tanh(gain * y + bias) - np.tanh(bias)
    y = filt(y, "peak", rng.uniform(300, 600), 1.0, -rng.uniform(2, 6))
    y = filt(filt(y, "lp", rng.uniform(3800, 5800), 0.9), "lp", rng.uniform(4500, 7000), 0.7)
    y = filt(y, "peak", rng.uniform(90, 140), 1.2, rng.uniform(1, 5))
    return y.astype(np.float32)


class Drums808:
    """Drum sounds of this generator: a long sine kick, a noise clap, metallic hats, a rim."""

    def __init__(self, rng):
        self.rng = rng
        self.cache = {}
        self.kick_f = rng.uniform(42, 60)
        self.kick_decay = rng.uniform(0.25, 0.9)

    def sound(self, role):
        if role in self.cache:
            return self.cache[role]
        rng = self.rng
        n = int(1.2 * SR)
        t = np.arange(n) / SR
        if role == "kick":
            f = self.kick_f * (1 + rng.uniform(2, 5) * np.exp(-t / 0.02))
            x = np.sin(2 * np.pi * np.cumsum(f) / SR) * np.exp(-t / self.kick_decay)
            x = np.tanh(rng.uniform(1, 3) * x)
        elif role in ("snare", "clap"):
            noise = rng.standard_normal(n)
            env = np.zeros(n)
            for k in range(3):
                env += np.exp(-np.maximum(0, t - k * 0.011) / 0.006) * (t >= k * 0.011)
            env += np.exp(-t / rng.uniform(0.08, 0.25)) * 0.7
            x = filt(noise, "bp", rng.uniform(900, 1800), 0.8) * env
            if role == "snare":
                x += 0.5 * np.sin(2 * np.pi * rng.uniform(170, 240) * t) * np.exp(-t / 0.05)
        elif role in ("hh_closed", "hh_open"):
            freqs = rng.uniform(300, 600) * np.array([1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523])
            x = np.sum([np.sign(np.sin(2 * np.pi * f * t)) for f in freqs], axis=0)
            x = filt(filt(x, "hp", 7000), "peak", 10000, 1.0, 4)
            x *= np.exp(-t / (0.04 if role == "hh_closed" else rng.uniform(0.2, 0.4)))
        else:  # rim, perc
            x = filt(rng.standard_normal(n), "bp", rng.uniform(1500, 3500), 4) * np.exp(-t / 0.02)
        x = (x / (np.max(np.abs(x)) + 1e-9)).astype(np.float32)
        self.cache[role] = x
        return x

    def render(self, events, n):
        out = np.zeros(n + 2 * SR, np.float32)
        for start, role, vel in events:
            if 0 <= start < n:
                x = self.sound(role) * (vel / 127.0) ** 1.2
                out[start:start + len(x)] += x
        return np.stack([out[:n], out[:n]])


# --------------------------------------------------------------------------------------------
# the formant singer


def formant_singer(rng, voice, notes, bpm, n, vibrato, breath):
    """Sung notes (tick, duration, pitch, velocity, syllable) -> mono [n]: harmonics of a
    glottal source whose levels follow the vowel's five formants, with a consonant at each
    note's start, vibrato after a delay, a scoop into each note and a little jitter."""
    out = np.zeros(n + SR, np.float32)
    spt = 60.0 / bpm / TPB * SR
    table = FORMANTS[voice]
    tilt = rng.uniform(9, 14)  # source roll-off, dB per octave
    prev_pitch = None
    for tick, dur, pitch, vel, syl in notes:
        start = max(0, int(tick * spt))
        if start >= n:
            break
        length = max(int(0.08 * SR), int(dur * spt))
        t = np.arange(length) / SR
        f_target = 440.0 * 2 ** ((pitch - 69) / 12)
        scoop = rng.uniform(-1.5, -0.3) if prev_pitch is None or rng.random() < 0.5 else \
            np.clip((prev_pitch - pitch) * rng.uniform(0.5, 1.0), -3, 3)
        semis = scoop * np.exp(-t / rng.uniform(0.03, 0.08))
        vib_on = np.clip((t - vibrato[2]) / 0.2, 0, 1)
        semis += vibrato[0] * vib_on * np.sin(2 * np.pi * vibrato[1] * t + rng.uniform(0, 6.28))
        jitter = scipy.signal.lfilter([0.02], [1, -0.98], rng.standard_normal(length)) * 0.15
        f0 = f_target * 2 ** ((semis + jitter) / 12)
        harmonics = int(0.45 * SR / (f_target * 1.12))
        consonant, vowel = syl
        fr, bw, lv = (np.array(v, np.float64) for v in table[vowel])
        # the next vowel's formants reached over the note, a diphthong now and then
        if rng.random() < 0.3:
            fr2 = np.array(table[str(rng.choice(list(table)))][0], np.float64)
        else:
            fr2 = fr
        frames = max(2, length // 256)
        tf = np.linspace(0, 1, frames)
        out_note = np.zeros(length)
        phase = 2 * np.pi * np.cumsum(f0) / SR
        amp_frames = []
        for i, w in enumerate(tf):
            f_now = fr * (1 - w) + fr2 * w
            hf = f_target * np.arange(1, harmonics + 1)
            gain = np.zeros(harmonics)
            for k in range(5):
                gain += db(lv[k]) / (1 + ((hf - f_now[k]) / (bw[k] / 2)) ** 2)
            gain *= db(-tilt * np.log2(np.arange(1, harmonics + 1)))
            amp_frames.append(gain)
        amp_frames = np.array(amp_frames)  # [frames, harmonics]
        pos = np.linspace(0, frames - 1, length)
        for h in range(harmonics):
            a = np.interp(pos, np.arange(frames), amp_frames[:, h])
            out_note += a * np.sin((h + 1) * phase)
        # breath: noise shaped by the same formants (a bank of band-passes)
        if breath > 0:
            noise = rng.standard_normal(length)
            shaped = sum(filt(noise, "bp", fr[k], fr[k] / bw[k]) * db(lv[k]) for k in range(3))
            out_note += breath * shaped * rms(out_note) / (rms(shaped) + 1e-9)
        env = np.minimum(1.0, t / 0.03) * np.minimum(1.0, (length - np.arange(length)) / (0.04 * SR))
        shimmer = 1 + 0.05 * scipy.signal.lfilter([0.05], [1, -0.95], rng.standard_normal(length))
        out_note *= env * shimmer * (vel / 127.0)
        out_note = _consonant(rng, consonant, out_note)
        out_note /= np.max(np.abs(out_note)) + 1e-9
        seg = out_note[:len(out) - start]
        out[start:start + len(seg)] += seg.astype(np.float32) * (vel / 127.0)
        prev_pitch = pitch
    return out[:n]


def _consonant(rng, c, x):
    """A consonant at the start of a sung note (the vowel is x)."""
    if not c:
        return x
    n = len(x)
    y = x.copy()
    if c in ("s", "sh", "h"):
        k = min(n, int((0.09 if c != "h" else 0.05) * SR))
        noise = rng.standard_normal(k)
        band = {"s": ("hp", 5000), "sh": ("bp", 2800), "h": ("bp", 1500)}[c]
        burst = filt(noise, band[0], band[1], 0.8) * np.hanning(2 * k)[:k] ** 0.5
        y[:k] *= np.linspace(0, 1, k)
        y[:k] += burst * rms(x) * (2.0 if c != "h" else 0.7)
    elif c in ("t", "d", "k", "b"):
        gap = int(0.02 * SR)
        k = min(n - gap, int(0.015 * SR))
        y[:gap] = 0
        if k > 0:
            f = {"t": 4500, "d": 3000, "k": 2000, "b": 600}[c]
            burst = filt(rng.standard_normal(k), "bp", f, 1.0) * np.exp(-np.arange(k) / (0.004 * SR))
            burst[:44] *= np.linspace(0, 1, min(44, k))
            y[gap:gap + k] += burst * rms(x) * 0.6
    elif c in ("m", "n", "l", "w", "y"):
        k = min(n, int(0.06 * SR))
        murmur = filt(y[:k], "lp", 400 if c in ("m", "n") else 900)
        w = np.linspace(0, 1, k) ** 2
        y[:k] = murmur * (1 - w) + y[:k] * w
    return y


# --------------------------------------------------------------------------------------------
# the held-out speech voices made to sing through a phase vocoder


def speak(rng, text, workdir):
    """A phrase from one of the held-out speech voices, mono at SR."""
    path = os.path.join(workdir, "speech.wav")
    engine = str(rng.choice(["espeak", "espeak", "flite", "festival"]))
    if engine == "espeak":
        female = rng.random() < 0.5
        variant = str(rng.choice(POOL["espeak_variants_f"] if female else POOL["espeak_variants_m"]))
        voice = str(rng.choice(POOL["espeak_langs"])) + "+" + variant
        cmd = ["espeak-ng", "-v", voice, "-p", str(int(rng.integers(30, 70))), "-s", "110", "-w", path, text]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elif engine == "flite":
        voice = POOL["flite_voices"][0]
        subprocess.run(["flite", "-voice", voice, "--setf", "duration_stretch=1.3", "-t", text, "-o", path],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        voice = POOL["festival_voices"][0]
        subprocess.run(["text2wave", "-eval", "(voice_%s)" % voice, "-o", path], input=text.encode(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sr, data = scipy.io.wavfile.read(path)
    x = data.astype(np.float32)
    if x.ndim > 1:
        x = x.mean(axis=1)
    x /= np.max(np.abs(x)) + 1e-9
    g = np.gcd(SR, sr)
    x = scipy.signal.resample_poly(x, SR // g, sr // g).astype(np.float32)
    keep = np.nonzero(np.abs(x) > 0.02)[0]
    return (x[keep[0]:keep[-1] + 1] if len(keep) else x), "%s:%s" % (engine, voice)


def yin_f0(x, fmin=70, fmax=500):
    """Median pitch (Hz) of the voiced frames by the YIN difference function, or None."""
    w = 1024
    lo, hi = int(SR / fmax), int(SR / fmin)
    f0s = []
    for i in range(0, len(x) - w - hi, 512):
        frame = x[i:i + w + hi]
        if rms(frame) < 0.05:
            continue
        d = np.array([np.sum((frame[:w] - frame[tau:tau + w]) ** 2) for tau in range(lo, hi)])
        cm = d / (np.cumsum(d) / np.arange(1, len(d) + 1) + 1e-12)
        k = int(np.argmin(cm))
        if cm[k] < 0.3:
            f0s.append(SR / (lo + k))
    return float(np.median(f0s)) if len(f0s) >= 2 else None


def vocoder_sing(x, f0, targets, lengths, rng):
    """A spoken syllable run along sung notes: each note stretched in time by a phase vocoder,
    shifted in pitch by resampling, then its spectral envelope (a cepstral smoothing) set back
    to the speaker's. targets: Hz per note; lengths: samples per note. Returns mono."""
    out = []
    for f_t, length in zip(targets, lengths):
        ratio = float(np.clip(f_t / f0, 0.4, 2.5))
        stretched = _pv_stretch(x, int(length * ratio) + 2048)
        pos = np.arange(length) * ratio
        y = np.interp(pos, np.arange(len(stretched)), stretched).astype(np.float32)
        y = _keep_envelope(y, ratio)
        fade = min(length // 4, int(0.02 * SR))
        if fade > 0:
            y[:fade] *= np.linspace(0, 1, fade)
            y[-fade:] *= np.linspace(1, 0, fade)
        out.append(y)
    return np.concatenate(out) if out else np.zeros(0, np.float32)


def _pv_stretch(x, length, nfft=2048, hop_out=512):
    """Phase-vocoder time stretch of x to about `length` samples."""
    hop_in = max(32, int(hop_out * len(x) / max(length, 1)))
    win = np.hanning(nfft)
    xp = np.pad(x, (nfft, nfft))
    starts = np.arange(0, len(xp) - nfft, hop_in)
    frames = np.array([np.fft.rfft(xp[s:s + nfft] * win) for s in starts])
    omega = 2 * np.pi * np.arange(nfft // 2 + 1) * hop_in / nfft
    phase = np.angle(frames[0])
    out = np.zeros(len(starts) * hop_out + nfft)
    for i in range(len(frames)):
        if i > 0:
            dphi = np.angle(frames[i]) - np.angle(frames[i - 1]) - omega
            dphi -= 2 * np.pi * np.round(dphi / (2 * np.pi))
            phase += (omega + dphi) * hop_out / hop_in
        y = np.fft.irfft(np.abs(frames[i]) * np.exp(1j * phase)) * win
        out[i * hop_out:i * hop_out + nfft] += y
    out = out[nfft:nfft + length] / (np.sum(win ** 2) / hop_out)
    if len(out) < length:
        out = np.pad(out, (0, length - len(out)))
    return out.astype(np.float32)


def _keep_envelope(y, ratio, nfft=2048, lifter=40):
    """Undo the formant shift that resampling by `ratio` made: per frame, the cepstrally smoothed
    envelope read at f * ratio over the envelope at f."""
    if abs(ratio - 1) < 0.02 or len(y) < nfft:
        return y
    f, t, Z = scipy.signal.stft(y, nperseg=nfft, noverlap=nfft * 3 // 4)
    mag = np.abs(Z) + 1e-9
    cep = np.fft.irfft(np.log(mag), axis=0)
    cep[lifter:-lifter] = 0
    env = np.exp(np.fft.rfft(cep, axis=0).real)
    bins = np.arange(env.shape[0])
    warped = np.array([np.interp(bins * ratio, bins, env[:, k]) for k in range(env.shape[1])]).T
    gain = np.clip(warped / env, 0.05, 20)
    _, out = scipy.signal.istft(Z * gain, nperseg=nfft, noverlap=nfft * 3 // 4)
    out = out[:len(y)]
    return np.pad(out, (0, len(y) - len(out))).astype(np.float32)


def speech_singer(rng, notes, bpm, n, workdir):
    """Lines of lyrics spoken by a held-out voice, each syllable-sized piece sung on a note."""
    out = np.zeros(n + SR, np.float32)
    spt = 60.0 / bpm / TPB * SR
    label = None
    cache = {}
    for tick, dur, pitch, vel, _ in notes:
        start = max(0, int(tick * spt))
        if start >= n:
            break
        word = str(rng.choice(LYRICS))
        if word not in cache:
            x, label = speak(rng, word, workdir)
            cache[word] = (x, yin_f0(x) or 150.0)
        x, f0 = cache[word]
        length = max(int(0.1 * SR), int(dur * spt))
        y = vocoder_sing(x, f0, [440.0 * 2 ** ((pitch - 69) / 12)], [length], rng)
        y *= (vel / 127.0) / (np.max(np.abs(y)) + 1e-9)
        seg = y[:len(out) - start]
        out[start:start + len(seg)] += seg
    return out[:n], label


# --------------------------------------------------------------------------------------------
# composition


class Plan:
    """Key, tempo, chords and the sections of one song."""

    def __init__(self, rng, seconds):
        self.rng = rng
        self.style = str(rng.choice(list(STYLES)))
        st = STYLES[self.style]
        self.bpm = float(rng.uniform(*st["bpm"]))
        self.swing = float(rng.uniform(*st["swing"]))
        self.root = int(rng.integers(0, 12))
        minor = self.style in ("trap", "reggaeton") or rng.random() < 0.45
        self.scale = (AEOLIAN if rng.random() < 0.7 else (DORIAN if rng.random() < 0.6 else PHRYGIAN)) if minor else IONIAN
        self.progression = list(CHORDS[int(rng.integers(len(CHORDS)))])
        self.chord_beats = int(rng.choice([2, 4, 4, 8]))
        self.bar = 4 * TPB
        bar_s = 4 * 60.0 / self.bpm
        self.bars = int(np.ceil((seconds + 4.0) / bar_s)) + 1
        form = list(FORMS[int(rng.integers(len(FORMS)))])
        # sections of 2, 4 or 8 bars, the first starting before the clip so the clip opens inside it
        self.sections = []
        bar = 0
        while bar < self.bars:
            name = form[len(self.sections) % len(form)]
            length = int(rng.choice([2, 4, 4, 8])) if name not in ("intro", "break") else int(rng.choice([2, 4]))
            self.sections.append((bar, length, name))
            bar += length
        self.voice = str(rng.choice(list(VOICE_RANGES)))

    def section_at(self, tick):
        bar = tick // self.bar
        for start, length, name in self.sections:
            if start <= bar < start + length:
                return SECTIONS[name]
        return SECTIONS[self.sections[-1][2]]

    def chord_at(self, tick):
        i = int(tick // (self.chord_beats * TPB))
        return self.progression[i % len(self.progression)]

    def pitch(self, degree, base):
        o, i = divmod(degree, 7)
        return base + self.root + 12 * o + self.scale[i]

    def triad(self, degree, base, seventh=False):
        ps = [self.pitch(degree + k, base) for k in ((0, 2, 4, 6) if seventh else (0, 2, 4))]
        return ps

    def step(self, bar, s):
        """Tick of 16th step s of a bar, swung."""
        t = bar * self.bar + s * TPB // 4
        return t + (int(self.swing * TPB / 4) if s % 2 else 0)


DRUM_PATTERNS = {
    # role: 16-step pattern per bar ('x' hit, 'g' ghost); light sections drop roles marked below
    "house": {"kick": "x...x...x...x...", "clap": "....x.......x...", "hh_closed": "..x...x...x...x.",
              "hh_open": "..x...x...x...x.", "perc": "x.xxx.xxx.xxx.xx"},
    "trap": {"kick": "x......x..x.....", "clap": "........x.......", "hh_closed": "x.x.x.x.x.x.x.x.",
             "hh_open": "..............x.", "perc": "...x.........x.."},
    "rock": {"kick": "x.......x.x.....", "snare": "....x.......x...", "hh_closed": "x.x.x.x.x.x.x.x.",
             "crash": "x...............", "tom_low": "..............xx"},
    "ballad": {"kick": "x.........x.....", "snare": "........x.......", "hh_closed": "x...x...x...x...",
               "rim": "....x.......x..."},
    "funk": {"kick": "x..x..x...x..x..", "snare": "....x..g.g..x..g", "hh_closed": "xxxxxxxxxxxxxxxx",
             "hh_open": ".......x.......x"},
    "synthpop": {"kick": "x.....x.x.......", "snare": "....x.......x...", "clap": "....x.......x...",
                 "hh_closed": "xxxxxxxxxxxxxxxx"},
    "dembow": {"kick": "x...x...x...x...", "snare": "...x..x....x..x.", "hh_closed": "x.x.x.x.x.x.x.x.",
               "perc": "..x...x...x...x."},
}
LIGHT_DROP = ("hh_open", "perc", "crash", "clap", "tom_low")
GM_NOTE = {"kick": 36, "snare": 38, "clap": 39, "rim": 37, "hh_closed": 42, "hh_open": 46, "crash": 49,
           "tom_low": 45, "perc": 54, "ride": 51}


def drum_events(plan, rng):
    """(tick, role, velocity) of the drum part, section by section, with fills and rolls."""
    pat = DRUM_PATTERNS[STYLES[plan.style]["drums"]]
    events = []
    for bar in range(plan.bars):
        sec = plan.section_at(bar * plan.bar)
        if sec["drums"] == 0:
            continue
        for role, p in pat.items():
            if sec["drums"] == 1 and role in LIGHT_DROP:
                continue
            for s, c in enumerate(p):
                if c == "." or (role == "crash" and bar % 4):
                    continue
                vel = rng.uniform(35, 55) if c == "g" else rng.uniform(85, 120)
                if role.startswith("hh"):
                    vel *= 0.75 + 0.25 * (s % 4 == 0)
                events.append((plan.step(bar, s) + int(rng.normal(0, 6)), role, vel))
        # trap hat rolls and a fill at the end of some bars
        if plan.style == "trap" and rng.random() < 0.5:
            s0 = int(rng.integers(8, 14))
            for k in range(int(rng.choice([3, 4, 6]))):
                events.append((plan.step(bar, s0) + k * TPB // 8, "hh_closed", rng.uniform(60, 95)))
        if bar % 4 == 3 and rng.random() < 0.5 and plan.style in ("rock", "funk", "ballad", "synthpop"):
            for s in range(12, 16):
                events.append((plan.step(bar, s), "snare" if s % 2 else "tom_low", rng.uniform(70, 110)))
    return events


def bass_notes(plan, rng):
    """(tick, dur, pitch, vel) of the bass part in the style's manner."""
    style = STYLES[plan.style]["bass"]
    notes = []
    base = 24 + (12 if style in ("offbeat", "arp") else 0)
    for bar in range(plan.bars):
        if not plan.section_at(bar * plan.bar)["bass"]:
            continue
        for beat in range(4):
            tick = bar * plan.bar + beat * TPB
            root = plan.pitch(plan.chord_at(tick), base)
            while root > base + 16:
                root -= 12
            if style == "offbeat":
                notes.append((tick + TPB // 2, TPB // 3, root + 12 * (rng.random() < 0.2), rng.uniform(90, 115)))
            elif style == "808":
                if beat in (0, 2) or rng.random() < 0.25:
                    notes.append((tick + int(rng.choice([0, 0, TPB // 2])), int(TPB * rng.uniform(0.9, 2)), root, 110))
            elif style == "eighths":
                for k in range(2):
                    notes.append((tick + k * TPB // 2, TPB // 2 - 20, root + (7 if rng.random() < 0.1 else 0), rng.uniform(95, 120)))
            elif style == "roots":
                if beat in (0, 2):
                    notes.append((tick, 2 * TPB - 30, root if beat == 0 else root + 7 * (rng.random() < 0.5), rng.uniform(75, 100)))
            elif style == "octave":
                for k, hit in enumerate("x.xx" if beat % 2 else "x..x"):
                    if hit == "x":
                        notes.append((tick + k * TPB // 4, TPB // 5, root + 12 * (k % 2), rng.uniform(70, 120)))
            elif style == "arp":
                for k in range(4):
                    notes.append((tick + k * TPB // 4, TPB // 5, root + [0, 12, 7, 12][k], rng.uniform(85, 110)))
            elif style == "dembow":
                for off in (0, 3 * TPB // 4):
                    notes.append((tick + off, TPB // 3, root, rng.uniform(95, 115)))
    return notes


def chord_notes(plan, rng, kind):
    """(tick, dur, pitch, vel) of one 'other' part in its manner; sections decide who plays."""
    notes = []
    seventh = rng.random() < 0.3
    layer = int(rng.integers(1, 4))  # plays from this fullness on: 1 always, 3 only in a chorus
    for bar in range(plan.bars):
        if plan.section_at(bar * plan.bar)["other"] < layer:
            continue
        for half in range(2):
            tick = bar * plan.bar + half * 2 * TPB
            chord = plan.triad(plan.chord_at(tick), 48, seventh)
            if kind in ("pad", "strings", "organ", "supersaw"):
                if half == 0 or plan.chord_beats <= 2:
                    length = 4 * TPB if plan.chord_beats >= 4 else 2 * TPB
                    notes += [(tick, length - 20, p, rng.uniform(60, 90)) for p in chord]
            elif kind in ("stab", "brass"):
                for off in (TPB // 2, 3 * TPB // 2):
                    notes += [(tick + off, TPB // 4, p + 12, rng.uniform(80, 110)) for p in chord]
            elif kind in ("pluck", "arp", "bell"):
                seq = chord + [chord[0] + 12]
                for k in range(8):
                    if kind == "bell" and k % 2:
                        continue
                    notes.append((tick + k * TPB // 4, TPB // 4, seq[(k * 3 + bar) % len(seq)] + 12, rng.uniform(70, 105)))
            elif kind in ("guitar", "guitar_clean"):
                power = [chord[0] - 12, chord[0] - 5, chord[0]]
                for k in range(4):
                    notes += [(tick + k * TPB // 2, TPB // 2 - 40, p, rng.uniform(90, 120)) for p in (power if kind == "guitar" else chord)]
            elif kind in ("clav", "chop"):
                for k in range(8):
                    if rng.random() < 0.55:
                        notes += [(tick + k * TPB // 4, TPB // 8, p + 12 * (kind == "chop"), rng.uniform(70, 115)) for p in chord]
            else:  # piano, epiano: broken chords
                for k, p in enumerate(chord + [chord[0] + 12]):
                    notes.append((tick + k * TPB // 2, 2 * TPB - k * TPB // 2, p, rng.uniform(60, 95)))
    return notes


def melody(plan, rng, centre):
    """(tick, dur, pitch, vel, (consonant, vowel)) of the lead: two-bar motifs repeated with
    variations, on chord tones at strong steps, a rest between phrases."""
    notes = []
    motif = []
    s = 0
    while s < 28:
        dur = int(rng.choice([2, 2, 3, 4, 4, 6, 8]))
        if rng.random() < 0.8:
            motif.append((s, dur, int(rng.integers(-3, 4))))
        s += dur
    for bar in range(0, plan.bars, 2):
        tick0 = bar * plan.bar
        sec = plan.section_at(tick0)
        if not sec["lead"]:
            continue
        lift = 2 if sec["other"] >= 3 else 0
        vary = rng.random() < 0.35
        for s, dur, step in motif:
            tick = plan.step(bar, 0) + s * TPB // 4
            deg = plan.chord_at(tick) + (step if not vary else step + int(rng.integers(-1, 2))) + lift
            if s % 4 == 0:  # strong steps land on a chord tone
                deg = plan.chord_at(tick) + 2 * int(rng.integers(0, 3)) + lift
            p = plan.pitch(deg, 12 * (centre // 12))
            while p > centre + 8:
                p -= 12
            while p < centre - 8:
                p += 12
            syl = (str(rng.choice(CONSONANTS)), str(rng.choice(["a", "a", "e", "i", "o", "o", "u"])))
            notes.append((tick + int(rng.normal(0, 10)), int(dur * TPB / 4 * rng.uniform(0.75, 0.98)), p,
                          rng.uniform(85, 120), syl))
    return notes


# --------------------------------------------------------------------------------------------
# rendering and production


def gm_part(notes, program, plan, channel=0):
    mid = MidiFile(plan.bpm)
    mid.program(channel, program)
    for cc, v in ((7, 110), (10, 64), (91, 0), (93, 0)):
        mid.control(channel, cc, v)
    for tick, dur, pitch, vel in notes:
        mid.note(channel, max(0, tick), dur, pitch, vel)
    return fluid.render(mid.events, plan.bpm, TPB, SOUNDFONT, DRY)


def fit(x, n):
    x = np.atleast_2d(x)
    if x.shape[0] == 1:
        x = np.concatenate([x, x])
    x = x[:, :n]
    return np.pad(x, ((0, 0), (0, n - x.shape[1]))).astype(np.float32)


OTHER_PROGRAMS = {"stab": [0, 1, 4, 16], "pad": [88, 89, 90, 91, 94, 95], "strings": [48, 49, 50],
                  "organ": [16, 17, 18], "piano": [0, 1, 2], "epiano": [4, 5], "clav": [7], "chop": [27, 28],
                  "brass": [61, 62, 56], "bell": [8, 9, 10, 11, 14], "guitar": [29, 30, 27], "guitar_clean": [24, 25, 27]}
SYNTH_KINDS = ("supersaw", "pluck", "arp", "pad", "bell")


def render_other(plan, rng, kind, n):
    notes = chord_notes(plan, rng, kind)
    if not notes:
        return np.zeros((2, n), np.float32), kind
    if kind in SYNTH_KINDS and (kind in ("supersaw", "pluck", "arp") or rng.random() < 0.5):
        x = fit(synth_part(kind, rng, notes, plan.bpm, n), n)
        label = "synth-" + kind
    else:
        prog = int(rng.choice(OTHER_PROGRAMS[kind]))
        x = fit(gm_part(notes, prog, plan), n)
        label = "gm%d-%s" % (prog, kind)
    if kind == "guitar":
        # distorted and double-tracked: two takes, hard left and right
        second = fit(gm_part([(t + int(rng.normal(0, 12)), d, p, v) for t, d, p, v in notes],
                             int(rng.choice(OTHER_PROGRAMS[kind])), plan), n)
        a, b = amp_sim(x.mean(axis=0), rng), amp_sim(second.mean(axis=0), rng)
        x = np.stack([a, b * rng.uniform(0.8, 1.0)])
        label += "-amp-double"
    elif kind != "pad":
        x = balance(x, rng.uniform(-0.7, 0.7))
    if kind in ("arp", "pluck", "bell") and rng.random() < 0.6:
        x = x + tempo_delay(x, rng, plan.bpm) * rng.uniform(0.2, 0.5)
    return x, label


def render_drums(plan, rng, n, workdir):
    events = drum_events(plan, rng)
    spt = 60.0 / plan.bpm / TPB * SR
    choice = str(rng.choice(STYLES[plan.style]["kits"]))
    if choice == "synth":
        x = Drums808(rng).render([(int(t * spt), r, v) for t, r, v in events], n)
    elif choice == "gm":
        mid = MidiFile(plan.bpm)
        for cc, v in ((7, 115), (91, 0), (93, 0)):
            mid.control(9, cc, v)
        mid.program(9, int(rng.choice([0, 8, 16, 24, 25, 40])))
        for t, r, v in events:
            mid.note(9, max(0, t), TPB // 4, GM_NOTE[r], v)
        x = fluid.render(mid.events, plan.bpm, TPB, SOUNDFONT, DRY)
    else:
        kit = drumkit.load(os.path.join(sources.KITS, choice))
        x = kit.render([(int(t * spt), GM_NOTE[r], int(v)) for t, r, v in events], n, rng)
    x = fit(x, n)
    # parallel compression and a little room on the kit bus
    g = compressor_gain(x, 20 * np.log10(rms(x) + 1e-9) + rng.uniform(-2, 6), rng.uniform(3, 8), 0.003, 0.08)
    x = x * (1 - 0.4) + 0.4 * x * g * db(6)
    return x.astype(np.float32), choice, events


def render_bass(plan, rng, n):
    notes = bass_notes(plan, rng)
    style = STYLES[plan.style]["bass"]
    if style == "808":
        x = synth_part("808", rng, notes, plan.bpm, n)
        label = "synth-808"
    elif rng.random() < 0.35:
        x = synth_part("reese", rng, notes, plan.bpm, n)
        label = "synth-reese"
    else:
        prog = int(rng.choice([32, 33, 34, 35, 36, 37, 38, 39]))
        x = gm_part(notes, prog, plan).mean(axis=0)
        label = "gm%d" % prog
    x = fit(x, n)
    x = filt(x, "hp", 30)
    x = x * compressor_gain(x, 20 * np.log10(rms(x) + 1e-9), rng.uniform(2, 5), 0.01, 0.15)
    if rng.random() < 0.4:  # saturated for presence on small speakers
        drive = rng.uniform(1.5, 4)
        x = np.tanh(drive * x / (np.max(np.abs(x)) + 1e-9)) * np.max(np.abs(x)) / np.tanh(drive)
    return x.astype(np.float32), label


def vocal_take(plan, rng, notes, n, workdir, method, voice):
    if method == "formant":
        vib = (rng.uniform(0.15, 0.6), rng.uniform(4.8, 6.5), rng.uniform(0.12, 0.35))
        return formant_singer(rng, voice, notes, plan.bpm, n, vib, rng.uniform(0.0, 0.25)), "formant-" + voice
    x, label = speech_singer(rng, notes, plan.bpm, n, workdir)
    return x, "vocoder-" + str(label)


def vocal_chain(x, rng):
    """Mono take -> processed mono: high-pass, presence and air, fast compression, de-essing of a
    sort (a dynamic cut above 5 kHz is left out: a fixed shelf), saturation."""
    y = filt(x, "hp", rng.uniform(80, 140))
    y = filt(y, "peak", rng.uniform(2000, 5000), 1.0, rng.uniform(1, 5))
    y = filt(y, "high", rng.uniform(8000, 12000), 0.7, rng.uniform(0, 4))
    y = y * compressor_gain(y, 20 * np.log10(rms(y) + 1e-9) + rng.uniform(-4, 2), rng.uniform(3, 8), 0.002, 0.06)
    if rng.random() < 0.5:
        d = rng.uniform(1.2, 3)
        peak = np.max(np.abs(y)) + 1e-9
        y = np.tanh(d * y / peak) * peak / np.tanh(d)
    return y.astype(np.float32)


def render_vocals(plan, rng, n, workdir, info):
    voice = plan.voice
    lo, hi = VOICE_RANGES[voice]
    lead_notes = melody(plan, rng, int(rng.integers(lo + 4, hi - 4)))
    method = "formant" if rng.random() < 0.5 else "vocoder"
    spt = 60.0 / plan.bpm / TPB * SR
    lead, label = vocal_take(plan, rng, lead_notes, n, workdir, method, voice)
    info["voice"] = label
    lead = vocal_chain(lead, rng)
    out = pan(lead, rng.uniform(-0.1, 0.1))
    parts = ["lead"]
    ref = rms(lead) + 1e-9

    def gate(notes, key):
        return [nt for nt in notes if plan.section_at(nt[0])[key]]

    dn = gate(lead_notes, "double")
    if dn and rng.random() < 0.8:  # doubles: two more takes, late and detuned, wide
        for side in (-1, 1):
            take_notes = [(t + int(rng.normal(0, 14)), d, p, v * rng.uniform(0.8, 1), s) for t, d, p, v, s in dn]
            take, _ = vocal_take(plan, rng, take_notes, n, workdir, method, voice)
            take = vocal_chain(take, rng)
            out += pan(take * ref / (rms(take) + 1e-9) * db(rng.uniform(-9, -4)), side * rng.uniform(0.5, 0.9))
        parts.append("doubles")
    hn = gate(lead_notes, "harmony")
    if hn and rng.random() < 0.7:  # a third above, diatonic
        up = []
        for t, d, p, v, s in hn:
            deg = [i for i, st in enumerate(plan.scale) if (p - plan.root) % 12 == st]
            shift = (plan.scale[(deg[0] + 2) % 7] - plan.scale[deg[0]]) % 12 if deg else 4
            up.append((t, d, p + shift, v * 0.9, s))
        take, _ = vocal_take(plan, rng, up, n, workdir, method, voice)
        out += pan(vocal_chain(take, rng) * ref / (rms(take) + 1e-9) * db(rng.uniform(-10, -5)), rng.uniform(-0.6, 0.6))
        parts.append("harmony")
    choir_on = [b for b in range(plan.bars) if plan.section_at(b * plan.bar)["choir"]]
    if choir_on and rng.random() < 0.6:  # backing choir on "oo" and "ah", four formant voices spread wide
        for k, vt in enumerate(("soprano", "alto", "tenor", "bass")[:int(rng.integers(2, 5))]):
            vlo, vhi = VOICE_RANGES[vt]
            ch_notes = []
            for b in choir_on:
                tick = b * plan.bar
                pitches = plan.triad(plan.chord_at(tick), 12 * (vlo // 12 + 1))
                p = pitches[k % 3]
                while p < vlo:
                    p += 12
                while p > vhi:
                    p -= 12
                ch_notes.append((tick, plan.bar - 40, p, 80, ("", str(rng.choice(["u", "o", "a"])))))
            take = formant_singer(rng, vt, ch_notes, plan.bpm, n, (0.2, 5.0 + k * 0.3, 0.2), 0.3)
            take = filt(take, "hp", 150)
            out += pan(take * ref / (rms(take) + 1e-9) * db(rng.uniform(-16, -10)), (-0.9, 0.9, -0.5, 0.5)[k])
        parts.append("choir")
    chop_bars = [b for b in range(plan.bars) if plan.section_at(b * plan.bar)["chops"]]
    if chop_bars and rng.random() < 0.7:  # vocal chops: slices of a sung take, repitched on a grid
        src_notes = lead_notes or melody(plan, rng, (lo + hi) // 2)
        source, _ = vocal_take(plan, rng, [(i * TPB, TPB, p, 110, s) for i, (_, _, p, _, s) in enumerate(src_notes[:8])],
                               int(10 * TPB * spt), workdir, method, voice)
        slices = [source[int(i * TPB * spt):int(i * TPB * spt + rng.uniform(0.08, 0.3) * SR)] for i in range(min(8, len(src_notes)))]
        slices = [s for s in slices if len(s) > 256 and rms(s) > 1e-4]
        chops = np.zeros(n + SR, np.float32)
        if slices:
            grid = rng.random(16) < 0.4
            for b in chop_bars:
                for s in np.nonzero(grid)[0]:
                    t = int(plan.step(b, int(s)) * spt)
                    if t >= n:
                        continue
                    sl = slices[int(rng.integers(len(slices)))]
                    ratio = 2 ** (int(rng.choice([0, 0, 3, 5, 7, 12, -5])) / 12)
                    y = np.interp(np.arange(0, len(sl) - 1, ratio), np.arange(len(sl)), sl).astype(np.float32)
                    y *= np.hanning(len(y)) ** 0.3
                    chops[t:t + len(y)] += y[:len(chops) - t]
            chops = vocal_chain(chops[:n], rng)
            out += pan(chops * ref / (rms(chops) + 1e-9) * db(rng.uniform(-8, -2)), rng.uniform(-0.5, 0.5))
            parts.append("chops")
    info["vocal_parts"] = parts
    return out


ELEMENTS = ("pump", "spread", "sends", "master")


def left_out(split):
    """The mixing elements a split's name leaves out ("eval-prod-no-sends-master": sends, master)."""
    if not split.startswith("eval-prod-no-"):
        return frozenset()
    names = split[len("eval-prod-no-"):].split("-")
    unknown = [n for n in names if n not in ELEMENTS]
    if unknown:
        raise ValueError("unknown mixing element %s in split %s (known: %s)" % (unknown[0], split, ", ".join(ELEMENTS)))
    return frozenset(names)


def make_song(seed_tuple, seconds, split="eval-prod"):
    """Returns (stems float32 [4, 2, n], info). Only the held-out sources are used. A song whose
    arrangement leaves a stem silent over most of the clip is composed again (up to five times),
    so that every stem has an SDR to score."""
    without = left_out(split)
    rng = np.random.default_rng(list(seed_tuple) + [7001])
    for attempt in range(5):
        stems, info = _song(rng, seconds, without)
        active = [presence(s) for s in stems]
        if min(active) >= 0.3:
            break
    info["attempts"] = attempt + 1
    return stems, info


def presence(x, floor_db=-35):
    """Share of 4096-sample blocks where a stem is within floor_db of its loudest block."""
    m = x.shape[-1] // 4096
    blocks = np.sqrt(np.mean(x[..., :m * 4096].reshape(-1, m, 4096) ** 2, axis=(0, 2)))
    return float(np.mean(blocks > blocks.max() * db(floor_db))) if blocks.max() > 1e-6 else 0.0


def _song(rng, seconds, without=frozenset()):
    plan = Plan(rng, seconds)
    n = int(seconds * SR)
    lead_in = int(rng.uniform(0.5, 3.5) * SR)  # the clip starts inside the song
    total = n + lead_in
    info = {"style": plan.style, "bpm": round(plan.bpm, 2), "sections": [s[2] for s in plan.sections]}
    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR")) as wd:
        vocals = render_vocals(plan, rng, total, wd, info)
        drums, info["drums"], events = render_drums(plan, rng, total, wd)
        bass, info["bass"] = render_bass(plan, rng, total)
        st = STYLES[plan.style]
        kinds = list(rng.choice(st["other"], size=int(rng.integers(2, 5)), replace=True))
        other = np.zeros((2, total), np.float32)
        labels = []
        for kind in kinds:
            x, label = render_other(plan, rng, str(kind), total)
            level = active_rms(x)
            if level < 1e-5:  # a part that the clip's sections leave silent
                continue
            other += x * db(rng.uniform(-6, 0)) / level
            labels.append(label)
        info["other"] = labels
    stems = [vocals, fit(bass, total), drums, other]

    # sidechain pumping from the kick on bass and other
    depth = rng.uniform(*st["pump"])
    if depth > 0:
        spt = 60.0 / plan.bpm / TPB * SR
        g = np.ones(total)
        tau = rng.uniform(0.06, 0.15)
        for t, role, _ in events:
            s = int(t * spt)
            if role == "kick" and 0 <= s < total:
                k = min(total - s, int(6 * tau * SR))
                g[s:s + k] = np.minimum(g[s:s + k], 1 - depth * np.exp(-np.arange(k) / (tau * SR)))
        if "pump" not in without:
            stems[1] = stems[1] * g
            stems[3] = stems[3] * g
            info["pump"] = round(float(depth), 2)

    # levels: a wide spread between stems, the style's balance around it
    spread = rng.uniform(0.5, 1.6)
    offsets = {"vocals": 1.0, "bass": -2.0, "drums": 0.0, "other": -2.5}
    if plan.style == "trap":
        offsets["bass"] = 1.0
    levels = [offsets[s] + spread * rng.normal(0, 3.5) for s in ("vocals", "bass", "drums", "other")]
    if "spread" in without:
        levels = [offsets[s] for s in ("vocals", "bass", "drums", "other")]
    stems = [x * db(l - 20 * np.log10(rms(x) + 1e-9) - 20) if rms(x) > 1e-6 else x for x, l in zip(stems, levels)]

    # send effects: a room and a plate or hall, each stem's returns in its own stem; the voice's delay
    room = reverb_ir(rng, rng.uniform(0.3, 0.9), "room")
    hall = reverb_ir(rng, rng.uniform(1.2, 3.2), "hall")
    sends = {"vocals": (rng.uniform(0.0, 0.2), rng.uniform(0.1, 0.45)), "bass": (rng.uniform(0.0, 0.08), 0.0),
             "drums": (rng.uniform(0.05, 0.35), rng.uniform(0.0, 0.15)), "other": (rng.uniform(0.0, 0.25), rng.uniform(0.05, 0.4))}
    for i, name in enumerate(("vocals", "bass", "drums", "other")):
        x = stems[i]
        r, h = sends[name]
        wet = np.zeros_like(x)
        if r > 0:
            wet += apply_ir(x, room) * r
        if h > 0:
            wet += apply_ir(filt(x, "hp", 250), hall) * h
        if name == "vocals" and rng.random() < 0.75:
            wet += tempo_delay(x, rng, plan.bpm) * rng.uniform(0.1, 0.35)
        stems[i] = x if "sends" in without else x + wet
    stems = np.stack([s[:, lead_in:lead_in + n] for s in stems]).astype(np.float32)

    # master: bus compression then a look-ahead limiter, both as one gain on every stem
    mix = stems.sum(axis=0)
    loud = rng.uniform(-14, -7)  # the mix's RMS before the limiter, dBFS
    stems *= db(loud) / (rms(mix) + 1e-9)
    mix = stems.sum(axis=0)
    g = compressor_gain(mix, loud + rng.uniform(-6, 0), rng.uniform(1.5, 4), rng.uniform(0.005, 0.03),
                        rng.uniform(0.1, 0.4))
    if "master" not in without:
        stems *= g
    mix = stems.sum(axis=0)
    ceiling = db(rng.uniform(-1.0, -0.1))
    g = limiter_gain(mix, ceiling, release_s=rng.uniform(0.05, 0.25))
    if "master" in without:
        g = np.ones_like(g)
    stems *= g
    mix = stems.sum(axis=0)
    info["limiter_db"] = round(float(20 * np.log10(np.min(g) + 1e-9)), 1)
    info["mix_rms_db"] = round(float(20 * np.log10(rms(mix))), 1)
    peak = max(np.max(np.abs(mix)), np.max(np.abs(stems)))
    if peak > 0.999:
        stems *= 0.999 / peak
    return stems, info
