"""Procedural instruments with random patches, played from the MIDI events midi.MidiFile collects.

A source of timbres beyond any soundfont: band-limited wavetable voices with a filter envelope
and unison, two-operator FM, plucked strings (Karplus-Strong) and drawbar organs. Each channel
gets its own patch, drawn from the family that suits its General MIDI program group (basses,
keys, guitars, pads, leads), plus drive and a random equaliser. Volume (CC 7) and pan (CC 10)
are honoured; reverb is left to the caller.

    out = synth.render(mid.events, mid.bpm, TICKS_PER_BEAT, rng)   # float32 [2, n]
"""

import numpy as np
from scipy.signal import lfilter

from augment import peaking
from midi import part_length

SR = 44100
TABLE = 2048

# families by General MIDI program group (program // 8)
FAMILIES = {
    0: ["fm", "wave", "organ", "pluck"],    # pianos
    1: ["fm", "fm", "organ"],               # chromatic percussion
    2: ["organ", "organ", "wave"],          # organs
    3: ["pluck", "pluck", "wave"],          # guitars
    4: ["wave", "fm", "pluck", "organ"],    # basses
    5: ["wave", "wave", "organ"],           # strings
    6: ["wave", "wave", "fm"],              # ensembles and voices
    7: ["wave", "fm"],                      # brass
    8: ["wave", "organ", "fm"],             # reeds
    9: ["organ", "wave"],                   # pipes
    10: ["wave", "wave", "fm"],             # synth leads
    11: ["wave", "wave", "organ", "fm"],    # synth pads
    12: ["wave", "fm", "pluck"],            # synth effects
    13: ["pluck", "fm"],                    # ethnic
}
SUSTAINED = {2, 5, 6, 7, 8, 9, 10, 11}


def _cycles(f0, bend, t):
    """Running phase in cycles of a note at f0 with a pitch-bend factor (scalar or per sample)."""
    return np.cumsum(f0 * bend * np.ones_like(t) / SR)


def _adsr(n_on, n_total, a, d, s, r):
    """Amplitude envelope: attack a, decay d (s), sustain level s, release r after n_on samples."""
    t = np.arange(n_total) / SR
    env = np.where(t < a, t / max(a, 1e-4), s + (1 - s) * np.exp(-(t - a) / max(d, 1e-3)))
    on = n_on / SR
    level = float(env[min(n_on, n_total) - 1]) if n_on > 0 else 0.0
    rel = level * np.exp(-(t - on) / max(r, 1e-3))
    return np.where(t < on, env, rel).astype(np.float32)


class Patch:
    def __init__(self, rng, group):
        self.family = str(rng.choice(FAMILIES.get(group, ["wave", "fm", "pluck", "organ"])))
        sustained = group in SUSTAINED
        self.bass = group == 4
        self.attack = rng.uniform(0.05, 0.6) if group == 11 or (sustained and rng.random() < 0.3) \
            else rng.uniform(0.001, 0.02)
        self.decay = rng.uniform(0.08, 1.5)
        self.sustain = rng.uniform(0.4, 1.0) if sustained else rng.uniform(0.0, 0.7)
        self.release = rng.uniform(0.03, 0.5 if not group == 11 else 1.5)
        self.vel_curve = rng.uniform(0.5, 1.5)
        self.vibrato = (rng.uniform(0, 0.25) if rng.random() < 0.4 else 0.0, rng.uniform(4, 7))
        self.drive = rng.uniform(1, 6) if rng.random() < 0.25 else 0.0
        self.unison = int(rng.choice([1, 1, 2, 3])) if self.family == "wave" else 1
        self.detune = rng.uniform(3, 18)
        self.spread = rng.uniform(0, 0.8)
        if self.family == "wave":
            w = rng.dirichlet([1, 1, 1, 0.5])  # saw, square, triangle, pulse
            self.shape = w
            self.pulse = rng.uniform(0.1, 0.45)
            self.cut_lo = rng.uniform(1.0, 6.0)    # cutoff in harmonics of f0 at rest
            self.cut_hi = self.cut_lo * rng.uniform(1.5, 12)  # at the envelope's peak
            self.cut_decay = rng.uniform(0.05, 1.0)
            self.cut_order = rng.uniform(1, 4)
            self.formant = (rng.uniform(300, 3000), rng.uniform(0.2, 0.8), rng.uniform(0, 2.5)) \
                if rng.random() < 0.4 else None
        elif self.family == "fm":
            self.ratio = float(rng.choice([0.5, 1, 1, 2, 2, 3, 4, 5, 7, 1.41, 3.5]))
            self.index = rng.uniform(0.3, 6.0)
            self.index_sus = rng.uniform(0, 0.5)
            self.index_decay = rng.uniform(0.05, 1.2)
            self.feedback = rng.uniform(0, 0.4)
        elif self.family == "pluck":
            self.t60 = rng.uniform(0.4, 4.0) if not self.bass else rng.uniform(0.3, 2.0)
            self.damp = rng.uniform(0.1, 0.5)
            self.bright = rng.uniform(0.2, 1.0)
            self.sustain = 1.0
            self.decay = 1.0
        else:  # organ: drawbars at 16', 8', 5 1/3', 4', 2 2/3', 2', 1 3/5', 1 1/3', 1'
            self.ratios = np.array([0.5, 1, 1.5, 2, 3, 4, 5, 6, 8])
            self.bars = rng.random(9) ** 2 * (rng.random(9) < 0.6)
            self.bars[1] = max(self.bars[1], 0.5)
            self.tremolo = (rng.uniform(0, 0.3) if rng.random() < 0.5 else 0.0, rng.uniform(0.8, 7))

    def voice(self, rng, f0, n_on, n_total, velocity):
        amp = (velocity / 127.0) ** self.vel_curve
        t = np.arange(n_total) / SR
        depth, rate = self.vibrato
        bend = 2 ** (depth / 12 * np.sin(2 * np.pi * rate * t + rng.uniform(0, 6.3)) * np.minimum(1, t / 0.3)) \
            if depth else 1.0
        if self.family == "pluck":
            y = self._pluck(rng, f0, n_on, n_total)
            env = _adsr(n_on, n_total, 0.001, 1.0, 1.0, min(self.release, 0.08))
            y = (y * env)[None]
        else:
            env = _adsr(n_on, n_total, self.attack, self.decay, self.sustain, self.release)
            if self.family == "wave":
                y = self._wave(rng, f0, bend, t)
            elif self.family == "fm":
                y = self._fm(rng, f0, bend, t)[None]
            else:
                y = self._organ(rng, f0, bend, t)[None]
            y = y * env
        if self.drive:
            y = np.tanh(self.drive * y) / np.tanh(self.drive)
        return (y * amp).astype(np.float32)

    def _table(self, f0, cutoff):
        k = np.arange(1, TABLE // 2)
        k = k[k * f0 < 0.45 * SR]
        saw, square, tri, pulse = self.shape
        odd = (k % 2 == 1)
        a = saw / k + square * odd / k + tri * odd / k ** 2 * 2 + pulse * np.abs(np.sin(np.pi * k * self.pulse)) / k
        a = a / (1 + (k / max(cutoff, 0.5)) ** (2 * self.cut_order)) ** 0.5
        if self.formant is not None:
            fc, bw, gain = self.formant
            a = a * (1 + gain * np.exp(-0.5 * (np.log(k * f0 / fc) / bw) ** 2))
        spec = np.zeros(TABLE // 2 + 1, complex)
        spec[k] = a * -1j
        table = np.fft.irfft(spec, TABLE) * TABLE / 2
        return (table / (np.max(np.abs(table)) + 1e-9)).astype(np.float32)

    def _wave(self, rng, f0, bend, t):
        dark = self._table(f0, self.cut_lo)
        bright = self._table(f0, self.cut_hi)
        mixenv = np.exp(-t / self.cut_decay)
        out = np.zeros((2, len(t)), np.float32)
        for u in range(self.unison):
            cents = 0.0 if self.unison == 1 else self.detune * (2 * u / (self.unison - 1) - 1)
            phase = _cycles(f0 * 2 ** (cents / 1200), bend, t) + rng.random()
            idx = (phase % 1.0) * TABLE
            i0 = idx.astype(np.int64) % TABLE
            frac = (idx - np.floor(idx)).astype(np.float32)
            i1 = (i0 + 1) % TABLE
            d = dark[i0] + (dark[i1] - dark[i0]) * frac
            b = bright[i0] + (bright[i1] - bright[i0]) * frac
            y = d + (b - d) * mixenv
            pan = 0.0 if self.unison == 1 else self.spread * (2 * u / (self.unison - 1) - 1)
            out[0] += y * np.sqrt((1 - pan) / 2)
            out[1] += y * np.sqrt((1 + pan) / 2)
        return out / np.sqrt(self.unison / 2) if self.unison > 1 else out[:1] * np.sqrt(2)

    def _fm(self, rng, f0, bend, t):
        # keep the sidebands below Nyquist
        top = (0.45 * SR / f0 - 1) / max(self.ratio, 0.5) - 1
        idx0 = min(self.index, max(0.0, top))
        index = idx0 * (self.index_sus + (1 - self.index_sus) * np.exp(-t / self.index_decay))
        phase = _cycles(f0, bend, t) * 2 * np.pi
        mod = np.sin(self.ratio * phase + rng.uniform(0, 6.3))
        if self.feedback:
            mod = np.sin(self.ratio * phase + self.feedback * mod)
        return np.sin(phase + index * mod).astype(np.float32)

    def _organ(self, rng, f0, bend, t):
        phase = _cycles(f0, bend, t) * 2 * np.pi
        y = np.zeros(len(t))
        for r, level in zip(self.ratios, self.bars):
            if level > 0 and r * f0 < 0.45 * SR:
                y += level * np.sin(r * phase + rng.uniform(0, 6.3))
        depth, rate = self.tremolo
        if depth:
            y *= 1 - depth * 0.5 * (1 + np.sin(2 * np.pi * rate * t))
        return (y / (np.sum(self.bars) + 1e-9)).astype(np.float32)

    def _pluck(self, rng, f0, n_on, n_total):
        # the loop's averaging filter delays it by `damp` samples
        period = max(2, int(round(SR / f0 - self.damp)))
        burst = rng.uniform(-1, 1, period)
        # brightness of the pluck: a one-pole low-pass over the burst
        burst = lfilter([self.bright], [1, -(1 - self.bright)], burst)
        burst -= burst.mean()
        blocks = -(-n_total // period) + 1
        y = np.zeros(blocks * period)
        y[:period] = burst
        g = 10 ** (-3 * period / (self.t60 * SR))
        b = self.damp
        for k in range(1, blocks):
            prev = y[(k - 1) * period:k * period]
            before = y[(k - 1) * period - 1:k * period - 1] if k > 1 else np.concatenate(([0.0], prev[:-1]))
            y[k * period:(k + 1) * period] = g * ((1 - b) * prev + b * before)
        y = y[:n_total]
        return (y / (np.max(np.abs(y[:period * 4])) + 1e-9)).astype(np.float32)


def _eq(rng, x):
    """One or two random peaking filters over a part."""
    for _ in range(int(rng.integers(0, 3))):
        f = np.exp(rng.uniform(np.log(80), np.log(8000)))
        gain = rng.uniform(-9, 9)
        q = rng.uniform(0.5, 3)
        x = lfilter(*peaking(f, gain, q), x, axis=-1)
    return x


def notes_of(events, bpm, ticks_per_beat, tail_seconds=2.0):
    """The notes of a part's MIDI events: (n samples, [(channel, program, start, end, pitch,
    velocity)], volume by channel, pan by channel)."""
    spt = 60.0 / bpm / ticks_per_beat * SR
    evs = sorted(events, key=lambda e: (e[0], e[1]))
    n = part_length(events, bpm, ticks_per_beat, SR, tail_seconds)
    program = {}
    volume = {}
    pan = {}
    held = {}
    notes = []
    for tick, _, data in evs:
        kind, ch = data[0] & 0xF0, data[0] & 0x0F
        t = int(round(tick * spt))
        if kind == 0x90:
            held[(ch, data[1])] = (t, data[2])
        elif kind == 0x80 and (ch, data[1]) in held:
            start, vel = held.pop((ch, data[1]))
            notes.append((ch, program.get(ch, 0), start, max(t, start + 1), data[1], vel))
        elif kind == 0xB0 and data[1] == 7:
            volume[ch] = data[2]
        elif kind == 0xB0 and data[1] == 10:
            pan[ch] = data[2]
        elif kind == 0xC0:
            program[ch] = data[1]
    return n, notes, volume, pan


def mix_parts(rng, parts, volume, pan, n):
    """Each (channel, program) part equalised, levelled by its channel volume and panned."""
    out = np.zeros((2, n), np.float32)
    for (ch, prog), part in parts.items():
        part = _eq(rng, part)
        rms = np.sqrt(np.mean(part ** 2)) + 1e-9
        gain = (volume.get(ch, 100) / 127.0) ** 2 * 0.1 / rms
        p = (pan.get(ch, 64) - 64) / 64.0
        out[0] += part[0] * gain * np.sqrt(1 - p)
        out[1] += part[1] * gain * np.sqrt(1 + p)
    return out


def render(events, bpm, ticks_per_beat, rng, tail_seconds=2.0):
    """events: (tick, priority, MIDI bytes) as midi.MidiFile collects them -> float32 [2, n]."""
    n, notes, volume, pan = notes_of(events, bpm, ticks_per_beat, tail_seconds)
    patches = {}
    parts = {}
    for ch, prog, start, end, pitch, vel in notes:
        key = (ch, prog)
        if key not in patches:
            patches[key] = Patch(rng, prog // 8)
            parts[key] = np.zeros((2, n), np.float32)
        patch = patches[key]
        f0 = 440.0 * 2 ** ((pitch - 69) / 12)
        n_on = end - start
        tail = int(0.4 * SR) if patch.family == "pluck" else int(patch.release * 5 * SR) + 64
        n_total = min(n - start, n_on + tail)
        if n_total <= 0:
            continue
        v = patch.voice(rng, f0, min(n_on, n_total), n_total, vel)
        parts[key][:, start:start + n_total] += v
    return mix_parts(rng, parts, volume, pan, n)
