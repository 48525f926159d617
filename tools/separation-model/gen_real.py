#!/usr/bin/python3
"""Cuts the training songs of the CC0 album (album.py) into training excerpts, work/data/train-real/,
and their sung phrases into a source of real singing, work/real-sources/album-vocals/.

Excerpts of --seconds every --step seconds where at least two stems sound, stored like rendered
songs (song_NNNNN.npy, int16 [4 stems, 2 channels, samples], the peak of the sum and of every
stem at 0.9; song_NNNNN.json: song, offset and the stems that sound). The phrases are the stretches
of 1 to 8 s where a song's vocal stems sound, mono WAV files with a manifest (kind "singing", read
by realsrc.singing) so the training songs' produced voices can sing over other songs. The held-out
song of the album is never read.

    /usr/bin/python3 gen_real.py [--seconds 12 --step 4]
"""

import argparse
import json
import os
import sys

import numpy as np
import scipy.io.wavfile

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
    phrases = []
    voices = os.path.join(HERE, "work", "real-sources", "album-vocals")
    os.makedirs(voices, exist_ok=True)
    for name in album.songs():
        stems, _ = album.load(name)
        act = album.activity(stems, block)
        phrases += sung_phrases(name, stems[0].mean(axis=0), act[0], voices, block)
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
    m = album.manifest()
    with open(os.path.join(voices, "manifest.json"), "w") as f:
        json.dump({"source": m["source"], "licence": m["licence"], "licence_file": m.get("licence_file"),
                   "kind": "singing", "description": "sung phrases of the album's training songs (gen_real.py)",
                   "files": phrases}, f, indent=1)
    print("%d sung phrases in %s" % (len(phrases), voices))


def sung_phrases(name, voice, active, folder, block):
    """The stretches where `voice` (mono) sounds (`active`, one flag per block of samples), cut into
    pieces of at most 8 s, as WAV files."""
    out = []
    edges = np.flatnonzero(np.diff(np.concatenate([[0], active.astype(np.int8), [0]])))
    for a, b in zip(edges[::2], edges[1::2]):
        for start in range(a * block, b * block, 8 * 44100):
            end = min(b * block, start + 8 * 44100)
            if end - start < 44100:
                continue
            x = voice[start:end]
            peak = np.max(np.abs(x)) + 1e-9
            path = "%s_%07d.wav" % (name, start)
            scipy.io.wavfile.write(os.path.join(folder, path), 44100, np.round(x / peak * 0.9 * 32767).astype(np.int16))
            out.append({"path": path, "role": "vocals", "song": name, "offset_samples": int(start),
                        "seconds": round((end - start) / 44100, 2)})
    return out


if __name__ == "__main__":
    main()
