"""Real recorded sources for the training songs, as stage_sources.py stages them in
work/real-sources/<name>/ (each with a manifest.json: source, licence, files with role, pitch,
velocity range and articulation).

- `RealKit`: the MuldjordKit acoustic drum kit (CC BY 4.0) as a kit of drumkit.py.
- `instrument(rng, program)`: a multi-sampled recorded instrument for a General MIDI program, in
  the sampler's form ({velocity layer: [(root pitch, path)]}): electric and upright basses for the
  bass programs, guitars, pianos, saxophone, tuba and bowed strings otherwise (CC0, CC BY, public
  domain).
- `speech()`, `singing()`: real read speech (LJSpeech, public domain) and real singing clips
  (mirdata's test clips of vocadito, Dagstuhl ChoirSet and MultiVox, CC BY 4.0), mono at 44.1 kHz.
Every loader returns nothing when its source is not staged, so a split that asks for it fails
with the command to run.
"""

import glob
import json
import os
import re

import numpy as np
import scipy.io.wavfile

import drumkit

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.join(HERE, "work", "real-sources")
# which staged instruments may play a part of each General MIDI program group (program // 8)
GROUPS = {
    0: ("piano",), 1: ("piano",), 2: ("piano",), 3: ("guitar",), 4: ("bass",), 5: ("strings", "bass"),
    6: ("strings",), 7: ("brass",), 8: ("reed",), 9: ("reed",),
}
KIND_OF = {"bass-samples": "bass", "guitar-samples": "guitar"}
_cache = {}


def manifests():
    """{name: manifest} of every staged source."""
    if "manifests" not in _cache:
        out = {}
        for path in sorted(glob.glob(os.path.join(FOLDER, "*", "manifest.json"))):
            with open(path) as f:
                out[os.path.basename(os.path.dirname(path))] = json.load(f)
        _cache["manifests"] = out
    return _cache["manifests"]


def require(what, found):
    if not found:
        raise SystemExit("no staged %s in %s: run stage_sources.py first" % (what, FOLDER))
    return found


def _family(name, m):
    """bass, guitar, piano, reed, brass or strings: what a staged instrument source plays."""
    kind = KIND_OF.get(m.get("kind"))
    if kind:
        return kind
    text = (name + " " + m.get("description", "")).lower()
    for fam, words in (("piano", ("piano", "rhodes", "e-piano", "wurl")), ("reed", ("sax",)),
                       ("brass", ("tuba", "trombone", "horn", "trumpet")), ("strings", ("string", "cello", "viol", "bowed")),
                       ("guitar", ("guitar",)), ("bass", ("bass",))):
        if any(w in text for w in words):
            return fam
    return None


def instruments():
    """{family: [(source name, {velocity layer: [(root, path)]})]} of the staged melodic sources:
    sustained notes only (no release triggers or noises), one layer per velocity range."""
    if "instruments" not in _cache:
        out = {}
        for name, m in manifests().items():
            if m.get("kind") not in ("bass-samples", "guitar-samples", "instrument-samples"):
                continue
            fam = _family(name, m)
            if fam is None:
                continue
            # an instrument source may hold several instruments or articulations: one each
            groups = {}
            for f in m["files"]:
                if f.get("pitch") is None or f.get("trigger") == "release":
                    continue
                art = str(f.get("articulation") or "")
                if re.search(r"noise|release|slide|harmonic|mute|fx|hit", art):
                    continue
                inst = f.get("instrument") or f.get("sfz") or name
                lo = (f.get("velocity") or [0, 127])[0]
                path = os.path.join(FOLDER, name, f["path"])
                groups.setdefault((inst, art), {}).setdefault(lo, []).append((int(f["pitch"]), path))
            for (inst, art), layers in groups.items():
                if sum(len(v) for v in layers.values()) >= 6:
                    out.setdefault(fam, []).append(("%s/%s%s" % (name, os.path.basename(str(inst)), "/" + art if art else ""), layers))
        _cache["instruments"] = out
    return _cache["instruments"]


def instrument(rng, program):
    """(label, layers) of a staged instrument suiting the program, or None where none is staged."""
    fams = [f for f in GROUPS.get(program // 8, ("piano", "guitar", "reed", "strings")) if f in instruments()]
    if not fams:
        return None
    choices = instruments()[str(rng.choice(fams))]
    return choices[int(rng.integers(len(choices)))]


class RealKit(drumkit.Kit):
    """The staged acoustic kit (MuldjordKit): every hit a recorded one, in its velocity layer,
    round robins drawn at random."""

    def __init__(self, name="muldjord"):
        m = require("drum kit " + name, manifests().get(name))
        self.folder = os.path.join(FOLDER, name)
        by_inst = {}
        for f in m["files"]:
            lo, hi = f.get("velocity") or (1, 127)
            by_inst.setdefault(f.get("instrument", "hit"), []).append(
                ((lo - 1) / 127.0, hi / 127.0, 1.0, os.path.join(self.folder, f["path"])))
        self.instruments = [(name.replace("hihat", "hi-hat ").replace("_", " "), layers)
                            for name, layers in sorted(by_inst.items())]
        self.roles = {}
        for role, pats in drumkit.ROLES.items():
            cands = [i for i in self.instruments if any(re.search(p, i[0]) for p in pats)]
            if cands:
                self.roles[role] = cands


def _wavs(folder):
    out = []
    for path in sorted(glob.glob(os.path.join(folder, "**", "*.wav"), recursive=True)):
        sr, x = scipy.io.wavfile.read(path)
        x = x.astype(np.float32) / (32768.0 if x.dtype == np.int16 else 1.0)
        if x.ndim > 1:
            x = x.mean(axis=1)
        if sr != 44100:
            from scipy.signal import resample_poly
            g = np.gcd(44100, sr)
            x = resample_poly(x, 44100 // g, sr // g).astype(np.float32)
        peak = np.max(np.abs(x)) + 1e-9
        out.append((os.path.relpath(path, FOLDER), (x / peak).astype(np.float32)))
    return out


def speech():
    """[(name, mono float32)] of the staged real speech, loaded once per process."""
    if "speech" not in _cache:
        _cache["speech"] = [w for name, m in manifests().items() if m.get("kind") == "speech"
                            for w in _wavs(os.path.join(FOLDER, name))]
    return _cache["speech"]


def singing():
    """[(name, mono float32)] of the staged real singing clips, loaded once per process."""
    if "singing" not in _cache:
        _cache["singing"] = [w for name, m in manifests().items() if m.get("kind") == "singing"
                             for w in _wavs(os.path.join(FOLDER, name))]
    return _cache["singing"]
