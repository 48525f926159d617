"""Renders MIDI parts with TiMidity++ and a GUS patch set (freepats), a sampled instrument set
unlike the soundfonts.

The patch set lacks many General MIDI programs: each program change is mapped to the nearest
program the set has, within the program's group of eight where it has one there.
"""

import os
import subprocess
import tempfile

import numpy as np
import scipy.io.wavfile

from midi import MidiFile, part_length

SR = 44100
_programs = {}


def programs(cfg):
    """The melodic programs of bank 0 of a TiMidity configuration."""
    if cfg not in _programs:
        have, section = set(), None
        with open(cfg) as f:
            for line in f:
                words = line.split("#")[0].split()
                if not words:
                    continue
                if words[0] in ("bank", "drumset"):
                    section = (words[0], int(words[1]))
                elif section == ("bank", 0) and words[0].isdigit() and len(words) > 1:
                    have.add(int(words[0]))
        if not have:
            raise RuntimeError("no instruments in %s" % cfg)
        _programs[cfg] = sorted(have)
    return _programs[cfg]


def nearest_program(program, have):
    group = [p for p in have if p // 8 == program // 8]
    return min(group or have, key=lambda p: (abs(p - program), p))


def render(events, bpm, ticks_per_beat, cfg, reverb, tail_seconds=2.0):
    """events: (tick, priority, MIDI bytes) as midi.MidiFile collects them -> float32 [2, n].
    reverb: the soundfont renderer's settings; their level and chorus switch are used here."""
    have = programs(cfg)
    mid = MidiFile(bpm)
    for tick, prio, data in events:
        if data[0] & 0xF0 == 0xC0 and data[0] & 0x0F != 9:
            data = bytes([data[0], nearest_program(data[1], have)])
        mid.events.append((tick, prio, data))
    n = part_length(events, bpm, ticks_per_beat, SR, tail_seconds)
    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR")) as wd:
        src, dst = os.path.join(wd, "part.mid"), os.path.join(wd, "part.wav")
        mid.save(src)
        cmd = ["timidity", "-c", cfg, "-Ow", "-o", dst, "-s", str(SR), "--output-stereo", "--output-24bit",
               "--preserve-silence", "-A60", "-EFreverb=f,%d" % int(1 + 126 * reverb[3]),
               "-EFchorus=%s" % ("n" if reverb[4] else "d"), src]
        r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0 or not os.path.exists(dst):
            raise RuntimeError("timidity failed: %s" % r.stderr.strip()[-500:])
        sr, x = scipy.io.wavfile.read(dst)
    if sr != SR:
        raise RuntimeError("timidity wrote %d Hz" % sr)
    x = (x.astype(np.float32) / 2.0 ** 31).T
    out = np.zeros((2, n), np.float32)
    k = min(n, x.shape[1])
    out[:, :k] = x[:, :k]
    return out
