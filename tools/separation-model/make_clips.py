#!/usr/bin/python3
"""Renders the committed audio: two held-out test clips with their stems and the demo mix.

  tests/data/separation/{mix,vocals,bass,drums,other}.wav  4 s (seed 3), 16-bit stereo 44100 Hz;
      mix.wav is exactly the sample-wise sum of the four stem files.
  tests/data/separation-production/...                     6 s (seed 89) of the held-out
      production generator (prodgen.py), in the same form.
  resources/demo/demo-mix.wav                              20 s synthetic song (seed 4).

Songs come from the training-data generator with seeds used for nothing else and
only the held-out sound sources (the "eval-other" pool of sources.py), so the clip
measures separation on instruments, kits and voices that no training song uses;
the first song of a seed whose four stems all sound through most of the clip is taken.

    /usr/bin/python3 make_clips.py [--only test|production|demo]

Renders differ a little between machines, so --only renders one of them again and leaves the others.
"""

import os
import sys

import numpy as np
import scipy.io.wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

import songgen  # noqa: E402
from framing import SR, STEM_NAMES  # noqa: E402


def all_stems_active(stems, fraction):
    win = SR // 10
    n = stems.shape[2] // win * win
    e = np.mean(stems[:, :, :n].reshape(4, 2, -1, win) ** 2, axis=(1, 3))
    active = 10 * np.log10(e + 1e-12) > -50
    return bool(np.all(active.mean(axis=1) >= fraction))


def pick_song(seed, seconds, fraction, split="eval-other"):
    for index in range(100):
        if split == "eval-prod":
            import prodgen
            stems, info = prodgen.make_song((seed, index), seconds, split)
        else:
            stems, info = songgen.make_song((seed, index), seconds, split)
        if all_stems_active(stems, fraction):
            return stems, info, index
    raise SystemExit("no song of seed %d has all stems active" % seed)


def to_int16(x):
    return np.round(np.clip(x, -1, 1) * 32767).astype(np.int16)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    scipy.io.wavfile.write(path, SR, np.ascontiguousarray(data.T))
    print("wrote %s (%.2f s)" % (os.path.relpath(path, REPO), data.shape[1] / SR))


def write_clip(folder, stems):
    """The stems at 16 bits and their exact sum as mix.wav."""
    q = [to_int16(s * 0.85) for s in stems]
    mix = np.sum([s.astype(np.int32) for s in q], axis=0)
    assert np.max(np.abs(mix)) <= 32767
    out = os.path.join(REPO, "tests", "data", folder)
    write(os.path.join(out, "mix.wav"), mix.astype(np.int16))
    for name, s in zip(STEM_NAMES, q):
        write(os.path.join(out, name + ".wav"), s)


def main():
    import argparse
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", choices=["test", "production", "demo"])
    only = ap.parse_args().only
    if only in (None, "test"):
        stems, info, index = pick_song(3, 4.0, 0.8)
        write_clip("separation", stems)
        print("test clip: seed 3, song %d, %s" % (index, info))
    if only in (None, "production"):
        stems, info, index = pick_song(89, 6.0, 0.8, "eval-prod")
        write_clip("separation-production", stems)
        print("production clip: seed 89, song %d, %s" % (index, info))
    if only not in (None, "demo"):
        return
    stems, info, index = pick_song(4, 20.0, 0.6)
    mix = stems.sum(axis=0)
    mix *= 10 ** (-1 / 20) / (np.max(np.abs(mix)) + 1e-9)
    write(os.path.join(REPO, "resources", "demo", "demo-mix.wav"), to_int16(mix))
    print("demo: seed 4, song %d, %s" % (index, info))


if __name__ == "__main__":
    main()
