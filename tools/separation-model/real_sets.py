#!/usr/bin/python3
"""Builds the real-recording evaluation set, work/data/real/, from fetched public repositories.

Each song is stored as song_NNNNN.npy, int16 [4 stems, 2 channels, samples] at 44100 Hz
(vocals, bass, drums, other), scaled as gen_data.py scales its songs (the peak of the sum and of
every stem at 0.9 of full scale, one gain for the whole song), and song_NNNNN.json: title,
source (repo@commit:path), licence, known (the stems that are ground truth), parts (which
original tracks went into which stem), mix, seconds, and where the source has a mixture of its
own, residual_db (energy of mixture - sum of stems over that of the mixture). A stem not known is
either all zeros or, where material belongs to no known stem (a whole accompaniment), holds that
material in "other", and "other" is then not known. Songs under 60 s are kept whole (all are).

Sources (the repositories are read from /work/.mirror/OWNER+NAME/repo, git directories):
  sigsep/sigsep-mus-eval @ b2a2246   tests/data/MUSDB18-7-SAMPLE/train/Music Delta - 80s Rock.stem.mp4
      MUSDB18 7 s preview (stems 0 mix, 1 drums, 2 bass, 3 other, 4 vocals, AAC); MUSDB18 is for
      non-commercial research, the Music Delta tracks come from MedleyDB (CC BY-NC-SA 4.0).
  faroit/stempeg @ 4d51452 (parent of 170fdef, which removed it)
      stempeg/data/The Easton Ellises - Falcon 69 (NI ALAC).stem.m4a, NI stem file (stem
      metadata: Drums, Bass, Other, Vox), a MUSDB18 test-set excerpt: non-commercial research.
      Its first 1024 and last 2048 samples hold full-scale glitches and are cut.
  mir-dataset-loaders/mirdata @ b95bf38   tests/resources/mir_datasets/ikala/Wavfile/10161_chorus.wav
      iKala clip (left accompaniment, right singing voice), iKala's custom research licence.
  audiolabs/APSRR-2016 @ 0d48205   Ssenyonga-Huang12/example/used_data/*_{vocal,music}.wav
      nine MIR-1K clips split into voice and karaoke accompaniment (16 kHz mono, resampled with
      resample_poly; voice and accompaniment at equal energy); MIR-1K (Hsu and Jang) is free for
      research; the repository has no licence.
  ichbinsoftware/everythingisfree @ c929962, src/3.Sodium/*_Stem_*.m4a (staged by stage_sources.py
      into work/real-sources/everythingisfree/; album.py): real multitrack stems of one song of
      the CC0 album whose other songs train the model; excerpts of 30 s where at least two stems
      are known: sounding in a quarter of the excerpt or more, with at least -15 dB of the mix's
      energy.

  CarlSouthall/MDBDrums @ b29e2d6   MDB Drums/audio/multi-tracks/MusicDelta_*/ (and full_mix/)
      twelve MedleyDB excerpts by Music Delta (13 to 42 s; rock, pop, country, reggae, metal),
      CC BY-NC-SA 4.0: the processed stereo stems of four, the dry mono tracks of eight (their
      processed stems are not in the snapshot), each track mapped to a stem by the song's
      metadata; the mixture is the sum of the stems. Its 80s Rock is left out (MUSDB18's preview).

Each song's json names its group: "musdb" (the two MUSDB18 excerpts), "mir1k-ikala" (the voice
and accompaniment clips), "album-held-out" or "medleydb".

Fetch them first (search tool), then run:
    fetch github:sigsep/sigsep-mus-eval      fetch github:faroit/stempeg
    fetch github:mir-dataset-loaders/mirdata fetch github:audiolabs/APSRR-2016
    fetch github:CarlSouthall/MDBDrums

    /usr/bin/python3 real_sets.py [--out work/data/real]
"""

import argparse
import io
import json
import os
import subprocess
import tempfile

import numpy as np
import scipy.io.wavfile
import scipy.signal

HERE = os.path.dirname(os.path.abspath(__file__))
MIRROR = "/work/.mirror"
SR = 44100
STEMS = ["vocals", "bass", "drums", "other"]

MUSEVAL = ("sigsep+sigsep-mus-eval", "b2a2246f343eeb3c17dd69882db3eb73b6714617")
STEMPEG = ("faroit+stempeg", "4d514528ecdc895ab2f8c3f82fcaf44f841bec3e")
MIRDATA = ("mir-dataset-loaders+mirdata", "b95bf3893616ff16082beed7869f144bb711c163")
APSRR = ("audiolabs+APSRR-2016", "0d482054514f0fda86f1800257f08fa1245146d7")
MDBDRUMS = ("CarlSouthall+MDBDrums", "b29e2d63c3a023506f4bf353c5b2e8a558eed135")
# MedleyDB's Music Delta excerpts in MDBDrums: processed stereo stems where the snapshot holds
# them, else the dry mono tracks. 80sRock is left out: the MUSDB18 preview is that song.
MUSICDELTA_STEMS = ["Hendrix", "Reggae", "Rock", "Zeppelin"]
MUSICDELTA_RAW = ["Beatles", "Britpop", "Country1", "Grunge", "Punk", "Rockabilly", "Shadows", "SpeedMetal"]
MUSICDELTA_LICENCE = "MedleyDB (Music Delta), CC BY-NC-SA 4.0"
MIR1K = ["Kenshin_4_10", "abjones_4_08", "amy_16_04", "amy_6_11", "bobon_1_04", "bug_2_01",
         "fdps_3_01", "heycat_3_04", "stool_2_08"]
MUSDB_LICENCE = "MUSDB18, non-commercial research use"


def blob(repo, path):
    name, commit = repo
    return subprocess.run(["git", "--git-dir", os.path.join(MIRROR, name, "repo"), "show",
                           "%s:%s" % (commit, path)], check=True, capture_output=True).stdout


def source(repo, path):
    return "%s@%s:%s" % (repo[0].replace("+", "/"), repo[1], path)


def decode_streams(data, count):
    """Audio streams 0..count-1 of an MP4/M4A file as float32 [2, n] arrays (no resampling)."""
    with tempfile.NamedTemporaryFile(suffix=".m4a") as f:
        f.write(data)
        f.flush()
        out = []
        for i in range(count):
            raw = subprocess.run(["ffmpeg", "-v", "error", "-i", f.name, "-map", "0:a:%d" % i,
                                  "-f", "f32le", "-acodec", "pcm_f32le", "-"],
                                 check=True, capture_output=True).stdout
            out.append(np.frombuffer(raw, np.float32).reshape(-1, 2).T)
    n = min(x.shape[1] for x in out)
    return [x[:, :n].astype(np.float64) for x in out]


def read_wav(data):
    sr, x = scipy.io.wavfile.read(io.BytesIO(data))
    x = x.astype(np.float64) / 32768.0
    return sr, x.reshape(len(x), -1).T


def to_44k(x, sr):
    if sr == SR:
        return x
    g = np.gcd(SR, sr)
    return scipy.signal.resample_poly(x, SR // g, sr // g, axis=-1)


def residual_db(mix, stems):
    r = mix - stems.sum(axis=0)
    return round(float(10 * np.log10((r ** 2).sum() / (mix ** 2).sum())), 1)


def stem_file(repo, path, title, licence, order, cut=(0, 0)):
    """An NI stem file: stream 0 the mixture, `order` the stem names of streams 1..4."""
    s = decode_streams(blob(repo, path), 5)
    s = [x[:, cut[0]:x.shape[1] - cut[1]] for x in s]
    stems = np.stack([s[1 + order.index(name)] for name in STEMS])
    parts = ", ".join("stream %d (%s) -> %s" % (1 + i, o, o) for i, o in enumerate(order))
    info = {"title": title, "source": source(repo, path), "licence": licence, "known": list(STEMS),
            "parts": "stream 0 (mixture) only for the residual; " + parts,
            "mix": "sum of the four arrays", "residual_db": residual_db(s[0], stems)}
    if cut != (0, 0):
        info["offset_samples"] = cut[0]
        info["parts"] += "; first %d and last %d samples cut (full-scale glitches in the file)" % cut
    return stems, info


def vocal_accomp(vocal, accomp, title, src, licence, mixture=None):
    """A voice and its accompaniment (mono, 44.1 kHz): vocals known, the accompaniment in other."""
    stems = np.zeros((4, 2, len(vocal)))
    stems[0] = vocal
    stems[3] = accomp
    info = {"title": title, "source": src, "licence": licence, "known": ["vocals"],
            "parts": "singing voice -> vocals; whole accompaniment (bass, drums and other unknown) -> other",
            "mix": "sum of the four arrays; the accompaniment belongs to no single stem, so it is in "
                   "'other' and 'other' is not known"}
    if mixture is not None:
        info["residual_db"] = residual_db(mixture, stems)
    return stems, info


def album_excerpts(seconds=30.0, step=10.0, least=0.25):
    """Excerpts of the held-out song of the CC0 album (album.py, staged by stage_sources.py):
    windows of `seconds` where at least two stems sound; a stem is known in an excerpt where it
    sounds in at least `least` of it and holds at least -15 dB of the mix's energy (a near-silent
    stem has no SDR worth the name). Windows do not overlap by more than half."""
    import album
    for name in album.HELD_OUT:
        stems, roles = album.load(name)
        act = album.activity(stems)
        block = 4096
        width = int(seconds * SR / block)
        last = -width
        for b in range(0, act.shape[1] - width + 1, int(step * SR / block)):
            share = act[:, b:b + width].mean(axis=1)
            a = b * block
            ex = stems[:, :, a:a + width * block].astype(np.float64)
            energy = np.sum(ex ** 2, axis=(1, 2)) / (np.sum(ex.sum(axis=0) ** 2) + 1e-20)
            # a stem that sounds too rarely or too faintly (under -15 dB of the mix) is not scored
            known = [STEMS[i] for i in range(4) if share[i] >= least and energy[i] >= 10 ** -1.5]
            if len(known) < 2 or b - last < width // 2:
                continue
            last = b
            yield ex, {"title": "Software-Entwicklungskit - %s, %.0f to %.0f s" % (name, a / SR, a / SR + seconds),
                       "source": album.manifest()["source"] + ":src/" + name,
                       "licence": "CC0 1.0 (album \"Everything is Free\"); held out of training",
                       "known": known, "group": "album-held-out",
                       "parts": "; ".join("%s: %s" % (r, ", ".join(v)) for r, v in roles.items()),
                       "mix": "sum of the four arrays (the song's staged stems; stems missing from the "
                              "repository's snapshot are missing from the mix too)",
                       "offset_samples": a}


def stem_of(instrument):
    """The stem a MedleyDB instrument label belongs to."""
    if "singer" in instrument or "vocal" in instrument:
        return "vocals"
    if instrument in ("electric bass", "double bass", "bass guitar", "synthesizer bass"):
        return "bass"
    if "drum" in instrument or "percussion" in instrument or instrument in ("tambourine", "shaker", "cymbal"):
        return "drums"
    return "other"


def musicdelta(name, processed):
    """One Music Delta excerpt: its metadata maps each track to a stem; the mixture is the sum of
    the stems (the repository's mix of a processed song has mastering of its own)."""
    import yaml
    folder = "MDB Drums/audio/multi-tracks/MusicDelta_%s/" % name
    meta = yaml.safe_load(blob(MDBDRUMS, folder + "MusicDelta_%s_METADATA.yaml" % name))
    tracks, parts = [], []
    for key in sorted(meta["stems"]):
        entry = meta["stems"][key]
        if processed:
            files = [(meta["stem_dir"] + "/" + entry["filename"], entry["instrument"])]
        else:
            files = [(meta["raw_dir"] + "/" + r["filename"], r["instrument"]) for _, r in sorted(entry["raw"].items())]
        for path, instrument in files:
            sr, x = read_wav(blob(MDBDRUMS, folder + path))
            x = to_44k(x, sr)
            stem = stem_of(instrument)
            tracks.append((stem, np.broadcast_to(x, (2, x.shape[1])) if x.shape[0] == 1 else x))
            parts.append("%s (%s) -> %s" % (os.path.basename(path), instrument, stem))
    n = min(x.shape[1] for _, x in tracks)
    stems = np.zeros((4, 2, n))
    for stem, x in tracks:
        stems[STEMS.index(stem)] += x[:, :n]
    known = [st for st in STEMS if any(stem == st for stem, _ in tracks)]
    info = {"title": "Music Delta - %s (MedleyDB, %s)" % (name, "processed stems" if processed else "dry tracks, mono"),
            "source": source(MDBDRUMS, folder), "licence": MUSICDELTA_LICENCE + ", via MDBDrums",
            "known": known, "group": "medleydb", "parts": "; ".join(parts),
            "mix": "sum of the four arrays" + ("" if processed else " (the dry tracks as recorded, no mixing)")}
    if processed:
        sr, mix = read_wav(blob(MDBDRUMS, "MDB Drums/audio/full_mix/MusicDelta_%s_MIX.wav" % name))
        mix = to_44k(mix, sr)
        m = min(n, mix.shape[1])
        info["residual_db"] = residual_db(mix[:, :m], stems[:, :, :m])
    return stems, info


def songs():
    for stems, info in _recordings():
        info["group"] = "musdb" if "MUSDB18" in info["licence"] else "mir1k-ikala"
        yield stems, info
    yield from album_excerpts()
    for name in MUSICDELTA_STEMS:
        yield musicdelta(name, True)
    for name in MUSICDELTA_RAW:
        yield musicdelta(name, False)


def _recordings():
    yield stem_file(MUSEVAL, "tests/data/MUSDB18-7-SAMPLE/train/Music Delta - 80s Rock.stem.mp4",
                    "Music Delta - 80s Rock (MUSDB18 7 s preview)",
                    MUSDB_LICENCE + "; track from MedleyDB, CC BY-NC-SA 4.0",
                    ["drums", "bass", "other", "vocals"])
    yield stem_file(STEMPEG, "stempeg/data/The Easton Ellises - Falcon 69 (NI ALAC).stem.m4a",
                    "The Easton Ellises - Falcon 69 (MUSDB18 excerpt, stempeg test file)",
                    MUSDB_LICENCE, ["drums", "bass", "other", "vocals"], cut=(1024, 2048))
    path = "tests/resources/mir_datasets/ikala/Wavfile/10161_chorus.wav"
    sr, x = read_wav(blob(MIRDATA, path))
    x = to_44k(x, sr)
    yield vocal_accomp(x[1], x[0], "iKala 10161_chorus", source(MIRDATA, path),
                       "iKala custom licence (research use), mirdata test resource")
    for name in MIR1K:
        base = "Ssenyonga-Huang12/example/used_data/" + name
        sr, v = read_wav(blob(APSRR, base + "_vocal.wav"))
        _, m = read_wav(blob(APSRR, base + "_music.wav"))
        _, mix = read_wav(blob(APSRR, base + "_SNR0.wav"))
        v, m, mix = (to_44k(a[0], sr) for a in (v, m, mix))
        yield vocal_accomp(v, m, "MIR-1K " + name, source(APSRR, base + "_{vocal,music}.wav"),
                           "MIR-1K, free for research (repository without licence)",
                           mixture=np.stack([mix, mix]))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(HERE, "work", "data", "real"))
    ap.add_argument("--mirror", default="/work/.mirror",
                    help="folder of the repositories, each a git directory OWNER+NAME/repo")
    args = ap.parse_args()
    global MIRROR
    MIRROR = args.mirror
    os.makedirs(args.out, exist_ok=True)
    for index, (stems, info) in enumerate(songs()):
        peak = max(np.max(np.abs(stems.sum(axis=0))), np.max(np.abs(stems))) + 1e-9
        data = np.round(stems * (0.9 / peak) * 32767).astype(np.int16)
        info["seconds"] = round(data.shape[2] / SR, 3)
        info["gain"] = round(0.9 / peak, 4)
        path = os.path.join(args.out, "song_%05d" % index)
        np.save(path + ".npy", data)
        with open(path + ".json", "w") as f:
            json.dump(info, f, indent=1)
        print("song_%05d  %6.2f s  %-26s %s" % (index, info["seconds"], ",".join(info["known"]), info["title"]))


if __name__ == "__main__":
    main()
