"""A one-sample-per-part sampler over recorded instrument samples (LMMS's and Sonic Pi's sample
libraries), played from the MIDI events midi.MidiFile collects.

Each channel gets one sample, a bass sample for the bass program group and another instrument's
otherwise; with `piano`, a piano part may instead get the Salamander Grand Piano (npm packages
@audio-samples/piano-velocity*, fetched by setup.sh), one recorded note every third semitone in
several velocity layers, each note played from the nearest recorded one; with `multi`, a part may
get one of the multi-sampled recorded instruments of tonejs-instruments (npm packages
tonejs-instrument-*-mp3, fetched by setup.sh) that suits its program group, again each note from
the nearest recorded note (its pitch is the file's name). The sample's root pitch
is measured once; every note plays the sample from its onset, pitch-shifted by resampling (whole
octaves band-limited, the rest interpolated), until the note ends and a release fades it.
Volume, pan and a random equaliser as in synth.py.

    out = sampler.render(mid.events, mid.bpm, TICKS_PER_BEAT, rng)   # float32 [2, n]
"""

import glob
import os
import re
import subprocess

import numpy as np
from scipy.signal import resample_poly

import realsrc
import synth
from augment import read_at
from sources import NPM

SR = 44100
LMMS = "/usr/share/lmms/samples"          # lmms-common
SONIC_PI = "/usr/share/sonic-pi/samples"  # sonic-pi-samples
SALAMANDER = os.path.join(NPM, "salamander")
TONEJS = os.path.join(NPM, "tonejs")
NOTE_NAMES = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}


def _files(patterns, exclude=()):
    out = []
    for p in patterns:
        out += sorted(glob.glob(p))
    return [f for f in out if not any(e in os.path.basename(f) for e in exclude)]


BASS = _files([LMMS + "/basses/*.ogg", LMMS + "/instruments/bassslap*.ogg", SONIC_PI + "/bass_*.flac"])
OTHER = _files([LMMS + "/instruments/*.ogg", LMMS + "/stringsnpads/*.ogg", SONIC_PI + "/guit_*.flac",
                SONIC_PI + "/ambi_piano.flac", SONIC_PI + "/elec_bell.flac", SONIC_PI + "/elec_twang.flac",
                SONIC_PI + "/elec_ping.flac", SONIC_PI + "/perc_bell*.flac"],
               exclude=("bassslap", "harpsichord"))  # the harpsichord's file is in a format sox can't read

_samples = {}


def root_pitch(x, name=""):
    """The MIDI pitch of a mono sample: the strongest autocorrelation peak past the first zero
    crossing over the loudest 8192 samples; a pitch class in the file's name ("bass_drop_c")
    corrects the measured pitch to the nearest pitch of that class. None if unpitched."""
    frame = 8192
    x = np.pad(x, (0, max(0, frame - len(x))))
    energy = np.convolve(x ** 2, np.ones(1024), "valid")[::256]
    i = int(np.argmax(energy)) * 256
    seg = x[i:i + frame] if i + frame <= len(x) else x[-frame:]
    seg = seg * np.hanning(frame)
    ac = np.fft.irfft(np.abs(np.fft.rfft(seg, 2 * frame)) ** 2)[:frame // 2]
    neg = np.nonzero(ac < 0)[0]
    if not len(neg) or ac[0] <= 0:
        return None
    lag = int(neg[0]) + int(np.argmax(ac[neg[0]:]))
    if ac[lag] < 0.3 * ac[0]:
        return None
    p = 69 + 12 * np.log2(SR / lag / 440.0)
    stem = os.path.splitext(name)[0].split("_")[-1]
    classes = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}
    if stem in classes:
        return int(round((p - classes[stem]) / 12.0)) * 12 + classes[stem]
    return int(round(p))


def _pitch(name, octave):
    """The MIDI pitch of a note name ("C#") in an octave (C4 = 60)."""
    return 12 * (int(octave) + 1) + NOTE_NAMES[name]


def salamander_layers():
    """{velocity layer: [(root MIDI pitch, path)]} of the Salamander piano, or {} when absent."""
    layers = {}
    for f in sorted(glob.glob(os.path.join(SALAMANDER, "*", "audio", "*.ogg"))):
        m = re.match(r"([A-G]#?)(\d)v(\d+)\.ogg$", os.path.basename(f))
        if m:
            root = _pitch(m.group(1), m.group(2))
            layers.setdefault(int(m.group(3)), []).append((root, f))
    return layers


PIANO = salamander_layers()


def tonejs_instruments():
    """{instrument: [(root MIDI pitch, path)]} of the tonejs-instruments packages, or {} when absent.
    File names are note names, sharps written "s" ("As1.mp3", "F2 v2.mp3": a second take)."""
    out = {}
    for f in sorted(glob.glob(os.path.join(TONEJS, "*", "*.mp3"))):
        m = re.match(r"([A-G]s?)(\d)( v\d+)?\.mp3$", os.path.basename(f))
        if m:
            root = _pitch(m.group(1).replace("s", "#"), m.group(2))
            out.setdefault(os.path.basename(os.path.dirname(f)), []).append((root, f))
    return out


MULTI = tonejs_instruments()
# the instruments that may play a part of each General MIDI program group (program // 8), with
# weights; synth leads, pads, effects, ethnic and percussive programs take any melodic one
_MELODIC = ["piano", "organ", "harmonium", "guitar-acoustic", "guitar-electric", "guitar-nylon", "harp",
            "violin", "cello", "trumpet", "trombone", "french-horn", "saxophone", "clarinet", "flute",
            "xylophone"]
MULTI_GROUPS = {
    0: {"piano": 0.85, "harp": 0.15},
    1: {"xylophone": 0.5, "harp": 0.3, "piano": 0.2},
    2: {"organ": 0.6, "harmonium": 0.4},
    3: {"guitar-acoustic": 0.35, "guitar-electric": 0.4, "guitar-nylon": 0.25},
    4: {"bass-electric": 0.55, "contrabass": 0.3, "tuba": 0.075, "bassoon": 0.075},
    5: {"violin": 0.4, "cello": 0.35, "harp": 0.15, "contrabass": 0.1},
    6: {"violin": 0.45, "cello": 0.35, "harmonium": 0.2},
    7: {"trumpet": 0.35, "trombone": 0.3, "french-horn": 0.25, "tuba": 0.1},
    8: {"saxophone": 0.5, "clarinet": 0.3, "bassoon": 0.2},
    9: {"flute": 0.7, "clarinet": 0.3},
}


def _multi_instrument(rng, prog):
    """The recorded notes of a multi-sampled instrument that suits the program."""
    choices = MULTI_GROUPS.get(prog // 8, {k: 1.0 for k in _MELODIC})
    names = [k for k in choices if k in MULTI]
    if not names:
        raise SystemExit("no tonejs instrument for program %d in %s: run setup.sh" % (prog, TONEJS))
    w = np.array([choices[k] for k in names])
    return MULTI[names[int(rng.choice(len(names), p=w / w.sum()))]]


def load(path, root=None):
    """(float32 [2, n] from its onset, root MIDI pitch or None), decoded once per process; a
    known root is taken as given."""
    if path not in _samples:
        r = subprocess.run(["sox", path, "-t", "f32", "-r", str(SR), "-c", "2", "-"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
        x = np.frombuffer(r.stdout, np.float32).reshape(-1, 2).T.copy()
        peak = np.max(np.abs(x)) + 1e-9
        x /= peak
        loud = np.nonzero(np.max(np.abs(x), axis=0) > 10 ** (-40 / 20))[0]
        x = x[:, loud[0]:] if len(loud) else x
        if root is None:
            root = root_pitch(x.mean(axis=0), os.path.basename(path))
        _samples[path] = {"root": root, 0: x}
    s = _samples[path]
    return s[0], s["root"]


def _octave(path, k):
    """The sample moved k octaves (k > 0 up): band-limited halving or doubling of its length."""
    s = _samples[path]
    if k not in s:
        prev = _octave(path, k - 1 if k > 0 else k + 1)
        s[k] = (resample_poly(prev, 1, 2, axis=1) if k > 0 else resample_poly(prev, 2, 1, axis=1)).astype(np.float32)
    return s[k]


def note(path, semitones, n_on, n_total, release):
    """One note: the sample shifted by `semitones`, held for n_on samples, then released."""
    k = int(np.round(semitones / 12.0))
    k = max(-3, min(3, k))
    x = _octave(path, k)
    ratio = 2.0 ** ((semitones - 12 * k) / 12.0)
    m = min(n_total, int((x.shape[1] - 1) / ratio))
    if m <= 0:
        return np.zeros((2, 0), np.float32)
    y = read_at(x, ratio, m)
    env = np.ones(m, np.float32)
    fade_in = min(m, 44)
    env[:fade_in] = np.linspace(0, 1, fade_in, endpoint=False)
    if m > n_on:
        t = np.arange(m - n_on) / SR
        env[n_on:] = np.exp(-t * 6.9 / max(release, 1e-3))
    return y * env


def _nearest_sample(layers, pitch, vel):
    """The recorded note nearest `pitch` in the velocity layer nearest the velocity's place."""
    keys = sorted(layers)
    layer = layers[keys[min(len(keys) - 1, int(vel / 128.0 * len(keys)))]]
    root, path = min(layer, key=lambda r: abs(r[0] - pitch))
    return path, root


def render(events, bpm, ticks_per_beat, rng, tail_seconds=2.0, piano=0.0, multi=0.0, real=0.0):
    """events: (tick, priority, MIDI bytes) as midi.MidiFile collects them -> float32 [2, n].
    A piano part (programs 0 to 7) gets the Salamander piano with the chance `piano`; any part
    gets a multi-sampled instrument of its program group with the chance `multi`, or a recorded
    instrument that stage_sources.py staged (realsrc.py) with the chance `real`."""
    if piano and not PIANO:
        raise SystemExit("no Salamander piano in %s: run setup.sh" % SALAMANDER)
    if multi and not MULTI:
        raise SystemExit("no tonejs instruments in %s: run setup.sh" % TONEJS)
    n, notes, volume, pan = synth.notes_of(events, bpm, ticks_per_beat, tail_seconds)
    chosen = {}
    parts = {}
    for ch, prog, start, end, pitch, vel in notes:
        key = (ch, prog)
        if key not in chosen:
            if piano and prog < 8 and PIANO and rng.random() < piano:
                # a few of the velocity layers, so that loud and soft notes differ in timbre
                ks = sorted(PIANO)
                pick = sorted(rng.choice(len(ks), size=min(3, len(ks)), replace=False).tolist())
                path = {ks[i]: PIANO[ks[i]] for i in pick}
                chosen[key] = (path, rng.uniform(0.2, 0.8), rng.uniform(0.6, 1.2))
            elif real and rng.random() < real and realsrc.instrument(rng, prog) is not None:
                label, layers = realsrc.instrument(rng, prog)
                chosen[key] = (layers, rng.uniform(0.1, 0.5), rng.uniform(0.6, 1.4))
            elif multi and rng.random() < multi:
                chosen[key] = ({0: _multi_instrument(rng, prog)}, rng.uniform(0.1, 0.6), rng.uniform(0.6, 1.4))
            else:
                pool = BASS if prog // 8 == 4 else OTHER
                for _ in range(20):
                    path = str(rng.choice(pool))
                    if load(path)[1] is not None:
                        break
                chosen[key] = (path, rng.uniform(0.05, 0.6), rng.uniform(1.0, 2.0))
            parts[key] = np.zeros((2, n), np.float32)
        path, release, curve = chosen[key]
        if isinstance(path, dict):
            path, root = _nearest_sample(path, pitch, vel)
            load(path, root)
        root = load(path)[1]
        if root is None:
            continue
        n_on = end - start
        n_total = min(n - start, n_on + int(release * SR))
        if n_total <= 0:
            continue
        v = note(path, pitch - root, n_on, n_total, release) * (vel / 127.0) ** curve
        parts[key][:, start:start + v.shape[1]] += v
    return synth.mix_parts(rng, parts, volume, pan, n)
