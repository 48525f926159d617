#!/usr/bin/python3
"""Stages recorded sound sources into work/real-sources/<name>/ as 44100 Hz WAV files.

Every source is read from a snapshot of its public GitHub repository at a fixed commit, as the
search tool's `fetch` brings it (a bare git directory /work/.mirror/OWNER+NAME/repo). Nothing of
those repositories but their audio, mapping files (sfz), READMEs and annotations (lyrics, f0)
is read. Each source gets a manifest.json; work/real-sources/README.txt sums them up.

    /usr/bin/python3 stage_sources.py                      # every source
    /usr/bin/python3 stage_sources.py --only everythingisfree muldjord

The snapshots a later session needs (files of 4 MiB and more are absent from snapshots):

    fetch github:ichbinsoftware/everythingisfree
    fetch github:sfzinstruments/DrumGizmo.MuldjordKit
    fetch github:sfzinstruments/karoryfer.fashionbass
    fetch github:sfzinstruments/karoryfer.growlybass
    fetch github:sfzinstruments/karoryfer.swagbass
    fetch github:sfzinstruments/karoryfer.pastabass
    fetch github:sfzinstruments/karoryfer.meatbass
    fetch github:sfzinstruments/dsmolken.double-bass
    fetch github:kmturley/karoryfer.black-and-green-guitars
    fetch github:sfzinstruments/karoryfer.shinyguitar
    fetch github:sfzinstruments/karoryfer.emilyguitar
    fetch github:sfzinstruments/BengtNilsson.HeadroomPiano
    fetch github:sfzinstruments/SplendidGrandPiano
    fetch github:sfzinstruments/GregSullivan.E-Pianos
    fetch github:sfzinstruments/karoryfer.weresax
    fetch github:sfzinstruments/karoryfer.war-tuba
    fetch github:sfzinstruments/Karoryfer.HorsePulse
    fetch github:mir-dataset-loaders/mirdata

The sources, their licences (each read in the repository) and what is staged:

- everythingisfree (ichbinsoftware/everythingisfree, CC0 1.0, LICENSE): the multitrack stems (AAC
  m4a) of Software-Entwicklungskit's album "Everything is Free", each classified as vocals, bass,
  drums or other from its name, or from measures written to the manifest where the name misleads
  (EIF_OVERRIDES); song 1 and the largest stems are absent from the snapshot.
- muldjord (sfzinstruments/DrumGizmo.MuldjordKit, CC BY 4.0, LICENSE): every hit of the kit as a
  stereo mix of its close microphone, overheads and ambience microphones, the way the kit's own
  stereo sfz plays it by default (stage_muldjord).
- basses, CC0 (LICENSE of each): fashionbass, growlybass, swagbass, pastabass, meatbass
  (sfzinstruments/karoryfer.*), dsmolken-double-bass (sfzinstruments/dsmolken.double-bass).
- guitars, CC0 (LICENSE): black-and-green-guitars (kmturley/karoryfer.black-and-green-guitars),
  shinyguitar, emilyguitar (sfzinstruments/karoryfer.*).
- other instruments: headroom-piano (sfzinstruments/BengtNilsson.HeadroomPiano, CC BY 4.0,
  LICENSE), splendid-grand-piano (sfzinstruments/SplendidGrandPiano, public domain, README.md),
  e-pianos (sfzinstruments/GregSullivan.E-Pianos, CC BY 3.0, LICENSE), weresax, war-tuba
  (sfzinstruments/karoryfer.*, CC0, LICENSE), horse-pulse (sfzinstruments/Karoryfer.HorsePulse,
  CC0, LICENSE).
  Each sample file is staged with its mapping from the sfz files named in SAMPLED: root note
  (pitch, the note the sample sounds; sfz_pitch_keycenter as mapped), key and velocity range,
  trigger, round robin, articulation (from its folder or name), and pitch_measured, the pitch
  found in the recording (measure_pitch), to check the mapping by.
- vocadito, dagstuhl-choirset (mir-dataset-loaders/mirdata tests/resources, CC BY 4.0 as the
  loaders' LICENSE_INFO says): real solo singing with lyrics and f0/note annotations, and
  one-second excerpts of a choir quartet through several microphones.

Not staged (REJECTED): the dc_tts "LJSpeech" wavs (the fork author's own recordings with no stated
licence, not the public-domain LJ Speech audio) and mirdata's multivox test files (sine tones).
"""

import argparse
import json
import multiprocessing
import os
import re
import subprocess
import tempfile

import numpy as np
from scipy.io import wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 44100


# ---------------------------------------------------------------- snapshots

class Repo:
    """A snapshot fetched by the search tool: a bare git directory at a pinned commit."""

    def __init__(self, mirror, name, commit):
        self.name = name
        self.commit = commit
        self.git_dir = os.path.join(mirror, name.replace("/", "+"), "repo")

    def git(self, *args, **kw):
        return subprocess.run(["git", "--git-dir", self.git_dir] + list(args), check=True,
                              stdout=subprocess.PIPE, **kw).stdout

    def files(self):
        """{path: size in bytes, or None when the snapshot lacks the blob}"""
        out = {}
        raw = self.git("ls-tree", "-r", "-l", "-z", self.commit)
        for entry in raw.split(b"\0"):
            if not entry:
                continue
            meta, path = entry.split(b"\t", 1)
            size = meta.split()[3]
            out[path.decode()] = int(size) if size.isdigit() else None
        return out

    def text(self, path):
        return self.git("cat-file", "blob", "%s:%s" % (self.commit, path)).decode("utf-8", "replace")

    def extract(self, path, dest):
        with open(dest, "wb") as f:
            subprocess.run(["git", "--git-dir", self.git_dir, "cat-file", "blob",
                            "%s:%s" % (self.commit, path)], check=True, stdout=f)


# ---------------------------------------------------------------- decoding

def decode(src, channels=None):
    """Any audio file -> float32 [channels, samples] at 44100 Hz (ffmpeg, SoX resampler)."""
    info = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                           "stream=channels", "-of", "csv=p=0", src],
                          check=True, stdout=subprocess.PIPE).stdout.decode().split()
    ch = channels or int(info[0])
    raw = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", src, "-map", "0:a:0",
                          "-af", "aresample=%d:resampler=soxr:precision=28" % RATE,
                          "-ac", str(ch), "-f", "f32le", "-"],
                         check=True, stdout=subprocess.PIPE).stdout
    return np.frombuffer(raw, np.float32).reshape(-1, ch).T.copy()


def write_wav(path, x):
    """[channels, samples] float -> 16-bit WAV, or 32-bit float WAV when it peaks above 1."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    peak = float(np.max(np.abs(x))) if x.size else 0.0
    if peak <= 1.0:
        data = np.round(x * 32767).astype(np.int16)
        fmt = "pcm16"
    else:
        data = x.astype(np.float32)
        fmt = "float32"
    tmp = path + ".tmp"
    wavfile.write(tmp, RATE, data[0] if data.shape[0] == 1 else data.T)
    os.replace(tmp, path)
    return fmt, peak


def read_wav(path, with_format=False):
    """WAV -> float32 [channels, samples] (and "pcm16" or "float32")."""
    rate, data = wavfile.read(path)
    assert rate == RATE, path
    fmt = "pcm16" if data.dtype == np.int16 else "float32"
    if data.dtype == np.int16:
        data = data.astype(np.float32) / 32767
    data = data.astype(np.float32)
    data = data[None, :] if data.ndim == 1 else data.T.copy()
    return (data, fmt) if with_format else data


def remove_stale(out, keep):
    """Deletes staged WAV files of an earlier run that this run does not produce."""
    keep = {os.path.abspath(p) for p in keep}
    for root, dirs, names in os.walk(out, topdown=False):
        for name in names:
            p = os.path.abspath(os.path.join(root, name))
            if name.endswith(".wav") and p not in keep:
                os.remove(p)
        if root != out and not os.listdir(root):
            os.rmdir(root)


def db(v):
    return round(float(20 * np.log10(max(v, 1e-10))), 1)


def measure(x, bpm=None, regions=True):
    """Listening-free measures of a decoded stem: levels, where it sounds, its spectrum."""
    mono = x.mean(axis=0)
    n, hop = 4096, 2048
    frames = max(1, 1 + (len(mono) - n) // hop)
    if len(mono) < n:
        mono = np.pad(mono, (0, n - len(mono)))
    idx = np.arange(n)[None, :] + hop * np.arange(frames)[:, None]
    spec = np.abs(np.fft.rfft(mono[idx] * np.hanning(n), axis=1)) ** 2
    freqs = np.fft.rfftfreq(n, 1.0 / RATE)
    frame_rms = np.sqrt(np.mean(mono[idx] ** 2, axis=1))
    active = frame_rms > 10 ** (-60 / 20)
    res = {"peak_db": db(np.max(np.abs(x))), "rms_db": db(np.sqrt(np.mean(x ** 2))),
           "active_seconds": round(float(active.sum() * hop / RATE), 1)}
    if not active.any():
        return res
    on = np.nonzero(active)[0]
    res["first_sound"] = round(float(on[0] * hop / RATE), 2)
    res["last_sound"] = round(float((on[-1] * hop + n) / RATE), 2)
    if regions:
        # where it sounds: runs of frames above -60 dBFS, gaps under 2 s bridged
        spans, gap = [], 2.0 * RATE / hop
        for i in on:
            if spans and i - spans[-1][1] <= gap:
                spans[-1][1] = i
            else:
                spans.append([i, i])
        res["active_regions"] = [[round(a * hop / RATE, 2), round((b * hop + n) / RATE, 2)]
                                 for a, b in spans]
    s = spec[active]
    total = s.sum()
    res["below_150hz"] = round(float(s[:, freqs < 150].sum() / total), 3)
    res["150_to_600hz"] = round(float(s[:, (freqs >= 150) & (freqs < 600)].sum() / total), 3)
    res["above_5khz"] = round(float(s[:, freqs >= 5000].sum() / total), 3)
    cent = (s * freqs).sum(axis=1) / np.maximum(s.sum(axis=1), 1e-20)
    res["centroid_hz"] = int(np.median(cent))
    # spectral flatness: near 1 for noise (hats, cymbals), small for tones
    flat = np.exp(np.mean(np.log(s + 1e-20), axis=1)) / (np.mean(s, axis=1) + 1e-20)
    res["flatness"] = round(float(np.median(flat)), 3)
    # how much of the level comes in short bursts: the frame level's spread over active frames
    lv = 20 * np.log10(frame_rms[active] + 1e-10)
    res["level_spread_db"] = round(float(np.percentile(lv, 90) - np.percentile(lv, 10)), 1)
    if bpm:
        # onsets folded on the sixteenth-note grid: where in the sixteenth the onsets fall
        fine_hop = 256
        m = mono[: len(mono) // fine_hop * fine_hop].reshape(-1, fine_hop)
        env = np.log(np.mean(m ** 2, axis=1) + 1e-10)
        flux = np.maximum(np.diff(env), 0)
        t = (np.arange(len(flux)) + 1) * fine_hop / RATE
        period = 60.0 / bpm / 4
        ph = np.exp(2j * np.pi * t / period)
        z = np.sum(flux * ph) / max(np.sum(flux), 1e-10)
        res["grid_strength"] = round(float(abs(z)), 3)
        res["grid_offset_ms"] = round(float((np.angle(z) / (2 * np.pi)) % 1.0 * period * 1000), 1)
    return res


# ---------------------------------------------------------------- sfz mappings

NOTE_NAMES = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}


def note_number(v):
    """An sfz key: a MIDI number or a note name (c4 = 60)."""
    v = v.strip().lower()
    if re.fullmatch(r"-?\d+", v):
        return int(v)
    m = re.fullmatch(r"([a-g])(#|b)?(-?\d+)", v)
    if not m:
        raise ValueError("bad key %r" % v)
    return 12 * (int(m.group(3)) + 1) + NOTE_NAMES[m.group(1)] + {"#": 1, "b": -1, None: 0}[m.group(2)]


def sfz_expand(repo, path, root_dir, defines, out):
    """The text of an sfz file with #include files inlined (paths relative to the loaded file's
    folder, as sfz players read them) and #define variables replaced where they stand."""
    text = repo.text(path)
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"(^|\s)//[^\n]*", r"\1", text)

    def subst(s):
        return re.sub(r"\$\w+", lambda m: defines.get(m.group(0), m.group(0)), s)
    pos = 0
    for m in re.finditer(r'#define\s+(\$\w+)\s+(\S+)|#include\s+"([^"]+)"', text):
        out.append(subst(text[pos:m.start()]))
        if m.group(1):
            defines[m.group(1)] = subst(m.group(2))
        else:
            inc = os.path.normpath(os.path.join(root_dir, subst(m.group(3)).replace("\\", "/")))
            sfz_expand(repo, inc, root_dir, defines, out)
        pos = m.end()
    out.append(subst(text[pos:]))


def sfz_opcodes(body):
    found = list(re.finditer(r"(?:^|(?<=\s))([A-Za-z0-9_]+)=", body))
    ops = {}
    for i, m in enumerate(found):
        end = found[i + 1].start() if i + 1 < len(found) else len(body)
        ops[m.group(1)] = body[m.end():end].strip()
    return ops


def sfz_regions(repo, path, defines=None, default_path=""):
    """Every region of an sfz file: its opcodes with those of its <group>, <master> and <global>
    folded in ("key" standing for lokey, hikey and pitch_keycenter), "sample" made a repository
    path, "_cc" the default controller values of the <control> headers."""
    root_dir = os.path.dirname(path)
    chunks = []
    sfz_expand(repo, path, root_dir, defines or {}, chunks)
    parts = re.split(r"<(\w+)>", "".join(chunks))
    levels = {"control": {}, "global": {}, "master": {}, "group": {}}
    cc = {}
    regions = []
    for header, body in zip(parts[1::2], parts[2::2]):
        ops = sfz_opcodes(body)
        if "key" in ops:
            k = str(note_number(ops["key"]))
            ops.update(lokey=k, hikey=k, pitch_keycenter=k)
        if header == "control":
            levels["control"].update(ops)
            for k, v in ops.items():
                m = re.fullmatch(r"set_(hd)?cc(\d+)", k)
                if m:
                    cc[int(m.group(2))] = float(v) * (127 if m.group(1) else 1)
        elif header in ("global", "master", "group"):
            levels[header] = ops
            for lower in {"global": ("master", "group"), "master": ("group",), "group": ()}[header]:
                levels[lower] = {}
        elif header == "region":
            r = dict(levels["global"], **levels["master"])
            r.update(levels["group"])
            r.update(ops)
            if "sample" in r and not r["sample"].startswith("*"):
                r["sample"] = os.path.normpath(os.path.join(
                    root_dir, levels["control"].get("default_path", default_path).replace("\\", "/"),
                    r["sample"].replace("\\", "/")))
            r["_cc"] = cc
            regions.append(r)
    return regions


def sfz_plays_by_default(r):
    """False when a locc/hicc condition keeps the region silent at the default controllers."""
    for k, v in r.items():
        m = re.fullmatch(r"(lo|hi)cc(\d+)", k)
        if m:
            val = r["_cc"].get(int(m.group(2)), 0)
            if (m.group(1) == "lo" and val < float(v)) or (m.group(1) == "hi" and val > float(v)):
                return False
    return True


# ---------------------------------------------------------------- everythingisfree

EIF = ("ichbinsoftware/everythingisfree", "c9299620cbc657cd92b5fc056d072c99508ca0a1")

# The role of a stem from its name: the first rule whose pattern is found in the name.
EIF_NAME_RULES = [
    (r"^(VOX|BGVOX)\b", "vocals"),
    (r"\bBASS\b", "bass"),
    (r"PIANO|KEYS|ORGAN|\bPAD\b|ARP|PLUCK|SYNTH|MELODY|MALLET|SINE", "other"),
    (r"KICK|SNARE|CLAP|\bK & SN\b|\bHH\b|HAT|CRASH|CYMBAL|TOM|BEAT|DRUM|PERC|PRC|FILL|TOPS", "drums"),
    (r"SWEEP|RISE|BUILD|BEEP|EFFECT|TRANSISTION|SLIDE|TEXTURE|SCRATCH|BREAK", "other"),
]
# Where the name misleads or says too little, the role chosen from the measures (manifest
# "measures"): (role, basis, note). "uncertain" marks a best guess a careful user may skip.
EIF_OVERRIDES = {
    ("2.Lithium", "CRUSH BREAK"): ("drums", "uncertain", "bit-crushed break; inharmonic, onsets on the "
                                   "sixteenth grid like the drum stems (the song README calls it an effect)"),
    ("2.Lithium", "EDM BUILD"): ("other", "measures", "riser: one sustained tone, no onsets"),
    ("3.Sodium", "HVY KICK"): ("bass", "measures", "despite its name a steady tonal drone at about 51 Hz "
                               "(G1), no transients, 137-165 s"),
    ("3.Sodium", "HIGH STABS"): ("bass", "measures", "despite its name a steady drone of 44-54 Hz partials "
                                 "(88 % of its energy below 150 Hz), no transients, 137-165 s"),
    ("3.Sodium", "FILL BUILD"): ("other", "uncertain", "noise riser above 5 kHz without onsets (the song "
                                 "README lists it with the drum patterns)"),
    ("3.Sodium", "TRANSISTION"): ("drums", "uncertain", "inharmonic hits on the grid (the song README calls "
                                  "it an effect)"),
    ("3.Sodium", "TOPS"): ("drums", "measures", "noisy high percussion on the grid (a 'tops' loop)"),
    ("4.Potassium", "MALLET"): ("other", "uncertain", "pitched mallet synth line (the song README lists it "
                                "with percussion)"),
    ("4.Potassium", "MICROCOSM_EFFECT"): ("other", "uncertain", "granular effect with much tonal content "
                                          "below 150 Hz; may carry part of the bass"),
    ("4.Potassium", "BUILD"): ("other", "uncertain", "riser with low tonal content"),
    ("6.Caesium", "BREAK"): ("drums", "uncertain", "inharmonic, onsets on the grid (the song README lists it "
                             "with the drum patterns)"),
    ("6.Caesium", "BUILD"): ("drums", "uncertain", "accelerating low tonal hits, like a kick roll"),
    ("6.Caesium", "FILL SCRATCH"): ("other", "uncertain", "turntable scratch fill"),
    ("7.Francium", "BREAK"): ("drums", "uncertain", "inharmonic, onsets on the grid (the song README lists "
                              "it with the drum patterns)"),
    ("7.Francium", "FILL SCRATCH"): ("other", "uncertain", "turntable scratches, sustained, no clear onsets"),
    ("7.Francium", "SINE"): ("other", "measures", "the song README calls it sub bass, but it has no energy "
                             "below 150 Hz (median centroid 900 Hz): a sine lead"),
    ("7.Francium", "TEXTURE"): ("other", "uncertain", "noise texture with low thumps (84 % of its energy "
                                "below 150 Hz)"),
}


def eif_role(song, stem):
    if (song, stem) in EIF_OVERRIDES:
        return EIF_OVERRIDES[(song, stem)]
    for pattern, role in EIF_NAME_RULES:
        if re.search(pattern, stem):
            return role, "name", None
    raise ValueError("no role for %s %s" % (song, stem))


def eif_songs(repo):
    """{song folder: (bpm, key)} from the table of the top-level README."""
    songs = {}
    for m in re.finditer(r"^\| (\d) \| ([A-Za-z]+) \|[^|]*\| (\d+) \| ([^|]+?) \| (\d+) \|",
                         repo.text("README.md"), re.M):
        songs["%s.%s" % (m.group(1), m.group(2))] = (int(m.group(3)), m.group(4))
    return songs


def eif_job(job):
    repo, path, dest, bpm = job
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "stem.m4a")
        repo.extract(path, src)
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                "stream=sample_rate,channels,start_time", "-of", "json", src],
                               check=True, stdout=subprocess.PIPE).stdout
        if not os.path.exists(dest):
            write_wav(dest, decode(src))
    x, fmt = read_wav(dest, with_format=True)
    st = json.loads(probe)["streams"][0]
    return path, {"format": fmt, "channels": int(x.shape[0]), "samples": int(x.shape[1]),
                  "seconds": round(x.shape[1] / RATE, 3),
                  "original": "AAC in MP4, %s Hz, %s channels, first sample at %s s (encoder delay, "
                              "dropped by ffmpeg)" % (st["sample_rate"], st["channels"], st["start_time"]),
                  "measures": measure(x, bpm)}


def eif_stem_name(path):
    return re.sub(r"^\d\.[A-Za-z]+_Stem_", "", os.path.basename(path)[:-4])


def stage_everythingisfree(args, pool):
    repo = Repo(args.mirror, *EIF)
    out = os.path.join(args.out, "everythingisfree")
    files = repo.files()
    songs = eif_songs(repo)
    jobs, absent = [], {}
    for path in sorted(files):
        m = re.match(r"src/(\d\.[A-Za-z]+)/\d\.[A-Za-z]+_(Stem_.*|Master)\.m4a$", path)
        if not m:
            continue
        song = m.group(1)
        if files[path] is None:
            absent.setdefault(song, []).append(path)
        elif m.group(2) != "Master":
            dest = os.path.join(out, song, eif_stem_name(path) + ".wav")
            jobs.append((repo, path, dest, songs[song][0]))
    remove_stale(out, [j[2] for j in jobs])
    results = dict(pool.imap_unordered(eif_job, jobs))
    entries = []
    for _, path, dest, bpm in jobs:
        song = path.split("/")[1]
        stem = eif_stem_name(path)
        role, basis, note = eif_role(song, stem)
        e = {"path": os.path.relpath(dest, out), "role": role, "pitch": None, "velocity": None,
             "articulation": None, "song": song, "stem": stem, "role_basis": basis}
        if note:
            e["note"] = note
        e.update(results[path])
        e["from"] = path
        entries.append(e)
    song_info = {}
    for song in sorted(songs):
        mine = [e for e in entries if e["song"] == song]
        missing = [eif_stem_name(p) for p in absent.get(song, []) if "_Stem_" in p]
        info = {"bpm": songs[song][0], "key": songs[song][1],
                "stems_staged": len(mine), "stems_absent": missing,
                "master_absent": any(p.endswith("_Master.m4a") for p in absent.get(song, [])),
                "complete": not missing}
        if mine:
            lengths = sorted(set(e["samples"] for e in mine))
            info["seconds"] = round(max(lengths) / RATE, 3)
            info["stem_lengths_differ"] = [e["stem"] for e in mine if e["samples"] != max(lengths)]
            info["roles"] = {r: sorted(e["stem"] for e in mine if e["role"] == r)
                             for r in ("vocals", "bass", "drums", "other")}
            # the drum stems' onsets folded on the sixteenth-note grid of the song's tempo: stems
            # that start together put their onsets at the same place in the sixteenth
            period = 60000.0 / info["bpm"] / 4
            offs = [e["measures"]["grid_offset_ms"] for e in mine
                    if e["role"] == "drums" and e["measures"].get("grid_strength", 0) >= 0.3]
            if offs:
                z = np.mean(np.exp(2j * np.pi * np.array(offs) / period))
                mean = np.angle(z) / (2 * np.pi) * period
                dev = [abs((o - mean + period / 2) % period - period / 2) for o in offs]
                info["grid_check"] = {"stems": len(offs), "sixteenth_ms": round(period, 1),
                                      "max_deviation_ms": round(float(max(dev)), 1)}
        song_info[song] = info
    entries.sort(key=lambda e: e["path"])
    return {
        "source": "%s@%s" % EIF,
        "licence": "CC0 1.0 Universal",
        "licence_file": "LICENSE",
        "licence_note": "README.md and every song's README.md restate CC0 1.0 for all audio stems",
        "kind": "stems",
        "description": "Software-Entwicklungskit, 'Everything is Free' (electronic album): the multitrack "
                       "stems of each song as the repository carries them (AAC in m4a, 48 kHz stereo; "
                       "the 24-bit WAVs are only on the band's site), decoded and resampled to 44100 Hz. "
                       "All stems of a song span the whole song from bar 1 (they are silent where they do "
                       "not play), so stems of one song sum to (part of) its mix sample for sample.",
        "songs": song_info,
        "files": entries,
    }


# ---------------------------------------------------------------- MuldjordKit

MULDJORD = ("sfzinstruments/DrumGizmo.MuldjordKit", "fc165714974aa843125ce88597f341b31376e1d5")
MULDJORD_SFZ = "DrumGizmo/MuldjordKit/Stereo/DrumGizmo MuldjordKit.sfz"
# the kit's group labels: (staged name, drum class, articulation)
MULDJORD_PIECES = {
    "KdrumL": ("kick_left", "kick", "hit"), "KdrumR": ("kick_right", "kick", "hit"),
    "Snare": ("snare", "snare", "hit"), "SnareRest": ("snare_rest", "snare", "rest"),
    "Tom1": ("tom1_high", "tom", "hit"), "Tom2": ("tom2_mid", "tom", "hit"),
    "Tom3": ("tom3_low", "tom", "hit"), "Tom4": ("tom4_floor", "tom", "hit"),
    "HihatClosed": ("hihat_closed", "hihat", "closed"), "HihatOpen": ("hihat_open", "hihat", "open"),
    "RideL": ("ride_left", "ride", "tip"), "RideLBell": ("ride_left_bell", "ride", "bell"),
    "RideR": ("ride_right", "ride", "tip"), "RideRBell": ("ride_right_bell", "ride", "bell"),
    "CrashL": ("crash_left", "crash", "hit"), "CrashR": ("crash_right", "crash", "hit"),
    "China": ("china", "china", "hit"),
}
# close microphones and the controller of the kit's own pan for them (sfz Data/macro.txt)
MULDJORD_CLOSE_PAN_CC = {"KdrumL": 31, "KdrumR": 31, "Snare_top": 32, "Snare_bottom": 32,
                         "Tom1": 33, "Tom2": 34, "Tom3": 35, "Tom4": 36, "Hihat": 37,
                         "RideL": 38, "RideR": 39}
MULDJORD_ROOM = {"OHL": (1.0, 0.0), "OHR": (0.0, 1.0), "AmbL": (1.0, 0.0), "AmbR": (0.0, 1.0)}
ROOM_GAIN = 10 ** (-3 / 20)


def muldjord_job(job):
    repo, dest, mics = job
    with tempfile.TemporaryDirectory() as tmp:
        sigs = []
        for path, gl, gr in mics:
            src = os.path.join(tmp, "mic.flac")
            repo.extract(path, src)
            sigs.append((decode(src, 1)[0], gl, gr))
    n = max(len(x) for x, _, _ in sigs)
    out = np.zeros((2, n), np.float64)
    for x, gl, gr in sigs:
        out[0, :len(x)] += gl * x
        out[1, :len(x)] += gr * x
    fmt, peak = write_wav(dest, out)
    return dest, {"seconds": round(n / RATE, 3), "format": fmt, "peak_db": db(peak)}


def stage_muldjord(args, pool):
    """One stereo file per recorded hit: the kit's default stereo mix of its microphones."""
    repo = Repo(args.mirror, *MULDJORD)
    out = os.path.join(args.out, "muldjord")
    hits = {}
    for r in sfz_regions(repo, MULDJORD_SFZ):
        if r.get("sample", "*").startswith("*") or not sfz_plays_by_default(r):
            continue
        mic = re.search(r"-([A-Za-z0-9_]+)\.flac$", r["sample"]).group(1)
        if mic == "Trigger":      # the kick trigger pickup (a click), not a microphone
            continue
        if mic in MULDJORD_ROOM:
            gl, gr = MULDJORD_ROOM[mic]
            gl, gr = gl * ROOM_GAIN, gr * ROOM_GAIN
        else:
            pan = r["_cc"].get(MULDJORD_CLOSE_PAN_CC[mic], 63.5) / 127
            gl, gr = np.cos(pan * np.pi / 2), np.sin(pan * np.pi / 2)
        if r.get("phase") == "invert":
            gl, gr = -gl, -gr
        key = (r["group_label"], int(r["region_label"]))
        h = hits.setdefault(key, {"region": r, "mics": []})
        h["mics"].append((r["sample"], float(gl), float(gr)))
    jobs, entries = [], []
    for (label, number), h in sorted(hits.items()):
        r = h["region"]
        name, cls, art = MULDJORD_PIECES[label]
        lo, hi = int(r.get("lovel", 1)), int(r.get("hivel", 127))
        layers = sorted({(int(x["region"].get("lovel", 1)), int(x["region"].get("hivel", 127)))
                         for k, x in hits.items() if k[0] == label})
        dest = os.path.join(out, name, "%s_v%03d-%03d_%02d.wav" % (name, lo, hi, number))
        jobs.append((repo, dest, sorted(h["mics"])))
        entries.append({"path": os.path.relpath(dest, out), "role": "drums", "pitch": None,
                        "velocity": [lo, hi], "articulation": art, "instrument": name, "class": cls,
                        "kit_label": label, "key": int(r["key"]),
                        "layer": layers.index((lo, hi)) + 1, "layers": len(layers),
                        "round_robin": [int(r.get("seq_position", 1)), int(r.get("seq_length", 1))],
                        "sample_number": number,
                        "mics": [os.path.basename(p)[:-5].split("-", 2)[2] for p, _, _ in sorted(h["mics"])],
                        "from": sorted(p for p, _, _ in h["mics"])})
    remove_stale(out, [j[1] for j in jobs])
    results = dict(pool.imap_unordered(muldjord_job, jobs))
    for e, job in zip(entries, jobs):
        e.update(results[job[1]])
    return {
        "source": "%s@%s" % MULDJORD,
        "licence": "CC BY 4.0 (attribution: MuldjordKit by Lars Muldjord, www.drumgizmo.org; "
                   "sfz mapping by kinwie)",
        "licence_file": "LICENSE",
        "kind": "drum-hits",
        "description": "MuldjordKit v1.0 (Tama Superstar kit: 2 kicks, 4 toms, snare, hihat, 2 crashes, "
                       "2 rides, china), dry single hits, 44.1 kHz 24-bit mono microphone files. Each "
                       "staged file is one hit mixed to stereo as the kit's own stereo sfz plays it by "
                       "default: the struck drum's own close microphone(s) (no bleed from the other "
                       "close microphones) panned at constant power to the kit's default pan (kicks and "
                       "snare centre, hihat 0.3, toms 0.2/0.4/0.6/0.8, ride left 0.25, ride right 0.75 "
                       "from left 0 to right 1, drummer's view), the snare bottom microphone "
                       "polarity-inverted, plus the overheads (OHL left, OHR right) and the ambience "
                       "pair (AmbL left, AmbR right), each at -3 dB; the kick trigger channel is left "
                       "out. Cymbals have no close microphone: overheads and ambience only. Levels are "
                       "as recorded (velocity layers keep their loudness); 16-bit WAV, or 32-bit float "
                       "where the sum peaks above full scale. velocity is the layer's MIDI range in the "
                       "kit's mapping (Data/macro.txt), key its MIDI note (Data/keymap.txt).",
        "files": entries,
    }


# ---------------------------------------------------------------- multi-sampled instruments

def bank_defines(repo, files):
    """The <Define> variables of an ARIA bank file (Karoryfer libraries set $sample_dir there)."""
    defines = {}
    for path in files:
        if path.endswith(".bank.xml") and "/" not in path:
            for m in re.finditer(r'<Define name="(\$\w+)" value="([^"]*)"', repo.text(path)):
                defines[m.group(1)] = m.group(2)
    return defines


def name_pitch(path):
    """A MIDI note from a note name in a sample's file name (c4 = 60), or None."""
    for tok in re.split(r"[_\- .]", os.path.basename(path).lower()):
        if re.fullmatch(r"[a-g](#|b|s)?-?\d", tok):
            return note_number(tok.replace("s", "#"))
    return None


def measure_pitch(x, expected):
    """The pitch of a recorded note as a MIDI number, by harmonic summation over 0.5 s after
    its attack, searched within 14 semitones of the mapped root note."""
    mono = x.mean(axis=0)
    start = int(np.argmax(np.abs(mono) > 0.3 * np.max(np.abs(mono)))) + int(0.05 * RATE)
    seg = mono[start:start + RATE // 2]
    if len(seg) < RATE // 10 or not np.any(seg):
        return None
    nfft = 1 << 18
    mag = np.abs(np.fft.rfft(seg * np.hanning(len(seg)), nfft))
    mag = np.log1p(mag / (np.max(mag) * 1e-3))
    bin_hz = RATE / nfft
    best, best_score = None, -1.0
    for cents in range(-1400, 1401, 5):
        f0 = 440.0 * 2 ** ((expected + cents / 100.0 - 69) / 12)
        score = 0.0
        for h in range(1, 11):
            b = int(round(h * f0 / bin_hz))
            if b + 3 >= len(mag):
                break
            score += np.max(mag[b - 3:b + 4]) / np.sqrt(h)
        if score > best_score:
            best, best_score = expected + cents / 100.0, score
    return round(best, 2)


def sample_job(job):
    """Decodes one sample file (unless already staged) and measures the staged WAV."""
    repo, path, dest, expected = job
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in" + os.path.splitext(path)[1].lower())
        repo.extract(path, src)
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                "stream=sample_rate,channels,bits_per_raw_sample,bits_per_sample",
                                "-of", "json", src], check=True, stdout=subprocess.PIPE).stdout
        if not os.path.exists(dest):
            write_wav(dest, decode(src))
    x, fmt = read_wav(dest, with_format=True)
    st = json.loads(probe)["streams"][0]
    bits = st.get("bits_per_raw_sample") or st.get("bits_per_sample")
    res = {"seconds": round(x.shape[1] / RATE, 3), "channels": int(x.shape[0]), "format": fmt,
           "peak_db": db(float(np.max(np.abs(x))))}
    if expected is not None:
        res["pitch_measured"] = measure_pitch(x, expected)
    res["original"] = "%s, %s Hz, %s-bit, %s channel(s)" % (
        os.path.splitext(path)[1][1:].lower(), st["sample_rate"], bits, st["channels"])
    return dest, res


def stage_sampled(args, pool, name):
    """Every sample file of a multi-sampled instrument with its mapping from the sfz files
    named in its SAMPLED entry (the first mapping of a sample found in them, in their order)."""
    entry = SAMPLED[name]
    repo = Repo(args.mirror, *entry["repo"])
    out = os.path.join(args.out, name)
    files = repo.files()
    defines = bank_defines(repo, files)
    audio = [p for p in sorted(files) if p.lower().endswith((".wav", ".flac", ".ogg", ".aif", ".aiff"))]
    absent = [p for p in audio if files[p] is None]
    regions = []
    for sfz in entry["maps"]:
        for r in sfz_regions(repo, sfz, dict(defines), entry.get("default_path", "")):
            if not r.get("sample", "*").startswith("*"):
                r["_sfz"] = sfz
                regions.append(r)
    # a sample's mapping: its first region that plays at the default controllers, else its
    # first region; the velocity range spans all its default regions at the same root note
    mapping = {}
    for default in (True, False):
        for r in regions:
            if sfz_plays_by_default(r) == default and r["sample"] not in mapping:
                mapping[r["sample"]] = dict(r)
    for r in regions:
        m = mapping[r["sample"]]
        if m is not r and sfz_plays_by_default(r) and r.get("pitch_keycenter") == m.get("pitch_keycenter") \
                and r.get("trigger", "attack") == m.get("trigger", "attack"):
            m["lovel"] = str(min(int(m.get("lovel", 1)), int(r.get("lovel", 1))))
            m["hivel"] = str(max(int(m.get("hivel", 127)), int(r.get("hivel", 127))))
    jobs, entries, skipped = [], [], []
    for path in audio:
        if files[path] is None or re.search(entry.get("exclude", r"^$"), path):
            skipped.append(path)
            continue
        for pattern, art, pitched, role in entry["articulations"]:
            m = re.search(pattern, path)
            if m:
                break
        else:
            raise ValueError("no articulation for %s" % path)
        art = m.expand(art)
        r = mapping.get(path)
        e = {"role": role, "pitch": None, "velocity": None, "articulation": art}
        if r is not None:
            if pitched and r.get("pitch_keytrack", "100") != "0":
                # sfz's default root is 60; "pitch" is the note the sample sounds (entry "shift")
                e["sfz_pitch_keycenter"] = note_number(r.get("pitch_keycenter", "60"))
                e["pitch"] = e["sfz_pitch_keycenter"] + entry.get("shift", 0)
            if pitched:
                e["velocity"] = [int(r.get("lovel", 1)), int(r.get("hivel", 127))]
                e["keys"] = [note_number(r.get("lokey", "0")), note_number(r.get("hikey", "127"))]
            if r.get("trigger", "attack") != "attack":
                e["trigger"] = r["trigger"]
            if "seq_position" in r:
                e["round_robin"] = [int(r["seq_position"]), int(r.get("seq_length", 1))]
            elif "lorand" in r or "hirand" in r:
                e["random_range"] = [float(r.get("lorand", 0)), float(r.get("hirand", 1))]
            for op in ("tune", "transpose"):
                if op in r:
                    e["sfz_" + op] = int(float(r[op]))
            e["sfz"] = r["_sfz"]
        else:
            e["mapped"] = False
            if pitched and name_pitch(path) is not None:
                e["pitch"] = name_pitch(path) + entry.get("shift", 0)
        stem = os.path.splitext(os.path.basename(path))[0].replace(" ", "_")
        if e["pitch"] is not None:
            stem = "p%03d_%s" % (e["pitch"], stem)
        dest = os.path.join(out, art, stem + ".wav")
        e["path"] = os.path.relpath(dest, out)
        e["from"] = path
        jobs.append((repo, path, dest, e["pitch"]))
        entries.append(e)
    dests = [j[2] for j in jobs]
    assert len(set(dests)) == len(dests), "two samples staged to one path"
    remove_stale(out, dests)
    results = dict(pool.imap_unordered(sample_job, jobs))
    for e, job in zip(entries, jobs):
        e.update(results[job[2]])
        e.update((k, e.pop(k)) for k in ["sfz", "from"] if k in e)
    manifest = {"source": "%s@%s" % entry["repo"], "licence": entry["licence"],
                "licence_file": entry["licence_file"], "kind": entry["kind"],
                "description": entry["description"]}
    if entry.get("shift"):
        manifest["pitch_note"] = ("pitch = the sfz root note (sfz_pitch_keycenter) %+d: the samples sound "
                                  "%s than the sfz maps them (measured)" % (
                                      entry["shift"], "lower" if entry["shift"] < 0 else "higher"))
    # how the measured pitch of each pitched note (not the release noises) agrees with "pitch"
    check = {"within_half_semitone": 0, "octave_off": 0, "other": 0}
    for e in entries:
        if e.get("pitch") is not None and e.get("pitch_measured") is not None and "trigger" not in e:
            d = abs(e["pitch_measured"] - e["pitch"])
            check["within_half_semitone" if d <= 0.5 else "octave_off" if abs(d - 12) <= 0.5 else "other"] += 1
    manifest["pitch_check"] = check
    if absent:
        manifest["absent_from_snapshot"] = absent
    skipped = [p for p in skipped if p not in absent]
    if skipped:
        manifest["not_staged"] = skipped
        manifest["not_staged_why"] = entry.get("exclude_why", "")
    manifest["files"] = entries
    return manifest


CC0 = "CC0 1.0 Universal"
KARORYFER_NOTE = " Samples by Karoryfer Lecolds (D. Smolken); CC0 per the repository's LICENSE."
SAMPLED = {
    # ---- basses (CC0)
    "fashionbass": {
        "repo": ("sfzinstruments/karoryfer.fashionbass", "0703973b300a6bacb837602be9b588ab64732a72"),
        "kind": "bass-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Fashionbass: Killer KB-Simmony electric bass in fifths tuning (CGDA, low C also "
                       "tuned down to A and F#), recorded direct from the neck pickup, no effects. "
                       "Sustained notes in five velocity layers and three round robins, string release "
                       "samples (played on note-off), fingering and other noises." + KARORYFER_NOTE,
        "maps": ["fashionbass.sfz"],
        "articulations": [(r"^notes/", "sustain", True, "bass"), (r"^release/", "release", True, "bass"),
                          (r"^noises/", "noise", False, "bass")],
    },
    "growlybass": {
        "repo": ("sfzinstruments/karoryfer.growlybass", "4f483268fc66b5a6d5781d421c0d11b8d08d3fc6"),
        "kind": "bass-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Growlybass: Squier Jazz Bass in EADG tuning (low E also tuned down to C#), "
                       "recorded direct, both pickups. Sustained notes in four velocity layers and four "
                       "round robins, staccato notes and string releases with five round robins, pick "
                       "scrapes." + KARORYFER_NOTE,
        "maps": ["growlybass_dirty.sfz", "growlybass_vicious.sfz", "growlybass_angry.sfz"],
        "shift": -12,       # sample a2 (sfz root 45) sounds A1 (55 Hz)
        "articulations": [(r"^sustain/", "sustain", True, "bass"), (r"^staccato/", "staccato", True, "bass"),
                          (r"^release/", "release", True, "bass"), (r"^scrape/", "scrape", False, "bass")],
    },
    "swagbass": {
        "repo": ("sfzinstruments/karoryfer.swagbass", "9d10fcae71af1975988ddecd5af1c95d372c7355"),
        "kind": "bass-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Swagbass: Ibanez BTB-400QM bass with old flatwound strings in fifths tuning (CGDA, "
                       "low C also tuned down to A), recorded direct, neck pickup. Sustained notes in three "
                       "velocity layers and four round robins (open strings separate), string releases, "
                       "muted strums and other noises." + KARORYFER_NOTE,
        "maps": ["swagbass.sfz", "swagbass_shiny.sfz"],
        "articulations": [(r"^notes/.*_open_", "sustain_open_string", True, "bass"),
                          (r"^notes/", "sustain", True, "bass"), (r"^release/", "release", True, "bass"),
                          (r"^noises/", "noise", False, "bass")],
    },
    "pastabass": {
        "repo": ("sfzinstruments/karoryfer.pastabass", "90135cd026db5d4fa0fe538240b4203f085f5244"),
        "kind": "bass-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Pastabass: Squier Bass VI, recorded by spacecoyote, edited and mapped by D. Smolken, "
                       "four sets (articulation): spaghetti = roundwound strings; linguine = flatwound, "
                       "picked, bridge pickup; tagliatelle = flatwound, picked, muted, pickup combination; "
                       "fetuccine = flatwound, fingered, neck pickup. sfz_tune is the mapping's fine tuning "
                       "in cents." + KARORYFER_NOTE,
        "maps": ["spaghetti.sfz", "linguine.sfz", "tagliatelle.sfz", "fetuccine.sfz"],
        "shift": -12,       # the Bass VI's samples sound an octave below their names and sfz roots
        "articulations": [(r"^samples/(\w+)/", r"\1", True, "bass")],
    },
    "meatbass": {
        "repo": ("sfzinstruments/karoryfer.meatbass", "ac9e859564bda286ab5ec672d00ff1aa2fef2895"),
        "kind": "bass-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Meatbass: 1958 Otto Rubner double bass in fifths tuning (CGDA), played by D. Smolken: "
                       "bowed (arco, five velocity layers, up and down bows), bowed with loops "
                       "(arco_looped), plucked (pizz, four velocity layers, four round robins) and "
                       "percussive noises. The same instrument as the dsmolken-double-bass source, "
                       "recorded again." + KARORYFER_NOTE,
        "maps": ["Programs/arco_basic_map.sfz", "Programs/pizz_basic_map.sfz",
                 "Programs/arco_looped_basic_map.sfz"],
        "articulations": [(r"^Samples/pizz/perc", "percussion", False, "bass"),
                          (r"^Samples/(\w+)/", r"\1", True, "bass")],
    },
    "dsmolken-double-bass": {
        "repo": ("sfzinstruments/dsmolken.double-bass", "c2985eb647109d2a8f30a70071e3e163339d7396"),
        "kind": "bass-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "1958 Otto Rubner double bass in fifths tuning (CGDA), played and mapped by D. Smolken "
                       "(2013): arco in up and down bows at several dynamics, pizzicato in several "
                       "dynamics and round robins, and noises of each. Six pizzicato samples the sfz "
                       "files do not map are staged with the pitch of their file name (mapped false); "
                       "CC0 per the repository's LICENSE.",
        "maps": ["d_smolken_rubner_bass_arco.sfz", "d_smolken_rubner_bass_pizz.sfz"],
        "exclude": r"^arco/extra/",
        "exclude_why": "arco/extra: synthetic layers of several arco C notes (readme.txt), not recordings "
                       "of single notes",
        "articulations": [(r"^arco/noises/", "arco_noise", False, "bass"),
                          (r"^pizz/noises/", "pizz_noise", False, "bass"),
                          (r"^arco/", "arco", True, "bass"), (r"^pizz/", "pizz", True, "bass")],
    },
    # ---- guitars (CC0)
    "black-and-green-guitars": {
        "repo": ("kmturley/karoryfer.black-and-green-guitars", "f370da48d37869ed4d1b268fdb221547ac28919f"),
        "kind": "guitar-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Black And Green Guitars: a green Gretsch Anniversary and a black Hofner Club electric "
                       "guitar recorded by Brian Wood (Karoryfer Samples): twang (plucked notes in three "
                       "dynamics), staccato, hammer-on (green), behind-the-bridge (black), string releases "
                       "and feedback noise; the folder names the guitar. A mirror of Karoryfer's library; "
                       "CC0 per the repository's LICENSE.",
        "maps": ["Programs/01-green_keyswitch.sfz", "Programs/02-black_keyswitch.sfz"],
        "articulations": [(r"^Samples/(\w+)/ord/", r"\1_twang", True, "other"),
                          (r"^Samples/(\w+)/stac/", r"\1_staccato", True, "other"),
                          (r"^Samples/(\w+)/rel/", r"\1_release", True, "other"),
                          (r"^Samples/(\w+)/hammer/", r"\1_hammer_on", True, "other"),
                          (r"^Samples/(\w+)/btb/", r"\1_behind_the_bridge", True, "other"),
                          (r"^Samples/(\w+)/fb/", r"\1_feedback", False, "other")],
    },
    "shinyguitar": {
        "repo": ("sfzinstruments/karoryfer.shinyguitar", "57243cca85277dbcc120ce17c6178032f93c80f3"),
        "kind": "guitar-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Shinyguitar: an archtop guitar played and mapped by D. Smolken, every note recorded "
                       "at once through a microphone (acoustic_*, file suffix _1) and the magnetic pickup "
                       "(electric_*, suffix _2): notes in velocity layers and round robins, string "
                       "releases, muted-string and percussive noises." + KARORYFER_NOTE,
        "maps": ["Programs/electric_one.sfz", "Programs/electric_release.sfz", "Programs/electric_noises.sfz",
                 "Programs/acoustic_one.sfz", "Programs/acoustic_release.sfz",
                 "Programs/acoustic_noises.sfz"],
        "default_path": "../Samples/",
        "articulations": [(r"^Samples/(\w+)/.*_release_", r"\1_release", True, "other"),
                          (r"^Samples/(\w+)/(mute_|perc_)", r"\1_noise", False, "other"),
                          (r"^Samples/(\w+)/", r"\1_sustain", True, "other")],
    },
    "emilyguitar": {
        "repo": ("sfzinstruments/karoryfer.emilyguitar", "b4920dc662fd9cad6dcaccdeecffdd91c8725d8c"),
        "kind": "guitar-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Emilyguitar: Epiphone Emily the Strange electric guitar, standard tuning (low E also "
                       "tuned down to Db), flatwounds, recorded direct, both pickups: notes in four "
                       "velocity layers and three round robins, string releases, muting and fingering "
                       "noises." + KARORYFER_NOTE,
        "maps": ["emily_basic.sfz"],
        "articulations": [(r"^notes/", "sustain", True, "other"), (r"^release/", "release", True, "other"),
                          (r"^noises/", "noise", False, "other")],
    },
    # ---- other instruments
    "headroom-piano": {
        "repo": ("sfzinstruments/BengtNilsson.HeadroomPiano", "2a7df3f7252227a3484202c1d61bc1bfe352a971"),
        "kind": "instrument-samples", "licence": "CC BY 4.0 (attribution: Headroom Piano by Bengt Nilsson, "
                                                  "sfz mapping by kinwie)", "licence_file": "LICENSE",
        "description": "Headroom Piano: a Yamaha C3 grand piano sampled by Bengt Nilsson, five velocity "
                       "layers (LEVEL1-5) every third semitone, two microphone positions (close and Decca "
                       "tree) as separate files.",
        "maps": ["Headroom Piano (NoFX).sfz"],
        "articulations": [(r"^Samples/.* CLOSE ", "close_mic", True, "other"),
                          (r"^Samples/.* DECCA ", "decca_tree", True, "other")],
    },
    "splendid-grand-piano": {
        "repo": ("sfzinstruments/SplendidGrandPiano", "1c595d827b7fd7f0be3134aaed0f90b3662a09cf"),
        "kind": "instrument-samples", "licence": "public domain (released by Akai, README.md)",
        "licence_file": "README.md",
        "description": "Splendid Grand Piano: a Steinway grand sampled by Akai and released into the public "
                       "domain (README.md; the repository has no LICENSE file), four dynamics (PP, Mp, MF, "
                       "FF; the sample names' octave numbers are one below the sfz root notes).",
        "maps": ["Splendid Grand Piano.sfz"],
        "articulations": [(r"^Samples/", "sustain", True, "other")],
    },
    "e-pianos": {
        "repo": ("sfzinstruments/GregSullivan.E-Pianos", "8c3e581acda3594b553948ff0222d4f84a698376"),
        "kind": "instrument-samples", "licence": "CC BY 3.0 (attribution: Greg Sullivan, "
                                                  "http://www.sullivang.net/; sfz mapping by kinwie)",
        "licence_file": "LICENSE",
        "description": "Greg Sullivan's electric pianos: Yamaha CP80 electric grand, Hohner Pianet T (with "
                       "key release noises) and Wurlitzer EP200, in velocity layers (articulation names the "
                       "instrument).",
        "maps": ["CP80/CP80.sfz", "Pianet T/Pianet T.sfz", "Wurlitzer EP200/Wurlitzer EP200.sfz"],
        "articulations": [(r"^CP80/", "cp80", True, "other"),
                          (r"^Pianet T/.*release", "pianet_t_release", False, "other"),
                          (r"^Pianet T/", "pianet_t", True, "other"),
                          (r"^Wurlitzer EP200/", "wurlitzer_ep200", True, "other")],
    },
    "weresax": {
        "repo": ("sfzinstruments/karoryfer.weresax", "595d1fc1044edf6260d44b8215b723a3fbdd1802"),
        "kind": "instrument-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Weresax: an alto saxophone, sustained notes at piano and forte with round robins, "
                       "each recorded with a condenser (_cnd) and a dynamic (_dnm) microphone." + KARORYFER_NOTE,
        "maps": ["Programs/Sax.sfz"],
        "articulations": [(r"_cnd\.wav$", "condenser", True, "other"), (r"_dnm\.wav$", "dynamic", True, "other")],
    },
    "war-tuba": {
        "repo": ("sfzinstruments/karoryfer.war-tuba", "5b62dd6ef6b00281bb734769e44a63f5e013018a"),
        "kind": "instrument-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "War Tuba: a tuba played by Jakub Lewicki, recorded by D. Smolken with a condenser "
                       "(_cnd) and a dynamic (_dyn) microphone: staccato and staccatissimo notes in velocity "
                       "layers and round robins, sustained notes, 'woo' notes, valve and breath noises, from "
                       "F1 (MIDI 29) to E4; the sample names number octaves one lower than the sfz roots, "
                       "which the measured pitch confirms." + KARORYFER_NOTE,
        "maps": ["Programs/2-solo-poly.sfz", "Programs/7-tubaborg.sfz"],
        "exclude": r"_sc\.wav$",
        "exclude_why": "*_sc.wav: single-cycle waveforms cut from the notes for the Tubaborg synth, not "
                       "performances",
        "articulations": [(r"_ss_vl\d+_rr\d+_(cnd|dyn)", r"staccatissimo_\1", True, "other"),
                          (r"_s_vl\d+_rr\d+_(cnd|dyn)", r"staccato_\1", True, "other"),
                          (r"_sus_(cnd|dyn)", r"sustain_\1", True, "other"),
                          (r"woo_vl\d+_rr\d+_(cnd|dyn)", r"woo_\1", True, "other"),
                          (r"(valve|breath)_.*_(cnd|dyn)", r"\1_noise_\2", False, "other")],
    },
    "horse-pulse": {
        "repo": ("sfzinstruments/Karoryfer.HorsePulse", "6f4749d54512d762098ca726a3cbd13444562904"),
        "kind": "instrument-samples", "licence": CC0, "licence_file": "LICENSE",
        "description": "Horse Pulse: a bass tagelharpa (bowed lyre) played pizzicato, by Karoryfer Samples "
                       "and Bragi's Workshop: pluck (Samples/f), scrape (Samples/mp), soft scrape (Samples/p), "
                       "nail, flam (several strikes) and percussive, slide and handling effects, D2 to F4. "
                       "The folk instrument's notes are only roughly in tune (a semitone off in places) and "
                       "its drone strings ring along, so the measured pitch often differs from the sfz "
                       "root (pitch_check)." + KARORYFER_NOTE,
        "maps": ["Programs/03-pluck.sfz", "Programs/04-scrape.sfz", "Programs/05-soft_scrape.sfz",
                 "Programs/06-nail.sfz", "Programs/07-flam.sfz", "Programs/08-fx.sfz"],
        "articulations": [(r"^Samples/f/", "pluck", True, "other"), (r"^Samples/mp/", "scrape", True, "other"),
                          (r"^Samples/p/", "soft_scrape", True, "other"), (r"^Samples/nail/", "nail", True, "other"),
                          (r"^Samples/flam/", "flam", True, "other"), (r"^Samples/fx/", "fx", False, "other")],
    },
}


def sampled_stager(name):
    return lambda args, pool: stage_sampled(args, pool, name)


# ---------------------------------------------------------------- singing

MIRDATA = ("mir-dataset-loaders/mirdata", "b95bf3893616ff16082beed7869f144bb711c163")
MIRDATA_RES = "tests/resources/mir_datasets/"
DCS_MICS = {"LRX": "larynx contact microphone on the singer's throat (not an airborne voice sound)",
            "DYN": "handheld dynamic microphone", "HSM": "headset microphone",
            "STM": "room stereo microphone, mixdown", "STL": "room stereo microphone, left",
            "STR": "room stereo microphone, right"}
DCS_PARTS = {"S": "soprano", "A": "alto", "T": "tenor", "B": "bass"}


def stage_vocadito(args, pool):
    repo = Repo(args.mirror, *MIRDATA)
    out = os.path.join(args.out, "vocadito")
    base = MIRDATA_RES + "vocadito/"
    files = repo.files()
    meta = {}
    for line in repo.text(base + "vocadito_metadata.csv").splitlines()[1:]:
        track, singer, avg, lang = line.split(",")
        meta[track] = (singer, int(avg), lang)
    entries, jobs = [], []
    for path in sorted(p for p in files if p.startswith(base + "Audio/") and p.endswith(".wav")):
        name = os.path.basename(path)[:-4]
        track = name.split("_")[1]
        dest = os.path.join(out, name + ".wav")
        lyrics_path = base + "Annotations/Lyrics/%s_lyrics.txt" % name
        e = {"path": os.path.relpath(dest, out), "role": "vocals", "pitch": None, "velocity": None,
             "articulation": "solo_singing", "singer": meta[track][0],
             "average_pitch": meta[track][1], "language": meta[track][2]}
        if lyrics_path in files:
            text = repo.text(lyrics_path)
            e["transcript"] = text.replace("\r\n", "\n").strip()
            with_txt = os.path.join(out, name + "_lyrics.txt")
            os.makedirs(out, exist_ok=True)
            with open(with_txt, "w") as f:
                f.write(text)
            e["transcript_file"] = os.path.basename(with_txt)
        annots = []
        for ann in sorted(p for p in files if p.startswith(base + "Annotations/") and p.endswith(".csv")
                          and os.path.basename(p).startswith(name + "_")):
            repo.extract(ann, os.path.join(out, os.path.basename(ann)))
            annots.append(os.path.basename(ann))
        e["annotations"] = annots
        e["from"] = path
        jobs.append((repo, path, dest, None))
        entries.append(e)
    results = dict(pool.imap_unordered(sample_job, jobs))
    for e, job in zip(entries, jobs):
        e.update(results[job[2]])
    return {"source": "%s@%s" % MIRDATA, "licence": "CC BY 4.0 (attribution: vocadito, Bittner, Pasalo, "
                                                   "Bosch, Meseguer-Brocal, Rubinstein 2021)",
            "licence_file": "mirdata/datasets/vocadito.py (LICENSE_INFO)",
            "kind": "singing",
            "description": "vocadito: solo monophonic singing excerpts with lyrics, frame-level f0 "
                           "(_f0.csv: time, Hz) and note annotations of two annotators (_notesA1/A2.csv: "
                           "onset, offset, Hz); only track 1 of 40 is in mirdata's test resources (the "
                           "dataset is on zenodo record 5578807).",
            "files": entries}


def stage_dagstuhl(args, pool):
    repo = Repo(args.mirror, *MIRDATA)
    out = os.path.join(args.out, "dagstuhl-choirset")
    base = MIRDATA_RES + "dagstuhl_choirset/audio_wav_22050_mono/"
    entries, jobs = [], []
    for path in sorted(p for p in repo.files() if p.startswith(base) and p.endswith(".wav")):
        name = os.path.basename(path)[:-4]
        parts = name.split("_")          # DCS_LI_QuartetB_Take04_<singer or Stereo...>_<mic>
        who, mic = parts[4], parts[5]
        e = {"path": name + ".wav", "role": "vocals", "pitch": None, "velocity": None,
             "articulation": "choir_quartet", "mic": mic, "mic_description": DCS_MICS[mic]}
        if who in ("Stereo", "StereoReverb"):
            e["singer"] = "all four (room microphone)"
            if who == "StereoReverb":
                e["mic_description"] += ", with artificial reverb"
        else:
            e["singer"] = "%s %s" % (DCS_PARTS[who[0]], who[1:])
        e["from"] = path
        jobs.append((repo, path, os.path.join(out, e["path"]), None))
        entries.append(e)
    results = dict(pool.imap_unordered(sample_job, jobs))
    for e, job in zip(entries, jobs):
        e.update(results[job[2]])
    return {"source": "%s@%s" % MIRDATA, "licence": "CC BY 4.0 (attribution: Dagstuhl ChoirSet, "
                                                   "Rosenzweig, Cuesta, Weiss, Scherbaum, Gomez, Mueller 2020)",
            "licence_file": "mirdata/datasets/dagstuhl_choirset.py (LICENSE_INFO)",
            "kind": "singing",
            "description": "Dagstuhl ChoirSet: the one-second excerpts of one quartet take (piece 'LI', "
                           "QuartetB, take 4) in mirdata's test resources: each singer through a larynx, "
                           "dynamic and/or headset microphone, and the room microphone. The excerpts are "
                           "22050 Hz mono (no content above 11 kHz), resampled to 44100 Hz.",
            "files": entries}


# ---------------------------------------------------------------- summary

REJECTED = [
    ("PhilippMatthes/dc_tts@5f20e75b LJSpeech-1.1/wavs",
     "not the public-domain LJ Speech audio: the 141 files (44.1 kHz, LJ Speech file names) are the fork "
     "author's own readings of LJ Speech sentences, recorded with the repository's recording.py (commits "
     "'Add recorded wavs', 'Add some more ... audio recordings'); no licence is stated for them (LICENSE is "
     "the Apache-2.0 of the upstream code), so their terms are unknown"),
    ("mir-dataset-loaders/mirdata@b95bf389 tests/resources/mir_datasets/multivox",
     "the test files are placeholders, not recordings: steady 440 Hz sine tones of 2 s"),
    ("ichbinsoftware/everythingisfree: all 12 stems of song 1 (Hydrogen), 11 stems of the other "
     "songs, the 7 masters and the MP3s",
     "absent from the snapshot (files of 4 MiB and more); see everythingisfree/manifest.json songs"),
    ("dsmolken.double-bass arco/extra, war-tuba *_sc.wav",
     "not recordings of single notes (layered notes, single-cycle waveforms)"),
    ("MuldjordKit Trigger channel", "a kick trigger pickup, left out of the mixdown"),
]


def write_readme(out):
    lines = ["Recorded sound sources staged by stage_sources.py (rebuild: /usr/bin/python3 "
             "stage_sources.py; it reads the fetched snapshots listed in its docstring).",
             "Every folder has a manifest.json: source repository@commit, licence and licence file, kind, "
             "and per file its path, role (vocals/bass/drums/other), pitch (MIDI, the note the sample "
             "sounds), velocity ([lo, hi] of the sfz mapping), articulation, seconds and more.",
             "All audio is WAV at 44100 Hz (16-bit, or 32-bit float where a file peaks above full scale); "
             "mono sources stay mono.", ""]
    total = 0.0
    for name in sorted(SOURCES):
        path = os.path.join(out, name, "manifest.json")
        if not os.path.exists(path):
            continue
        with open(path) as f:
            m = json.load(f)
        minutes = sum(e["seconds"] for e in m["files"]) / 60
        total += minutes
        roles = {}
        for e in m["files"]:
            roles[e["role"]] = roles.get(e["role"], 0) + 1
        lines.append("%s  [%s]  %d files, %.1f minutes (%s)" % (
            name, m["kind"], len(m["files"]), minutes, ", ".join("%s %d" % kv for kv in sorted(roles.items()))))
        lines.append("    source: %s" % m["source"])
        lines.append("    licence: %s (%s)" % (m["licence"], m["licence_file"]))
        arts = sorted({e["articulation"] for e in m["files"] if e["articulation"]})
        if arts:
            lines.append("    articulations: %s" % ", ".join(arts))
        if m.get("pitch_check"):
            lines.append("    measured pitch vs pitch: %s" % ", ".join("%s %d" % kv for kv in m["pitch_check"].items()))
        if m.get("absent_from_snapshot"):
            lines.append("    absent from the snapshot: %d files" % len(m["absent_from_snapshot"]))
        lines.append("    " + m["description"])
        lines.append("")
    lines.append("Total: %.1f minutes." % total)
    lines.append("")
    lines.append("Not staged:")
    for what, why in REJECTED:
        lines.append("- %s: %s" % (what, why))
    with open(os.path.join(out, "README.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


# ---------------------------------------------------------------- main

SOURCES = {
    "everythingisfree": stage_everythingisfree,
    "muldjord": stage_muldjord,
}
for _name in SAMPLED:
    SOURCES[_name] = sampled_stager(_name)
SOURCES["vocadito"] = stage_vocadito
SOURCES["dagstuhl-choirset"] = stage_dagstuhl


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", nargs="*", choices=sorted(SOURCES))
    ap.add_argument("--workers", type=int, default=4)
    ap.add_argument("--mirror", default="/work/.mirror")
    ap.add_argument("--out", default=os.path.join(HERE, "work", "real-sources"))
    args = ap.parse_args()
    with multiprocessing.Pool(args.workers) as pool:
        for name in args.only or sorted(SOURCES):
            manifest = SOURCES[name](args, pool)
            os.makedirs(os.path.join(args.out, name), exist_ok=True)
            with open(os.path.join(args.out, name, "manifest.json"), "w") as f:
                json.dump(manifest, f, indent=1)
            minutes = sum(e["seconds"] for e in manifest["files"]) / 60
            print("%s: %d files, %.1f minutes" % (name, len(manifest["files"]), minutes), flush=True)
    write_readme(args.out)


if __name__ == "__main__":
    main()
