"""Drums and bass of 808-based electronic music, for the produced training songs (songgen.py).

The drums follow the trap and drill kind of pattern: a half-time backbeat (snare or clap on the
third beat), a syncopated kick, hi-hats in eighths or sixteenths with rolls of thirty-seconds,
triplets or sixty-fourths, and open hats. They are played by a procedural drum machine (drumkit.SynthKit) or a
sampled kit. The bass is an 808: a sine with a short pitch drop at its start, a long decay,
legato notes that may glide into the next pitch, and saturation that gives it the harmonics small
speakers play. It mostly starts with the kick, and the other parts may duck under the kick.

    drums, bass, kicks, label = modern.trap_parts(song, rng, pool, total)
"""

import os

import numpy as np
import scipy.signal

import drumkit
import sources
from midi import TICKS_PER_BEAT

SR = 44100


def _sixteenth(song):
    """Samples per sixteenth note."""
    return 60.0 / song.bpm / 4 * SR


def trap_pattern(song, rng):
    """(time in samples, GM note, velocity) of the drum part; the kick times separately."""
    sixteenth = _sixteenth(song)
    bar = 16
    # one kick figure per song, varied in every other bar
    kick = np.zeros(bar, bool)
    kick[0] = True
    for s in rng.choice([3, 6, 7, 10, 11, 13, 14, 15], size=int(rng.integers(1, 4)), replace=False):
        kick[s] = True
    snare_note = int(rng.choice([38, 39, 39, 40]))
    hat_rate = int(rng.choice([2, 1, 1]))  # in sixteenths: eighths or sixteenths
    roll_chance = rng.uniform(0.1, 0.45)
    open_chance = rng.uniform(0.0, 0.25)
    rim = rng.random() < 0.3
    base = rng.uniform(85, 120)
    events, kicks = [], []
    for b in range(song.bars):
        fig = kick.copy()
        if b % 2 == 1 and rng.random() < 0.6:
            s = int(rng.integers(9, 16))
            fig[s] = not fig[s]
        start = b * bar * sixteenth
        for s in range(bar):
            t = start + s * sixteenth
            if fig[s]:
                events.append((int(t), 36, int(base + rng.normal(0, 5))))
                kicks.append(int(t))
            if s == 8 or (rim and s == 14 and rng.random() < 0.3):
                events.append((int(t + rng.normal(0, 20)), snare_note if s == 8 else 37, int(base + 10)))
        # hats, beat by beat: plain, or a roll of thirty-seconds, sixteenth triplets or sixty-fourths
        for beat in range(4):
            t0 = start + beat * 4 * sixteenth
            if rng.random() < roll_chance:
                rate = float(rng.choice([2.0, 2.0, 1.5, 4.0]))  # hits a sixteenth: 32nds, triplets, 64ths
                length = int(rng.choice([2, 4]))  # sixteenths the roll lasts
                n = int(length * rate)
                ramp = rng.uniform(-25, 15)
                for k in range(n):
                    vel = base - 20 + ramp * k / n + rng.normal(0, 6)
                    events.append((int(t0 + k * sixteenth / rate), 42, int(np.clip(vel, 20, 127))))
                for k in range(length, 4, hat_rate):
                    events.append((int(t0 + k * sixteenth), 42, int(np.clip(base - 15 + rng.normal(0, 6), 20, 127))))
                continue
            for k in range(0, 4, hat_rate):
                note = 46 if k == 2 and rng.random() < open_chance else 42
                accent = 8 if k == 0 else (-6 if k % 2 else 0)
                events.append((int(t0 + k * sixteenth), note, int(np.clip(base - 18 + accent + rng.normal(0, 6), 20, 127))))
        if b % 8 == 0 and rng.random() < 0.5:
            events.append((int(start), 49, int(base)))
    return events, kicks


def bass_808(song, rng, kicks, total):
    """The 808 bass [2, total]: notes on most kicks, each held until the next, on the chord's root
    (sometimes its fifth or octave), with glides and saturation."""
    sixteenth = _sixteenth(song)
    starts = [t for t in kicks if rng.random() < 0.8]
    # a few notes of their own between the kicks
    for _ in range(int(rng.integers(0, song.bars))):
        starts.append(int(int(rng.integers(0, song.bars * 16)) * sixteenth))
    starts = sorted(set(t for t in starts if t < total))
    if not starts:
        return np.zeros((2, total), np.float32)
    ticks_per_sample = TICKS_PER_BEAT / (60.0 / song.bpm * SR)
    decay = float(np.exp(rng.uniform(np.log(0.35), np.log(2.5))))
    glide_chance = rng.uniform(0.0, 0.4)
    glide_time = rng.uniform(0.04, 0.15)
    drop = rng.uniform(1.0, 2.2)  # pitch ratio at the start of a note
    drop_time = rng.uniform(0.005, 0.03)
    octave = 12 * int(rng.choice([1, 2, 2]))
    f = np.zeros(total)
    env = np.zeros(total)
    prev = None
    for i, t in enumerate(starts):
        end = starts[i + 1] if i + 1 < len(starts) else total
        if rng.random() < 0.15:  # a rest before the next note
            end = t + int((end - t) * rng.uniform(0.3, 0.8))
        root = song.degree_pitch(song.chord_at(int(t * ticks_per_sample)), octave)
        while root < 24:
            root += 12
        while root > 41:
            root -= 12
        pitch = root + int(rng.choice([0, 0, 0, 0, 7, 12, -5]))
        target = 440.0 * 2 ** ((pitch - 69) / 12)
        n = end - t
        tt = np.arange(n) / SR
        if prev is not None and rng.random() < glide_chance:
            curve = prev * (target / prev) ** np.minimum(1.0, tt / glide_time)
        else:
            curve = target * (1 + (drop - 1) * np.exp(-tt / drop_time))
        f[t:end] = curve
        e = np.exp(-tt / decay)
        e *= np.minimum(1.0, tt / 0.002)
        release = min(n, int(0.015 * SR))
        e[n - release:] *= np.linspace(1, 0, release)
        env[t:end] = e * rng.uniform(0.85, 1.0)
        prev = target
    phase = 2 * np.pi * np.cumsum(f) / SR
    y = np.sin(phase) * env
    drive = float(np.exp(rng.uniform(np.log(1.0), np.log(12.0))))
    y = np.tanh(drive * y) / np.tanh(drive)
    if rng.random() < 0.5:
        sos = scipy.signal.butter(2, rng.uniform(300, 2500), fs=SR, output="sos")
        y = scipy.signal.sosfilt(sos, y)
    return np.stack([y, y]).astype(np.float32)


def duck(x, kicks, rng, total):
    """Sidechain ducking of a part [2, n] under the kick: down by some dB at each kick, back within
    a release."""
    depth = 10 ** (-rng.uniform(3, 12) / 20)
    release = rng.uniform(0.08, 0.3)
    g = np.ones(total)
    tt = np.arange(int(release * 4 * SR)) / SR
    shape = 1 - (1 - depth) * np.exp(-tt / release)
    for t in kicks:
        k = min(len(shape), total - t)
        if k > 0:
            g[t:t + k] = np.minimum(g[t:t + k], shape[:k])
    n = min(x.shape[1], total)
    out = x.copy()
    out[:, :n] *= g[:n].astype(np.float32)
    return out


def trap_parts(song, rng, pool, total):
    """The drums [2, total] and the 808 [2, total] of a song, the kick times and a label."""
    events, kicks = trap_pattern(song, rng)
    if pool.get("kits") and rng.random() < 0.3:
        kit = drumkit.load(os.path.join(sources.KITS, str(rng.choice(pool["kits"]))))
    else:
        kit = drumkit.SynthKit(rng, roles=("kick", "snare", "rim", "clap", "hh_closed", "hh_open", "crash"))
    drums = kit.render(events, total, rng)
    bass = bass_808(song, rng, kicks, total)
    return drums, bass, kicks, "trap:" + os.path.basename(kit.folder)
