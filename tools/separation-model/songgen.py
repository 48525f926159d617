"""Composes a random multitrack song as MIDI and renders its four stems.

Stems: 0 vocals, 1 bass, 2 drums, 3 other. Every random choice comes from one
numpy Generator seeded by (split seed, song index), so a song is reproducible.
Instruments are rendered with FluidSynth and the General MIDI soundfonts of the
split's source pool (sources.py) or with TiMidity++ and a GUS patch set, drums also
through sampled Hydrogen kits; sung and spoken phrases come from espeak-ng, flite or
festival voices, shifted onto the melody with vibrato and glides.
"""

import os
import subprocess
import tempfile

import warnings

import numpy as np
import scipy.io.wavfile
import scipy.signal

from midi import MidiFile, TICKS_PER_BEAT
import augment
import drumkit
import fluid
import mixchain
import modern
import psola
import realsrc
import sampler
import sources
import synth
import timidity

SR = 44100
warnings.filterwarnings("ignore", category=scipy.io.wavfile.WavFileWarning)
STEMS = ("vocals", "bass", "drums", "other")

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
DORIAN = [0, 2, 3, 5, 7, 9, 10]
MIXOLYDIAN = [0, 2, 4, 5, 7, 9, 10]

PROGRESSIONS = [
    [0, 4, 5, 3], [5, 3, 0, 4], [0, 3, 4, 0], [1, 4, 0, 0], [0, 5, 3, 4],
    [0, 3, 5, 4], [0, 6, 5, 4], [0, 0, 3, 3], [0, 3, 0, 4], [5, 4, 3, 4],
    [0, 2, 3, 4], [0, 4, 3, 3], [3, 4, 0, 5], [0, 6, 3, 0],
]

VOICE_PROGRAMS = [52, 53, 54, 85]
BASS_PROGRAMS = [32, 33, 34, 35, 36, 37, 38, 39, 33, 34, 38, 87]
DRUM_KITS = [0, 0, 0, 8, 16, 24, 25, 32, 40]
PAD_PROGRAMS = [48, 49, 50, 51, 44, 88, 89, 90, 92, 93, 94, 95, 16, 17, 18, 19, 20, 21, 61, 62, 63, 99, 100]
COMP_PROGRAMS = [0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 8, 16, 17]
GUITAR_PROGRAMS = [24, 25, 26, 27, 28, 29, 30, 25, 27, 29, 30]
ARP_PROGRAMS = [80, 81, 46, 10, 9, 108, 13, 4, 0, 98, 11, 45, 82, 83, 84, 86]
LEAD_PROGRAMS = [73, 71, 65, 66, 56, 57, 40, 41, 42, 68, 80, 81, 84, 29, 22, 60, 72, 74, 64, 69, 110]

SYLLABLES = [
    "la", "na", "da", "oh", "ah", "ooh", "yeah", "hey", "baby", "love", "you", "me", "my", "heart",
    "night", "light", "fire", "sky", "dance", "so", "high", "go", "now", "time", "away", "home",
    "never", "all", "we", "are", "one", "feel", "dream", "stay", "run", "free", "be", "mine", "rain",
    "shine", "hold", "on", "come", "back", "down", "low", "why", "sun", "gold", "blue", "fly", "cry",
    "tell", "lie", "true", "wait", "way", "say", "day", "more", "soul", "call", "fall", "need",
]
WORDS = SYLLABLES + [
    "tonight", "forever", "alone", "together", "again", "nothing", "somebody", "everything",
    "listen", "remember", "believe", "tomorrow", "yesterday", "moving", "waiting", "falling",
    "running", "shining", "burning", "hold me", "let it go", "right now", "all night",
]


# --------------------------------------------------------------------------------------------
# Composition


class Song:
    def __init__(self, rng, seconds):
        self.rng = rng
        self.bpm = float(rng.uniform(72, 168))
        self.beats_per_bar = 3 if rng.random() < 0.1 else 4
        self.steps_per_beat = 4
        self.bar_ticks = self.beats_per_bar * TICKS_PER_BEAT
        self.step_ticks = TICKS_PER_BEAT // self.steps_per_beat
        bar_seconds = self.beats_per_bar * 60.0 / self.bpm
        self.bars = int(np.ceil((seconds + 2.5) / bar_seconds)) + 1
        self.swing = float(rng.choice([0.0, 0.0, 0.0, rng.uniform(0.1, 0.33)]))
        self.root = int(rng.integers(0, 12))
        self.scale = [MAJOR, MINOR, MINOR, MAJOR, DORIAN, MIXOLYDIAN][int(rng.integers(0, 6))]
        prog = list(PROGRESSIONS[int(rng.integers(0, len(PROGRESSIONS)))])
        if rng.random() < 0.25:
            prog = [int(d) for d in rng.integers(0, 7, size=4)]
            prog[0] = 0
        chord_bars = float(rng.choice([0.5, 1, 1, 1, 2]))
        self.chords = []  # (start tick, length ticks, degree)
        t = 0
        i = 0
        total = self.bars * self.bar_ticks
        clen = int(chord_bars * self.bar_ticks)
        while t < total:
            self.chords.append((t, clen, prog[i % len(prog)]))
            t += clen
            i += 1
        self.sevenths = rng.random() < 0.3

    def degree_pitch(self, degree, octave_base):
        octave, idx = divmod(degree, 7)
        return octave_base + self.root + 12 * octave + self.scale[idx]

    def chord_pitches(self, degree, base):
        """Pitch classes relative to a base MIDI note (C of that octave)."""
        notes = [self.degree_pitch(degree, base), self.degree_pitch(degree + 2, base),
                 self.degree_pitch(degree + 4, base)]
        if self.sevenths:
            notes.append(self.degree_pitch(degree + 6, base))
        return notes

    def chord_at(self, tick):
        for start, length, deg in self.chords:
            if start <= tick < start + length:
                return deg
        return self.chords[-1][2]

    def step_tick(self, bar, step):
        t = bar * self.bar_ticks + step * self.step_ticks
        if step % 2 == 1:
            t += int(self.swing * self.step_ticks)
        return t

    def human(self, spread=8):
        return int(self.rng.normal(0, spread))


def _pattern(s):
    return [c != "." for c in s]


DRUM_STYLES = {
    "rock": ("x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x."),
    "four": ("x...x...x...x...", "....x.......x...", "..x...x...x...x."),
    "hiphop": ("x.....x...x..x..", "....x.......x...", "x.x.x.x.x.x.x.x."),
    "halftime": ("x.........x.....", "........x.......", "x.x.x.x.x.x.x.x."),
    "funk": ("x.....x.x....x..", "....x..x....x...", "xxxxxxxxxxxxxxxx"),
    "dnb": ("x.........x.....", "....x.......x...", "xxxxxxxxxxxxxxxx"),
    "reggae": ("........x.......", "........x.......", "x.x.x.x.x.x.x.x."),
    "pop": ("x.....x.x.......", "....x.......x...", "x.x.x.x.x.x.x.x."),
    "ballad": ("x.......x.......", "....x.......x...", "x...x...x...x..."),
    "shuffle": ("x.....x.x.......", "....x.......x...", "x..xx..xx..xx..x"),
}


def compose_drums(song, mid):
    rng = song.rng
    ch = 9
    mid.program(ch, int(rng.choice(DRUM_KITS)))
    mid.control(ch, 7, int(rng.integers(90, 127)))
    mid.control(ch, 10, int(np.clip(rng.normal(64, 8), 30, 98)))
    mid.control(ch, 91, int(rng.integers(0, 80)))
    style = list(DRUM_STYLES)[int(rng.integers(0, len(DRUM_STYLES)))]
    kick, snare, hat = (_pattern(p) for p in DRUM_STYLES[style])
    steps = song.beats_per_bar * 4
    kick, snare, hat = kick[:steps], snare[:steps], hat[:steps]
    hat_note = int(rng.choice([42, 42, 42, 44, 51, 51, 46, 53]))
    snare_note = int(rng.choice([38, 38, 40, 39, 37]))
    kick_note = int(rng.choice([36, 36, 35]))
    open_hats = rng.random() < 0.4
    perc = [int(p) for p in rng.choice([54, 56, 70, 69, 75, 62, 63, 64, 60, 61, 76, 81, 39],
                                        size=int(rng.integers(0, 3)), replace=False)]
    perc_pats = [rng.random(steps) < rng.uniform(0.1, 0.5) for _ in perc]
    fill_every = int(rng.choice([4, 8, 8, 16]))
    base_vel = rng.uniform(80, 115)
    ghost = rng.uniform(0, 0.15)
    extra_kick = rng.uniform(0, 0.12)
    density = rng.uniform(0.85, 1.0)
    for bar in range(song.bars):
        fill = bar % fill_every == fill_every - 1 and rng.random() < 0.8
        fill_from = steps - int(rng.choice([4, 8])) if fill else steps
        if bar % fill_every == 0 and rng.random() < 0.7:
            mid.note(ch, song.step_tick(bar, 0), 400, int(rng.choice([49, 57, 55, 52])), base_vel + 10)
        for s in range(steps):
            t = song.step_tick(bar, s) + song.human(6)
            accent = 12 if s % 4 == 0 else (0 if s % 2 == 0 else -12)
            if s >= fill_from:
                if rng.random() < 0.75:
                    tom = [50, 48, 47, 45, 43, 41][min(5, (s - fill_from) * 6 // max(1, steps - fill_from))]
                    note = tom if rng.random() < 0.65 else snare_note
                    mid.note(ch, t, 60, note, base_vel + rng.normal(0, 8))
                if s % 4 == 0:
                    mid.note(ch, t, 60, kick_note, base_vel)
                continue
            if kick[s] or rng.random() < extra_kick:
                mid.note(ch, t, 60, kick_note, base_vel + accent + rng.normal(0, 6))
            if snare[s]:
                mid.note(ch, t, 60, snare_note, base_vel + 8 + rng.normal(0, 6))
            elif rng.random() < ghost:
                mid.note(ch, t, 40, 38, 35 + rng.normal(0, 8))
            if hat[s] and rng.random() < density:
                note = hat_note
                if open_hats and s % 4 == 2 and rng.random() < 0.5:
                    note = 46
                mid.note(ch, t, 60, note, base_vel - 15 + accent + rng.normal(0, 8))
            for p, pat in zip(perc, perc_pats):
                if pat[s]:
                    mid.note(ch, t, 60, p, base_vel - 25 + rng.normal(0, 10))


def compose_bass(song, mid):
    rng = song.rng
    ch = 0
    mid.program(ch, int(rng.choice(BASS_PROGRAMS)))
    mid.control(ch, 7, int(rng.integers(90, 127)))
    mid.control(ch, 10, int(np.clip(rng.normal(64, 6), 40, 88)))
    mid.control(ch, 91, int(rng.integers(0, 40)))
    base = int(rng.choice([24, 36]))
    style = rng.choice(["whole", "eighths", "rootfifth", "octave", "walking", "syncop", "syncop"])
    legato = rng.uniform(0.5, 0.98)
    steps = song.beats_per_bar * 4
    syncop = rng.random(steps) < rng.uniform(0.2, 0.5)
    syncop[0] = True
    vel = rng.uniform(80, 115)
    for start, length, deg in song.chords:
        root = song.degree_pitch(deg, base)
        while root < 28:
            root += 12
        while root > 50:
            root -= 12
        fifth = root + 7
        if style == "whole":
            mid.note(ch, start + song.human(), int(length * legato), root, vel)
            continue
        step = TICKS_PER_BEAT // 2 if style in ("eighths", "octave") else TICKS_PER_BEAT
        if style == "syncop":
            step = song.step_ticks
        t = start
        k = 0
        while t < start + length:
            if style == "eighths":
                p = root
            elif style == "octave":
                p = root + 12 * (k % 2)
            elif style == "rootfifth":
                p = root if k % 2 == 0 else fifth
            elif style == "walking":
                tones = [root, root + song.scale[2] - song.scale[0] + 0, fifth, root + 12]
                p = root if k == 0 else int(rng.choice(tones)) + int(rng.choice([0, 0, -1, 1, 2]))
            else:
                s = (t // song.step_ticks) % steps
                if not syncop[s]:
                    t += step
                    k += 1
                    continue
                p = int(rng.choice([root, root, root, fifth, root + 12]))
            dur = step * legato if style != "syncop" else song.step_ticks * rng.integers(1, 4) * legato
            mid.note(ch, t + song.human(), int(dur), p, vel + rng.normal(0, 8))
            t += step
            k += 1


def _voicing(song, deg, low, high):
    notes = song.chord_pitches(deg, 48)
    out = []
    for n in notes:
        while n < low:
            n += 12
        while n > high:
            n -= 12
        out.append(n)
    return sorted(set(out))


def compose_other(song, mid, with_lead):
    rng = song.rng
    kinds = ["pad", "comp", "guitar", "arp"]
    n = int(rng.integers(1, 4))
    chosen = list(rng.choice(kinds, size=n, replace=False))
    if with_lead:
        chosen.append("lead")
    steps = song.beats_per_bar * 4
    for idx, kind in enumerate(chosen):
        ch = idx + 1
        mid.control(ch, 7, int(rng.integers(70, 120)))
        mid.control(ch, 10, int(rng.integers(10, 118)))
        mid.control(ch, 91, int(rng.integers(0, 100)))
        mid.control(ch, 93, int(rng.integers(0, 60)))
        vel = rng.uniform(60, 110)
        if kind == "pad":
            mid.program(ch, int(rng.choice(PAD_PROGRAMS)))
            low = int(rng.integers(45, 60))
            for start, length, deg in song.chords:
                for p in _voicing(song, deg, low, low + 16):
                    mid.note(ch, start + song.human(), int(length * 0.97), p, vel)
        elif kind == "comp":
            mid.program(ch, int(rng.choice(COMP_PROGRAMS)))
            low = int(rng.integers(48, 62))
            pat = rng.random(steps) < rng.uniform(0.15, 0.5)
            pat[0] = True
            legato = rng.uniform(0.3, 0.95)
            for bar in range(song.bars):
                for s in range(steps):
                    if not pat[s]:
                        continue
                    t = song.step_tick(bar, s)
                    deg = song.chord_at(t)
                    dur = int(song.step_ticks * rng.integers(1, 5) * legato)
                    for p in _voicing(song, deg, low, low + 14):
                        mid.note(ch, t + song.human(4), dur, p, vel + rng.normal(0, 8))
        elif kind == "guitar":
            prog = int(rng.choice(GUITAR_PROGRAMS))
            mid.program(ch, prog)
            power = prog in (29, 30) and rng.random() < 0.7
            pat = rng.random(steps) < rng.uniform(0.2, 0.6)
            pat[0] = True
            legato = rng.uniform(0.3, 1.0)
            for bar in range(song.bars):
                for s in range(steps):
                    if not pat[s]:
                        continue
                    t = song.step_tick(bar, s)
                    deg = song.chord_at(t)
                    root = song.degree_pitch(deg, 36)
                    while root < 40:
                        root += 12
                    if power:
                        notes = [root, root + 7, root + 12]
                    else:
                        notes = _voicing(song, deg, 52, 70) + [root]
                    down = rng.random() < 0.6
                    dur = int(song.step_ticks * rng.integers(1, 5) * legato)
                    for j, p in enumerate(sorted(notes, reverse=not down)):
                        mid.note(ch, t + j * int(rng.integers(5, 25)), dur, p, vel + rng.normal(0, 8))
        elif kind == "arp":
            mid.program(ch, int(rng.choice(ARP_PROGRAMS)))
            low = int(rng.integers(55, 72))
            rate = int(rng.choice([1, 2, 2, 4]))
            order = rng.choice(["up", "down", "updown", "random"])
            legato = rng.uniform(0.4, 1.0)
            k = 0
            for bar in range(song.bars):
                for s in range(0, steps, rate):
                    t = song.step_tick(bar, s)
                    notes = _voicing(song, song.chord_at(t), low, low + 14)
                    notes = notes + [n + 12 for n in notes]
                    if order == "up":
                        p = notes[k % len(notes)]
                    elif order == "down":
                        p = notes[-1 - k % len(notes)]
                    elif order == "updown":
                        cyc = notes + notes[-2:0:-1]
                        p = cyc[k % len(cyc)]
                    else:
                        p = int(rng.choice(notes))
                    mid.note(ch, t + song.human(3), int(song.step_ticks * rate * legato), p,
                             vel + rng.normal(0, 6))
                    k += 1
        else:  # countermelody
            mid.program(ch, int(rng.choice(LEAD_PROGRAMS)))
            melody = compose_melody(song, int(rng.integers(60, 76)), density=rng.uniform(0.3, 0.7))
            for t, d, p in melody:
                mid.note(ch, t, d, p, vel + rng.normal(0, 8))
    return chosen


def compose_melody(song, centre, density=0.6):
    """Phrases of notes (tick, duration, pitch) following the chords."""
    rng = song.rng
    notes = []
    total = song.bars * song.bar_ticks
    t = int(rng.integers(0, 2)) * TICKS_PER_BEAT
    degree = int(rng.integers(0, 7))
    base = centre - 6
    while t < total:
        phrase_len = int(rng.choice([1, 2, 2, 4])) * song.bar_ticks // 2
        end = min(total, t + phrase_len)
        while t < end:
            dur_steps = int(rng.choice([1, 2, 2, 2, 3, 4, 4, 6, 8], p=None))
            dur = dur_steps * song.step_ticks
            if rng.random() < density:
                chord = song.chord_at(t)
                if (t % TICKS_PER_BEAT) == 0 and rng.random() < 0.6:
                    degree = chord + int(rng.choice([0, 2, 4])) + 7 * int(np.round((degree - chord) / 7))
                else:
                    degree += int(rng.choice([-2, -1, -1, 1, 1, 2, 0, 3, -3]))
                pitch = song.degree_pitch(degree, base - song.root)
                while pitch < centre - 9:
                    degree += 7
                    pitch += 12
                while pitch > centre + 10:
                    degree -= 7
                    pitch -= 12
                notes.append((t + song.human(6), int(dur * rng.uniform(0.7, 1.0)), pitch))
            t += dur
        t += int(rng.choice([1, 2, 2, 3, 4])) * TICKS_PER_BEAT // 2
    return notes


# --------------------------------------------------------------------------------------------
# Rendering


def render_midi(mid, workdir, name, reverb, soundfont):
    """One part through libfluidsynth (fluid.py), the soundfont loaded once per process, or
    through TiMidity++ (timidity.py) where the source is a patch set's configuration."""
    if soundfont.endswith(".cfg"):
        return timidity.render(mid.events, mid.bpm, TICKS_PER_BEAT, soundfont, reverb)
    return fluid.render(mid.events, mid.bpm, TICKS_PER_BEAT, soundfont, reverb)


def _read_voice(path):
    sr, data = scipy.io.wavfile.read(path)
    data = data.astype(np.float32)
    if data.ndim > 1:
        data = data.mean(axis=1)
    data /= 32768.0
    g = np.gcd(SR, sr)
    data = scipy.signal.resample_poly(data, SR // g, sr // g)
    # trim leading and trailing silence
    env = np.convolve(np.abs(data), np.ones(256) / 256, mode="same")
    idx = np.nonzero(env > 0.01 * (env.max() + 1e-9))[0]
    if len(idx) == 0:
        return np.zeros(1, np.float32)
    return data[idx[0]:idx[-1] + 1].astype(np.float32)


class Voice:
    """One synthetic singer: an engine (espeak-ng, flite or festival) and its settings."""

    def __init__(self, rng, pool):
        engines = ["espeak"] * 5 + ["flite"] * 2 * bool(pool["flite_voices"]) + \
                  ["festival"] * 2 * bool(pool["festival_voices"])
        self.engine = str(rng.choice(engines))
        self.pitch = int(rng.integers(20, 80))
        self.speed = int(rng.integers(90, 180))
        if self.engine == "espeak":
            female = rng.random() < 0.5
            variant = str(rng.choice(pool["espeak_variants_f"] if female else pool["espeak_variants_m"]))
            self.name = str(rng.choice(pool["espeak_langs"])) + "+" + variant
        elif self.engine == "flite":
            self.name = str(rng.choice(pool["flite_voices"]))
        else:
            self.name = str(rng.choice(pool["festival_voices"]))
        # timbre: a formant shift by resampling before the pitch is set (0.85..1.2)
        self.formant = float(np.exp(rng.uniform(np.log(0.85), np.log(1.2))))

    def label(self):
        return "%s:%s" % (self.engine, self.name)

    def say(self, text, workdir, speed=None):
        path = os.path.join(workdir, "say.wav")
        speed = speed or self.speed
        if self.engine == "espeak":
            cmd = ["espeak-ng", "-v", self.name, "-p", str(self.pitch), "-s", str(speed), "-a", "150",
                   "-w", path, text]
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elif self.engine == "flite":
            stretch = "%.3f" % (150.0 / speed)
            cmd = ["flite", "-voice", self.name, "--setf", "duration_stretch=" + stretch,
                   "-t", text, "-o", path]
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            stretch = 150.0 / speed
            cmd = ["text2wave", "-eval", "(voice_%s)" % self.name, "-eval",
                   "(Parameter.set 'Duration_Stretch %.3f)" % stretch, "-o", path]
            subprocess.run(cmd, input=text.encode(), check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        x = _read_voice(path)
        if self.formant != 1.0 and len(x) > 16:
            n = int(len(x) / self.formant)
            x = np.interp(np.arange(n) * self.formant, np.arange(len(x)), x).astype(np.float32)
        return x


def estimate_f0(x):
    """Median autocorrelation pitch of the louder frames, Hz (None if unvoiced)."""
    frame = 2048
    f0s = []
    if len(x) < frame:
        return None
    energy = [np.sum(x[i:i + frame] ** 2) for i in range(0, len(x) - frame, 512)]
    thresh = 0.3 * max(energy)
    for k, i in enumerate(range(0, len(x) - frame, 512)):
        if energy[k] < thresh:
            continue
        seg = x[i:i + frame] * np.hanning(frame)
        ac = np.fft.irfft(np.abs(np.fft.rfft(seg, 4096)) ** 2)[:frame]
        lo, hi = SR // 500, SR // 60
        lag = lo + int(np.argmax(ac[lo:hi]))
        if ac[lag] > 0.3 * ac[0]:
            f0s.append(SR / lag)
    return float(np.median(f0s)) if f0s else None


def shift_and_fit(x, ratio, length, f_target, vibrato=(0.0, 5.0), glide=(1.0, 0), rng=None):
    """Resample by a pitch contour (ratio > 1 shifts up): the note's ratio with vibrato
    (depth in semitones, rate in Hz) and a glide from a start ratio over its first samples;
    fitted to length by looping the vowel."""
    n_guess = int(len(x) / ratio) + 2
    t = np.arange(max(n_guess, length)) / SR
    depth, rate = vibrato
    semis = depth * np.sin(2 * np.pi * rate * t + (rng.uniform(0, 6.28) if rng is not None else 0))
    g_ratio, g_len = glide
    if g_len > 0 and g_ratio != 1.0:
        k = min(g_len, len(t))
        semis[:k] += 12 * np.log2(g_ratio) * (1 - np.arange(k) / k)
    r = ratio * 2 ** (semis / 12)
    pos = np.concatenate([[0.0], np.cumsum(r[:-1])])
    pos = pos[pos < len(x) - 1]
    if len(pos) < 16:
        return np.zeros(length, np.float32)
    y = np.interp(pos, np.arange(len(x)), x).astype(np.float32)
    if len(y) < length:
        period = max(8, int(round(SR / f_target)))
        seg_len = period * max(2, int(round(0.03 * SR / period)))
        env = np.convolve(y ** 2, np.ones(512), mode="same")
        lo, hi = len(y) // 5, max(len(y) // 5 + 1, 4 * len(y) // 5)
        centre = lo + int(np.argmax(env[lo:hi]))
        a = max(0, centre - seg_len)
        seg = y[a:a + seg_len]
        if len(seg) == seg_len and seg_len > 0:
            reps = int(np.ceil((length - len(y)) / seg_len)) + 1
            fill = np.tile(seg, reps)[:length - len(y)]
            y = np.concatenate([y[:a + seg_len], fill, y[a + seg_len:]])
            # the looped part gets the vibrato too: a slow amplitude and pitch-free wobble
            if depth > 0:
                tt = np.arange(len(y)) / SR
                y = y * (1 + 0.15 * depth * np.sin(2 * np.pi * rate * tt)).astype(np.float32)
    y = y[:length]
    if len(y) < length:
        y = np.pad(y, (0, length - len(y)))
    fade = min(len(y), int(0.02 * SR))
    if fade > 0:
        y[-fade:] *= np.linspace(1, 0, fade)
        y[:64] *= np.linspace(0, 1, min(64, len(y)))
    return y


def synth_reverb(rng, x, rt60, wet):
    n = int(rt60 * SR * 1.1)
    t = np.arange(n) / SR
    ir = rng.standard_normal((2, n)).astype(np.float32) * np.exp(-6.9 * t / rt60)
    ir = scipy.signal.lfilter([0.4], [1, -0.6], ir, axis=1)
    pre = int(rng.uniform(0.005, 0.04) * SR)
    ir = np.pad(ir, ((0, 0), (pre, 0)))
    ir /= np.sqrt(np.sum(ir ** 2, axis=1, keepdims=True)) + 1e-9
    mono = x.mean(axis=0)
    tail = np.stack([scipy.signal.fftconvolve(mono, ir[c])[:x.shape[1]] for c in range(2)])
    return (x * (1 - wet) + tail * wet * 0.7).astype(np.float32)


def pan_mono(x, pan):
    """Constant-power pan of a mono signal, pan in [-1, 1]."""
    angle = (pan + 1) * np.pi / 4
    return np.stack([x * np.cos(angle), x * np.sin(angle)]).astype(np.float32)


def sung_vocals(song, melody, n_samples, workdir, pool):
    """Synthetic-voice syllables shifted onto the melody notes, or spoken phrases."""
    rng = song.rng
    voice = Voice(rng, pool)
    out = np.zeros(n_samples + SR, np.float32)
    sec_per_tick = 60.0 / song.bpm / TICKS_PER_BEAT
    spoken = rng.random() < 0.15
    cache = {}
    if spoken:
        t = int(rng.integers(0, 2)) * song.bar_ticks
        while t * sec_per_tick * SR < n_samples:
            words = " ".join(str(w) for w in rng.choice(WORDS, size=int(rng.integers(2, 7))))
            x = voice.say(words, workdir, int(rng.integers(140, 230)))
            start = int(t * sec_per_tick * SR)
            seg = x[: len(out) - start]
            out[start:start + len(seg)] += seg
            t += int(rng.choice([1, 2])) * song.bar_ticks
        return out[:n_samples], voice.label()
    words = [str(w) for w in rng.choice(SYLLABLES, size=int(rng.integers(4, 14)), replace=False)]
    vib_depth = float(rng.choice([0.0, rng.uniform(0.1, 0.6), rng.uniform(0.2, 0.9)]))
    vib_rate = float(rng.uniform(4.0, 7.0))
    glide_prob = float(rng.uniform(0.0, 0.6))
    prev = None
    for k, (tick, dur, pitch) in enumerate(melody):
        start = max(0, int(tick * sec_per_tick * SR))
        if start >= n_samples:
            break
        length = max(256, int(dur * sec_per_tick * SR))
        word = words[k % len(words)] if rng.random() < 0.7 else str(rng.choice(words))
        if word not in cache:
            x = voice.say(word, workdir)
            cache[word] = (x, estimate_f0(x))
        x, f0 = cache[word]
        f_target = 440.0 * 2 ** ((pitch - 69) / 12)
        if f0 is None:
            ratio = 1.0
        else:
            ratio = float(np.clip(f_target / f0, 0.35, 3.0))
        glide = (1.0, 0)
        if prev is not None and rng.random() < glide_prob:
            glide = (float(np.clip(2 ** ((prev - pitch) / 12), 0.5, 2.0)), int(rng.uniform(0.03, 0.12) * SR))
        y = shift_and_fit(x, ratio, length, f_target, (vib_depth, vib_rate), glide, rng)
        y *= rng.uniform(0.7, 1.0)
        seg = y[: len(out) - start]
        out[start:start + len(seg)] += seg
        prev = pitch
    return out[:n_samples], voice.label()


def rms_db(x):
    return 10 * np.log10(np.mean(x.astype(np.float64) ** 2) + 1e-12)


class NoteRecorder(MidiFile):
    """Collects a part's notes for the drum sampler; with `write_midi`, also keeps them as MIDI."""

    def __init__(self, bpm, write_midi=False):
        super().__init__(bpm)
        self.write_midi = write_midi
        self.notes = []

    def note(self, ch, start, duration, pitch, velocity):
        if self.write_midi:
            super().note(ch, start, duration, pitch, velocity)
        if 0 <= pitch <= 127 and duration > 0:
            self.notes.append((max(0, int(start)), int(pitch), max(1, min(127, int(velocity)))))


def samples_per_tick(song):
    return 60.0 / song.bpm / TICKS_PER_BEAT * SR


def sampler_events(song, rec):
    """A recorded part's notes as drum-sampler events (sample, pitch, velocity)."""
    scale = samples_per_tick(song)
    return [(int(t * scale), p, v) for t, p, v in rec.notes]


def layer_kick(rng, pool, events, drums, label):
    """With the pool's chance, a procedural kick (drumkit.SynthKit) on the drum part's kick notes,
    from well under to well over the kit's own kick."""
    if not pool.get("kick_layer", 0.0) or rng.random() >= pool["kick_layer"]:
        return drums, label
    kick = drumkit.SynthKit(rng, roles=("kick",))
    layer = kick.render([e for e in events if drumkit.GM_ROLES.get(e[1]) == "kick"], drums.shape[1], rng)
    if not np.any(layer):
        return drums, label
    gain = 10 ** ((rms_db(drums) - rms_db(layer) + rng.uniform(-12, 6)) / 20)
    return drums + layer * gain, label + "+synth-kick"


def render_kit_drums(song, rng, pool, total):
    """The drum part through a sampled kit of the pool (or, with the pool's chance, a kit put
    together from single drum samples), with an optional percussion kit."""
    if pool.get("real_kit", 0.0) and rng.random() < pool["real_kit"]:
        kit = realsrc.RealKit()
    elif pool.get("one_shot_kits", 0.0) and rng.random() < pool["one_shot_kits"]:
        kit = drumkit.OneShotKit(rng)
    elif pool.get("synth_kits", 0.0) and rng.random() < pool["synth_kits"]:
        kit = drumkit.SynthKit(rng)
    else:
        kit = drumkit.load(os.path.join(sources.KITS, str(rng.choice(pool["kits"]))))
    rec = NoteRecorder(song.bpm)
    compose_drums(song, rec)
    events = sampler_events(song, rec)
    out = kit.render(events, total, rng)
    label = os.path.basename(kit.folder)
    out, label = layer_kick(rng, pool, events, out, label)
    if pool["percussion_kits"] and rng.random() < 0.25:
        perc = drumkit.load(os.path.join(sources.KITS, str(rng.choice(pool["percussion_kits"]))))
        steps = [song.step_tick(b, s) for b in range(song.bars) for s in range(song.beats_per_bar * 4)]
        pat = rng.random(len(steps)) < rng.uniform(0.1, 0.4)
        notes = [int(n) for n in rng.choice([60, 61, 62, 63, 64, 69, 70, 75, 54], size=3)]
        scale = samples_per_tick(song)
        pev = [(int(t * scale), notes[i % 3], int(rng.uniform(50, 110)))
               for i, (t, on) in enumerate(zip(steps, pat)) if on]
        p = perc.render(pev, total, rng)
        out += p * 10 ** (rng.uniform(-14, -4) / 20)
        label += "+" + os.path.basename(perc.folder)
    pan = float(np.clip(rng.normal(0, 0.1), -0.4, 0.4))
    out[0] *= np.sqrt(1 - pan)
    out[1] *= np.sqrt(1 + pan)
    return out, label


# --------------------------------------------------------------------------------------------
# Production (the pools with "production": train-pro): more ways to make a voice, a vocal stack,
# recorded instruments and kits, distorted guitars, layered synths, and the mix chain of mixchain.py


def _vocal_chain(rng, x):
    """A lead or backing voice [2, n] as it goes to the mix: high-pass, equaliser, compressor,
    sometimes saturation."""
    b, a = scipy.signal.butter(2, rng.uniform(70, 160), "highpass", fs=SR)
    x = scipy.signal.lfilter(b, a, x, axis=-1).astype(np.float32)
    x = augment.equalise(x, rng)
    if rng.random() < 0.8:
        x = augment.compress(x, rng)
    if rng.random() < 0.3:
        x = augment.saturate(x, rng)
    return x


def _contour(rng, pitch, length, prev, vib):
    """The sung pitch of a note (Hz per sample): a scoop or a glide from the previous note, then
    vibrato after a delay."""
    t = np.arange(length) / SR
    semis = np.zeros(length)
    if prev is not None and rng.random() < 0.4:
        semis += (prev - pitch) * np.exp(-t / rng.uniform(0.02, 0.08))
    elif rng.random() < 0.5:
        semis -= rng.uniform(0.3, 1.5) * np.exp(-t / rng.uniform(0.02, 0.06))
    depth, rate, delay = vib
    semis += depth * np.clip((t - delay) / 0.15, 0, 1) * np.sin(2 * np.pi * rate * t + rng.uniform(0, 6.3))
    return 440.0 * 2 ** ((pitch - 69 + semis) / 12)


class SyllableSource:
    """Syllables to sing: cut from real read speech (realsrc.speech) or spoken by a synthetic voice."""

    def __init__(self, rng, pool, workdir, real):
        self.rng, self.workdir, self.real = rng, workdir, real
        self.voice = None if real else Voice(rng, pool)
        self.cache = {}
        if real:
            speech = realsrc.require("real speech", realsrc.speech())
            # one speaker's recording per song, a few files of it
            self.files = [speech[int(i)][1] for i in rng.choice(len(speech), size=min(4, len(speech)), replace=False)]

    def label(self):
        return "real-speech" if self.real else self.voice.label()

    def take(self):
        rng = self.rng
        if self.real:
            k = int(rng.integers(len(self.files)))
            if k not in self.cache:
                self.cache[k] = psola.syllables(self.files[k])
            pieces = self.cache[k]
            if not pieces:
                return None
            a, b = pieces[int(rng.integers(len(pieces)))]
            x = self.files[k][a:b]
        else:
            word = str(rng.choice(SYLLABLES))
            if word not in self.cache:
                self.cache[word] = self.voice.say(word, self.workdir)
            x = self.cache[word]
        return x if len(x) > 1024 else None


def psola_vocals(song, melody, n_samples, source):
    """A melody sung by pitch-synchronous overlap-add of syllables (psola.py): the speaker's
    formants kept, the pitch on the notes with scoops, glides and vibrato."""
    rng = song.rng
    out = np.zeros(n_samples + SR, np.float32)
    sec_per_tick = 60.0 / song.bpm / TICKS_PER_BEAT
    vib = (float(rng.choice([0.0, rng.uniform(0.1, 0.5), rng.uniform(0.3, 0.8)])), rng.uniform(4.5, 6.5),
           rng.uniform(0.1, 0.3))
    prev = None
    for tick, dur, pitch in melody:
        start = max(0, int(tick * sec_per_tick * SR))
        if start >= n_samples:
            break
        length = max(2048, int(dur * sec_per_tick * SR))
        x = source.take()
        if x is None:
            continue
        y = psola.sing(x, psola.f0_track(x), [(length, _contour(rng, pitch, length, prev, vib))])
        y *= rng.uniform(0.6, 1.0) / (np.max(np.abs(y)) + 1e-9)
        seg = y[:len(out) - start]
        out[start:start + len(seg)] += seg
        prev = pitch
    return out[:n_samples]


def real_singing(song, n_samples):
    """Phrases of real singing (realsrc.singing) from bar starts, shifted by a few semitones now
    and then (PSOLA, formants kept)."""
    rng = song.rng
    clips = realsrc.require("real singing", realsrc.singing())
    out = np.zeros(n_samples, np.float32)
    t = int(rng.integers(0, 2)) * song.bar_ticks
    spb = 60.0 / song.bpm / TICKS_PER_BEAT * SR
    while t * spb < n_samples:
        name, x = clips[int(rng.integers(len(clips)))]
        length = int(rng.uniform(1.0, 5.0) * SR)
        a = int(rng.integers(0, max(1, len(x) - length)))
        y = x[a:a + length].copy()
        if rng.random() < 0.4 and len(y) > 8192:
            f0 = psola.f0_track(y)
            voiced = np.nonzero(f0 > 0)[0]
            if len(voiced) > 2:
                # the singer's own line, moved by whole semitones (unvoiced hops take their neighbours' pitch)
                track = np.interp(np.arange(len(y)) / 256.0, voiced, f0[voiced])
                y = psola.sing(y, f0, [(len(y), track * 2 ** (int(rng.integers(-3, 4)) / 12))])
        fade = min(len(y) // 4, 2048)
        y[:fade] *= np.linspace(0, 1, fade)
        y[len(y) - fade:] *= np.linspace(1, 0, fade)
        start = int(t * spb)
        seg = y[:n_samples - start]
        out[start:start + len(seg)] += seg
        t += int(rng.choice([1, 2, 2, 4])) * song.bar_ticks
    return out


def _shift(x, semis):
    """A voice moved by `semis` semitones by resampling (its formants move too), same length."""
    ratio = 2 ** (semis / 12)
    pos = np.arange(x.shape[-1]) * ratio
    return np.stack([np.interp(pos, np.arange(x.shape[-1]), c, right=0.0) for c in np.atleast_2d(x)]).astype(np.float32)


def vocal_stack(song, lead, melody, pool, wd, sf, reverb, info):
    """Around a lead [2, n]: doubled takes, a harmony, a backing choir and vocal chops, each as an
    engineer would place it."""
    rng = song.rng
    n = lead.shape[1]
    ref = rms_db(lead)
    out = lead.copy()
    parts = []
    if rng.random() < 0.5:  # doubles: the lead again, a little late and detuned, left and right
        for side in (-1, 1):
            d = int(rng.uniform(0.008, 0.035) * SR)
            take = _shift(np.pad(lead.mean(axis=0), (d, 0))[:n], rng.uniform(-0.12, 0.12))
            take = _vocal_chain(rng, np.broadcast_to(take, (2, n)).copy())
            out += pan_mono(take[0], side * rng.uniform(0.4, 0.95)) * 10 ** ((ref - rms_db(take) - rng.uniform(4, 10)) / 20)
        parts.append("doubles")
    if rng.random() < 0.4:  # a harmony a third or a fifth away
        take = _shift(lead.mean(axis=0), float(rng.choice([3, 4, -3, -4, 7, -5])))
        out += pan_mono(take[0], rng.uniform(-0.7, 0.7)) * 10 ** ((ref - rms_db(take) - rng.uniform(4, 10)) / 20)
        parts.append("harmony")
    if rng.random() < 0.3:  # a backing choir on the chords
        mid = MidiFile(song.bpm)
        mid.program(1, int(rng.choice([52, 53, 54])))
        mid.control(1, 7, 100)
        mid.control(1, 91, int(rng.integers(40, 110)))
        for start, length, deg in song.chords:
            for p in _voicing(song, deg, 52, 74):
                mid.note(1, start, int(length * 0.95), p, 80)
        choir = render_midi(mid, wd, "choir", reverb, sf)[:, :n]
        choir = np.pad(choir, ((0, 0), (0, n - choir.shape[1])))
        out += choir * 10 ** ((ref - rms_db(choir) - rng.uniform(6, 14)) / 20)
        parts.append("choir")
    if rng.random() < 0.25:  # chops: slices of the lead on a grid, repitched
        spt = samples_per_tick(song)
        loud = [t for t, d, p in melody if 0 <= t * spt < n - SR]
        if loud:
            chops = np.zeros(n + SR, np.float32)
            grid = rng.random(song.beats_per_bar * 4) < rng.uniform(0.2, 0.5)
            for bar in range(song.bars):
                if rng.random() < 0.5:
                    continue
                for s in np.nonzero(grid)[0]:
                    t = int(song.step_tick(bar, int(s)) * spt)
                    if t >= n:
                        continue
                    a = int(rng.choice(loud) * spt)
                    sl = _shift(lead.mean(axis=0)[a:a + int(rng.uniform(0.06, 0.25) * SR)], float(rng.choice([0, 0, 5, 7, 12, -5])))[0]
                    sl *= np.hanning(len(sl)) ** 0.25
                    chops[t:t + len(sl)] += sl[:len(chops) - t]
            chops = pan_mono(chops[:n], rng.uniform(-0.5, 0.5))
            if rms_db(chops) > -90:
                out += chops * 10 ** ((ref - rms_db(chops) - rng.uniform(0, 8)) / 20)
                parts.append("chops")
    info["vocal_stack"] = parts
    return out


def produced_vocals(song, melody, total, wd, pool, sf, reverb, info):
    """The lead, made one of five ways, through a vocal chain, then its stack."""
    rng = song.rng
    ways = ["psola-real", "psola-real", "psola-synth", "psola-synth", "resample", "real", "real", "gm"]
    if not realsrc.speech():
        ways = [w for w in ways if w != "psola-real"]
    if not realsrc.singing():
        ways = [w for w in ways if w != "real"]
    way = str(rng.choice(ways))
    if way.startswith("psola"):
        source = SyllableSource(rng, pool, wd, real=way == "psola-real")
        mono = psola_vocals(song, melody, total, source)
        info["voice"] = source.label()
    elif way == "resample":
        mono, info["voice"] = sung_vocals(song, melody, total, wd, pool)
    elif way == "real":
        mono = real_singing(song, total)
        info["voice"] = "real-singing"
    else:
        mono = None
    if mono is None:
        mid = MidiFile(song.bpm)
        mid.program(0, int(rng.choice(VOICE_PROGRAMS)))
        mid.control(0, 7, 110)
        for t, d, p in melody:
            mid.note(0, t, d, p, rng.uniform(80, 115))
        lead = render_midi(mid, wd, "vocals", reverb, sf)[:, :total]
        lead = np.pad(lead, ((0, 0), (0, total - lead.shape[1])))
        info["voice"] = "gm:" + os.path.basename(sf)
    else:
        lead = pan_mono(mono / (np.max(np.abs(mono)) + 1e-9) * 0.5, float(np.clip(rng.normal(0, 0.1), -0.3, 0.3)))
    info["vocal_mode"] = way
    lead = _vocal_chain(rng, lead)
    return vocal_stack(song, lead, melody, pool, wd, sf, reverb, info)


def amp(x, rng):
    """A driven guitar amplifier and a cabinet on a part [2, n]: pre-emphasis, asymmetric
    clipping, a mid scoop and the cabinet's low-pass."""
    b, a = augment.peaking(rng.uniform(500, 1500), rng.uniform(3, 10), 0.7)
    y = scipy.signal.lfilter(b, a, x, axis=-1)
    drive = 10 ** (rng.uniform(15, 35) / 20) / (np.sqrt(np.mean(y ** 2)) * 3 + 1e-9)
    bias = rng.uniform(0, 0.4)
    y = np.tanh(drive * y + bias) - np.tanh(bias)
    b, a = augment.peaking(rng.uniform(250, 700), -rng.uniform(2, 8), 1.0)
    y = scipy.signal.lfilter(b, a, y, axis=-1)
    b, a = scipy.signal.butter(4, rng.uniform(3500, 6500), fs=SR)
    return scipy.signal.lfilter(b, a, y, axis=-1).astype(np.float32)


def power_guitars(song, rng, wd, pool, reverb):
    """Two takes of distorted power chords (a soundfont's guitar or a recorded one through the
    sampler), hard left and right."""
    takes = []
    pattern = rng.random(song.beats_per_bar * 4) < rng.uniform(0.3, 0.8)
    pattern[0] = True
    for side in range(2):
        mid = MidiFile(song.bpm)
        prog = int(rng.choice([27, 28, 29, 30]))
        mid.program(2, prog)
        mid.control(2, 7, 110)
        for bar in range(song.bars):
            for s in np.nonzero(pattern)[0]:
                t = song.step_tick(bar, int(s)) + song.human(10)
                root = song.degree_pitch(song.chord_at(t), 36)
                while root < 40:
                    root += 12
                for p in (root, root + 7, root + 12):
                    mid.note(2, t, int(song.step_ticks * rng.uniform(0.7, 1.8)), p, rng.uniform(90, 120))
        if pool.get("real_inst") and rng.random() < 0.5:
            x = sampler.render(mid.events, mid.bpm, TICKS_PER_BEAT, np.random.default_rng(int(rng.integers(2 ** 32))), real=1.0)
        else:
            x = render_midi(mid, wd, "guitar", reverb, str(rng.choice(pool["soundfonts"])))
        takes.append(amp(x, rng).mean(axis=0))
    n = min(len(t) for t in takes)
    return np.stack([takes[0][:n], takes[1][:n]])


def make_song(seed_tuple, seconds, split="train"):
    """Returns (stems float32 [4, 2, n], info dict). `split` chooses the source pool."""
    pool = sources.pool_for(split)
    rng = np.random.default_rng(list(seed_tuple))
    song = Song(rng, seconds)

    def soundfont():
        return str(rng.choice(pool["soundfonts"]))
    n = int(seconds * SR)
    info = {"bpm": round(song.bpm, 2), "root": song.root}
    reverb = (rng.uniform(0.2, 0.9), rng.uniform(0.0, 0.6), rng.uniform(0.5, 1.0),
              rng.uniform(0.3, 0.9), int(rng.random() < 0.5))
    offset = int(rng.uniform(0, 2.0) * SR)
    total = offset + n

    def melodic(mid, name, sf):
        """A bass or other part through the soundfont, or (with the pool's chances) procedural
        instruments or the sampler."""
        for key, engine in (("synth", synth), ("sampler", sampler)):
            if pool.get(key, 0.0) and rng.random() < pool[key]:
                part_rng = np.random.default_rng(int(rng.integers(2 ** 32)))
                # the sampler's recorded instruments draw nothing from part_rng at a chance of 0
                extra = ({"piano": pool.get("sampler_piano", 0.0), "multi": pool.get("sampler_multi", 0.0)}
                         if key == "sampler" else {})
                if key == "sampler" and pool.get("real_inst"):
                    extra["real"] = pool["real_inst"]
                x = engine.render(mid.events, mid.bpm, TICKS_PER_BEAT, part_rng, **extra)
                if rng.random() < 0.6:
                    x = synth_reverb(rng, x, rng.uniform(0.3, 2.0), rng.uniform(0.05, 0.35))
                return x, key
        return render_midi(mid, wd, name, reverb, sf), os.path.basename(sf)

    def fit(x):
        x = x[:, offset:offset + n]
        if x.shape[1] < n:
            x = np.pad(x, ((0, 0), (0, n - x.shape[1])))
        return x

    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR")) as wd:
        # vocals
        centre = int(rng.integers(52, 74))
        melody = compose_melody(song, centre, density=rng.uniform(0.55, 0.9))
        mode = rng.choice(["voice", "voice", "voice", "voice", "gm", "gm", "both"])
        vocals = np.zeros((2, total), np.float32)
        if pool.get("production"):
            mode = "produced"
            vocals = produced_vocals(song, melody, total, wd, pool, soundfont(), reverb, info)
        if mode in ("gm", "both"):
            mid = MidiFile(song.bpm)
            mid.program(0, int(rng.choice(VOICE_PROGRAMS)))
            mid.control(0, 7, 110)
            mid.control(0, 10, int(np.clip(rng.normal(64, 12), 20, 108)))
            mid.control(0, 91, int(rng.integers(0, 90)))
            vib = rng.uniform(0, 60)
            for t, d, p in melody:
                mid.note(0, t, d, p, rng.uniform(80, 115))
                for j in range(1, d // 60):
                    mid.pitch_bend(0, vib * np.sin(j * 0.9), t + j * 60)
            if rng.random() < 0.35:  # backing choir
                mid.program(1, int(rng.choice([52, 53])))
                mid.control(1, 7, int(rng.integers(50, 90)))
                mid.control(1, 10, int(rng.integers(20, 108)))
                mid.control(1, 91, int(rng.integers(40, 110)))
                for start, length, deg in song.chords:
                    for p in _voicing(song, deg, 55, 72):
                        mid.note(1, start, int(length * 0.95), p, 70)
            sf = soundfont()
            info["vocal_soundfont"] = os.path.basename(sf)
            v = render_midi(mid, wd, "vocals", reverb, sf)
            vocals[:, :min(total, v.shape[1])] += v[:, :total]
        if mode in ("voice", "both"):
            sung, voice = sung_vocals(song, melody, total, wd, pool)
            info["voice"] = voice
            peak = np.max(np.abs(sung)) + 1e-9
            st = pan_mono(sung / peak * 0.5, float(np.clip(rng.normal(0, 0.25), -0.8, 0.8)))
            if rng.random() < 0.8:
                st = synth_reverb(rng, st, rng.uniform(0.3, 2.5), rng.uniform(0.05, 0.45))
            if mode == "both":
                st *= 10 ** ((rms_db(vocals) - rms_db(st)) / 20)
            vocals += st
        info.setdefault("vocal_mode", str(mode))

        # the pools with "trap": with that chance, 808 bass and trap drums (modern.py)
        trap = bool(pool.get("trap")) and song.beats_per_bar == 4 and rng.random() < pool["trap"]
        if trap:
            drums, bass, kicks, info["drums"] = modern.trap_parts(song, rng, pool, total)
            info["bass"] = "808"
        else:
            mid = MidiFile(song.bpm)
            compose_bass(song, mid)
            bass, info["bass"] = melodic(mid, "bass", soundfont())
            if rng.random() < 0.55:
                drums, info["drums"] = render_kit_drums(song, rng, pool, total)
            else:
                mid = NoteRecorder(song.bpm, write_midi=True)
                compose_drums(song, mid)
                sf = soundfont()
                drums = render_midi(mid, wd, "drums", reverb, sf)
                drums, info["drums"] = layer_kick(rng, pool, sampler_events(song, mid), drums, os.path.basename(sf))
        mid = MidiFile(song.bpm)
        info["other"] = compose_other(song, mid, with_lead=rng.random() < 0.35)
        other, info["other_soundfont"] = melodic(mid, "other", soundfont())
        if trap and rng.random() < 0.5:
            other = modern.duck(other, kicks, rng, total)
            info["other_ducked"] = True
        if pool.get("production"):
            if rng.random() < pool.get("layers", 0.0):  # a second, synthesised layer of the same parts
                layer = synth.render(mid.events, mid.bpm, TICKS_PER_BEAT, np.random.default_rng(int(rng.integers(2 ** 32))))
                k = min(other.shape[1], layer.shape[1])
                other = other[:, :k] + layer[:, :k] * 10 ** ((rms_db(other) - rms_db(layer) + rng.uniform(-8, 0)) / 20)
                info["other_layer"] = "synth"
            if rng.random() < pool.get("guitars", 0.0):
                g = power_guitars(song, rng, wd, pool, reverb)
                k = min(other.shape[1], g.shape[1])
                other = other[:, :k] + g[:, :k] * 10 ** ((rms_db(other) - rms_db(g) + rng.uniform(-6, 3)) / 20)
                info["guitars"] = "power"

    stems = [fit(vocals), fit(bass), fit(drums), fit(other)]
    if pool.get("production"):
        return mixchain.produce(np.stack(stems), rng, song.bpm), info
    # mix balance: each stem at a random level relative to the others
    levels = [rng.normal(-16, 3), rng.normal(-19, 3), rng.normal(-17, 3), rng.normal(-18, 3)]
    out = np.zeros((4, 2, n), np.float32)
    for i, (x, lvl) in enumerate(zip(stems, levels)):
        r = rms_db(x)
        if r < -90:
            continue
        # random stereo width per stem
        w = rng.uniform(0.3, 1.0) if rng.random() < 0.5 else 1.0
        mid_s, side = (x[0] + x[1]) / 2, (x[0] - x[1]) / 2 * w
        x = np.stack([mid_s + side, mid_s - side])
        out[i] = x * 10 ** ((lvl - r) / 20)
    peak = max(np.max(np.abs(out.sum(axis=0))), np.max(np.abs(out))) + 1e-9
    out *= 0.9 / peak
    return out, info
