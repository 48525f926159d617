"""Minimal Standard MIDI File (format 0) writer."""

import struct

TICKS_PER_BEAT = 480


def part_length(events, bpm, ticks_per_beat, sr, tail_seconds):
    """Samples a rendered part needs: up to its last event, then a tail."""
    last = max((e[0] for e in events), default=0)
    return int(round(last * 60.0 / bpm / ticks_per_beat * sr)) + int(tail_seconds * sr)


def _vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


class MidiFile:
    """Collects channel events and notes; writes one format-0 track."""

    def __init__(self, bpm):
        self.bpm = bpm
        self.events = []  # (tick, priority, bytes)

    def program(self, ch, program, tick=0):
        self.events.append((tick, 0, bytes([0xC0 | ch, program & 0x7F])))

    def control(self, ch, number, value, tick=0):
        self.events.append((tick, 1, bytes([0xB0 | ch, number & 0x7F, int(value) & 0x7F])))

    def pitch_bend(self, ch, value, tick=0):
        v = max(0, min(16383, int(value) + 8192))
        self.events.append((tick, 1, bytes([0xE0 | ch, v & 0x7F, v >> 7])))

    def note(self, ch, start, duration, pitch, velocity):
        if not (0 <= pitch <= 127) or duration <= 0:
            return
        velocity = max(1, min(127, int(velocity)))
        start = max(0, int(start))
        end = start + max(1, int(duration))
        self.events.append((start, 3, bytes([0x90 | ch, pitch, velocity])))
        self.events.append((end, 2, bytes([0x80 | ch, pitch, 0])))

    def to_bytes(self):
        tempo = int(round(60_000_000 / self.bpm))
        track = bytearray()
        track += _vlq(0) + bytes([0xFF, 0x51, 0x03]) + tempo.to_bytes(3, "big")
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            track += _vlq(tick - last) + data
            last = tick
        track += _vlq(TICKS_PER_BEAT) + bytes([0xFF, 0x2F, 0x00])
        header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT)
        return header + b"MTrk" + struct.pack(">I", len(track)) + bytes(track)

    def save(self, path):
        with open(path, "wb") as f:
            f.write(self.to_bytes())
