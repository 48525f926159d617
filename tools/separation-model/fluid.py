"""Renders MIDI parts with libfluidsynth in-process, each soundfont loaded once per process.

Same synthesis as the fluidsynth command line (sample rate, gain, reverb and chorus settings),
without loading a soundfont of up to 150 MB for every part.
"""

import ctypes
import ctypes.util

import numpy as np

from midi import part_length

SR = 44100
_lib = None
_synths = {}


def _load():
    global _lib
    if _lib is None:
        name = ctypes.util.find_library("fluidsynth") or "libfluidsynth.so.3"
        lib = ctypes.CDLL(name)
        lib.new_fluid_settings.restype = ctypes.c_void_p
        lib.new_fluid_synth.restype = ctypes.c_void_p
        lib.new_fluid_synth.argtypes = [ctypes.c_void_p]
        lib.fluid_settings_setnum.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_double]
        lib.fluid_settings_setint.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.fluid_synth_sfload.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        for f in ("fluid_synth_noteon", "fluid_synth_cc"):
            getattr(lib, f).argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]
        lib.fluid_synth_noteoff.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.fluid_synth_program_change.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.fluid_synth_pitch_bend.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.fluid_synth_system_reset.argtypes = [ctypes.c_void_p]
        lib.fluid_synth_set_gain.argtypes = [ctypes.c_void_p, ctypes.c_float]
        lib.fluid_synth_set_reverb.argtypes = [ctypes.c_void_p] + [ctypes.c_double] * 4
        lib.fluid_synth_set_reverb_on.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.fluid_synth_set_chorus_on.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.fluid_synth_write_float.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
                                                ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        _lib = lib
    return _lib


def _synth(soundfont):
    lib = _load()
    if soundfont not in _synths:
        st = lib.new_fluid_settings()
        lib.fluid_settings_setnum(st, b"synth.sample-rate", float(SR))
        lib.fluid_settings_setint(st, b"synth.cpu-cores", 1)
        lib.fluid_settings_setint(st, b"synth.polyphony", 256)
        syn = lib.new_fluid_synth(st)
        if lib.fluid_synth_sfload(syn, soundfont.encode(), 1) < 0:
            raise RuntimeError("cannot load soundfont %s" % soundfont)
        _synths[soundfont] = syn
    return _synths[soundfont]


def _write(lib, syn, n, out, pos):
    while n > 0:
        k = min(n, 4096)
        left = out[0, pos:pos + k]
        right = out[1, pos:pos + k]
        lib.fluid_synth_write_float(syn, k, left.ctypes.data, 0, 1, right.ctypes.data, 0, 1)
        pos += k
        n -= k
    return pos


def render(events, bpm, ticks_per_beat, soundfont, reverb, tail_seconds=2.0):
    """events: (tick, priority, MIDI bytes) as midi.MidiFile collects them -> float32 [2, n]."""
    lib = _load()
    syn = _synth(soundfont)
    lib.fluid_synth_system_reset(syn)
    lib.fluid_synth_set_gain(syn, 0.5)
    lib.fluid_synth_set_reverb(syn, reverb[0], reverb[1], reverb[2], reverb[3])
    lib.fluid_synth_set_reverb_on(syn, 1)
    lib.fluid_synth_set_chorus_on(syn, int(reverb[4]))
    # let the previous part's reverb and chorus tails die away
    scratch = np.zeros((2, SR), np.float32)
    _write(lib, syn, SR, scratch, 0)
    spt = 60.0 / bpm / ticks_per_beat * SR
    evs = sorted(events, key=lambda e: (e[0], e[1]))
    n = part_length(events, bpm, ticks_per_beat, SR, tail_seconds)
    out = np.zeros((2, n), np.float32)
    pos = 0
    for tick, _, data in evs:
        t = min(n, int(round(tick * spt)))
        if t > pos:
            pos = _write(lib, syn, t - pos, out, pos)
        kind, ch = data[0] & 0xF0, data[0] & 0x0F
        if kind == 0x90:
            lib.fluid_synth_noteon(syn, ch, data[1], data[2])
        elif kind == 0x80:
            lib.fluid_synth_noteoff(syn, ch, data[1])
        elif kind == 0xB0:
            lib.fluid_synth_cc(syn, ch, data[1], data[2])
        elif kind == 0xC0:
            lib.fluid_synth_program_change(syn, ch, data[1])
        elif kind == 0xE0:
            lib.fluid_synth_pitch_bend(syn, ch, data[1] | (data[2] << 7))
    if pos < n:
        _write(lib, syn, n - pos, out, pos)
    return out
