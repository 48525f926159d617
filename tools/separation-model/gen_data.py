#!/usr/bin/python3
"""Renders synthetic multitrack songs into work/data/<split>/.

Each song is stored as song_NNNNN.npy, int16 [4 stems, 2 channels, samples] at
44100 Hz (vocals, bass, drums, other); the mix is their sum. Song i of a split
is fully determined by (--seed, i); existing files are kept, so an interrupted
run resumes where it stopped.

    /usr/bin/python3 gen_data.py --split train --seed 5 --count 1500 --seconds 12

The split's name chooses its sound sources (sources.py): "eval-other..." splits use only the
held-out sources, "train-synth" the training sources with bass and other parts mostly played by
procedural instruments (synth.py), "train-fp" with every MIDI part played by the freepats patch
set (timidity.py), "train-samp" with bass and other parts mostly played by the sampler
(sampler.py), "train-rec" with drums half the time from kits put together from single drum
samples and bass and other parts mostly played by the sampler with the Salamander piano,
"train-gu" with every soundfont part played by the GeneralUser GS or A320U soundfont, "train-sv" by
the SONiVOX EAS soundfont, "train-kick"
with drums often from procedural kits or with a procedural kick layered on the kit's own, every
other split the training sources. "eval-prod" songs come from another generator (prodgen.py):
held-out sources, composed, voiced and mixed another way, for evaluation only.
"""

import argparse
import json
import multiprocessing
import os
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import songgen  # noqa: E402


def render_one(job):
    out_dir, seed, index, seconds, split = job
    path = os.path.join(out_dir, "song_%05d.npy" % index)
    if os.path.exists(path):
        return index, None
    if split.startswith("eval-prod"):
        import prodgen  # the held-out production songs: a generator of their own, never for training
        stems, info = prodgen.make_song((seed, index), seconds, split)
    else:
        stems, info = songgen.make_song((seed, index), seconds, split)
    data = np.round(np.clip(stems, -1, 1) * 32767).astype(np.int16)
    tmp = path + ".tmp.npy"
    np.save(tmp, data)
    os.replace(tmp, path)
    with open(os.path.join(out_dir, "song_%05d.json" % index), "w") as f:
        json.dump(info, f)
    return index, info


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--split", required=True)
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--count", type=int, required=True)
    ap.add_argument("--seconds", type=float, default=12.0)
    ap.add_argument("--workers", type=int, default=3)
    ap.add_argument("--recycle", type=int, default=0,
                    help="start a new worker process after this many songs (0: never), so the caches "
                         "of decoded samples a worker keeps stay bounded")
    ap.add_argument("--out", default=os.path.join(HERE, "work", "data"))
    args = ap.parse_args()
    out_dir = os.path.join(args.out, args.split)
    os.makedirs(out_dir, exist_ok=True)
    jobs = [(out_dir, args.seed, i, args.seconds, args.split) for i in range(args.count)]
    t0 = time.time()
    done = 0
    with multiprocessing.Pool(args.workers, maxtasksperchild=args.recycle or None) as pool:
        for index, info in pool.imap_unordered(render_one, jobs):
            done += 1
            if done % 10 == 0 or done == len(jobs):
                print("%s: %d/%d songs, %.0f s" % (args.split, done, len(jobs), time.time() - t0), flush=True)


if __name__ == "__main__":
    main()
