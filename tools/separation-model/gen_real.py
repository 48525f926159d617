#!/usr/bin/python3
"""Cuts the training songs of the CC0 album (album.py) into training excerpts, work/data/train-real/.

Excerpts of --seconds every --step seconds where at least two stems sound, stored like rendered
songs (song_NNNNN.npy, int16 [4 stems, 2 channels, samples], the peak of the sum and of every
stem at 0.9; song_NNNNN.json: song, offset and the stems that sound). The held-out song of the
album is never read.

    /usr/bin/python3 gen_real.py [--seconds 12 --step 4]
"""

import argparse
import json
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import album  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seconds", type=float, default=12.0)
    ap.add_argument("--step", type=float, default=4.0)
    ap.add_argument("--out", default=os.path.join(HERE, "work", "data", "train-real"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    block = 4096
    width = int(args.seconds * 44100 / block)
    index = 0
    for name in album.songs():
        stems, _ = album.load(name)
        act = album.activity(stems)
        count = 0
        for b in range(0, act.shape[1] - width + 1, max(1, int(args.step * 44100 / block))):
            share = act[:, b:b + width].mean(axis=1)
            if np.sum(share >= 0.25) < 2:
                continue
            a = b * block
            ex = stems[:, :, a:a + width * block]
            peak = max(np.max(np.abs(ex.sum(axis=0))), np.max(np.abs(ex))) + 1e-9
            data = np.round(ex * (0.9 / peak) * 32767).astype(np.int16)
            path = os.path.join(args.out, "song_%05d" % index)
            np.save(path + ".tmp.npy", data)
            os.replace(path + ".tmp.npy", path + ".npy")
            with open(path + ".json", "w") as f:
                json.dump({"song": name, "offset_samples": a,
                           "sounding": [album.STEMS[i] for i in range(4) if share[i] >= 0.25]}, f)
            index += 1
            count += 1
        print("%s: %d excerpts" % (name, count), flush=True)
    print("%d excerpts in %s" % (index, args.out))


if __name__ == "__main__":
    main()
