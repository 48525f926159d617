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
import drumkit
import fluid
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
    if pool.get("one_shot_kits", 0.0) and rng.random() < pool["one_shot_kits"]:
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
        info["vocal_mode"] = str(mode)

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

    stems = [fit(vocals), fit(bass), fit(drums), fit(other)]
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
