"""The real multitrack stems of the album "Everything is Free" (Software-Entwicklungskit, CC0 1.0),
as stage_sources.py stages them in work/real-sources/everythingisfree/: each song's stems summed
into vocals, bass, drums and other.

One song, HELD_OUT, is kept for the real-recording evaluation (real_sets.py) and never read for
training (gen_real.py); the others are training songs.
"""

import json
import os

import numpy as np
import scipy.io.wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.join(HERE, "work", "real-sources", "everythingisfree")
STEMS = ("vocals", "bass", "drums", "other")
HELD_OUT = ("3.Sodium",)


def manifest():
    path = os.path.join(FOLDER, "manifest.json")
    if not os.path.exists(path):
        raise SystemExit("no %s: run stage_sources.py first" % path)
    with open(path) as f:
        return json.load(f)


def songs(held_out=False):
    """Names of the staged songs that have stems: the training songs, or with held_out the
    evaluation song(s)."""
    names = sorted({f["song"] for f in manifest()["files"]})
    return [s for s in names if (s in HELD_OUT) == held_out]


def load(name):
    """(stems float32 [4, 2, n] at 44100 Hz, {role: [stem names]}) of one song; a role no staged
    stem plays is all zeros."""
    files = [f for f in manifest()["files"] if f["song"] == name]
    n = max(f["samples"] for f in files)
    out = np.zeros((4, 2, n), np.float32)
    roles = {s: [] for s in STEMS}
    for f in files:
        role = f["role"]
        sr, x = scipy.io.wavfile.read(os.path.join(FOLDER, f["path"]))
        assert sr == 44100, f["path"]
        x = x.astype(np.float32) / (32768.0 if x.dtype == np.int16 else 1.0)
        x = x.T if x.ndim == 2 else np.stack([x, x])
        out[STEMS.index(role), :, :x.shape[1]] += x[:, :n]
        roles[role].append(f["stem"])
    return out, roles


def activity(stems, block=4096, floor_db=-45.0):
    """Per stem and block of samples, whether the stem sounds there (within floor_db of the
    song's loudest block of any stem): bool [4, blocks]."""
    m = stems.shape[-1] // block
    e = np.sqrt(np.mean(stems[..., :m * block].reshape(4, 2, m, block) ** 2, axis=(1, 3)))
    return e > e.max() * 10 ** (floor_db / 20)
