"""A small sampler for Hydrogen drum kits: GM drum notes to the kit's samples.

Reads drumkit.xml, picks one instrument per drum role by its name, decodes the sample files
(FLAC or WAV, through sox) once per process, and renders note events with velocity layers.
`OneShotKit` puts a kit together from LMMS's and Sonic Pi's single drum samples instead.
"""

import os
import re
import subprocess
import tempfile
import xml.etree.ElementTree as ET

import numpy as np
import scipy.io.wavfile

from augment import read_at

SR = 44100

ROLES = {
    "kick": [r"kick", r"bass ?drum", r"\bbd\b", r"\bkik"],
    "snare": [r"snare(?!.*(rim|roll))", r"\bsd\b"],
    "rim": [r"rim", r"stick"],
    "clap": [r"clap", r"snap"],
    "hh_closed": [r"(hh|hat).*(clos|cl\b|bs|choke)", r"clos.*(hh|hat)", r"^hh\b", r"hat 1 cl"],
    "hh_pedal": [r"(hh|hat).*(pedal|pd\b|foot)", r"pedal.*(hh|hat)"],
    "hh_open": [r"(hh|hat).*(open|op\b|semi)", r"open.*(hh|hat)"],
    "tom_low": [r"(low|floor).*tom", r"tom.*(low|floor|lo\b)", r"tom ?3"],
    "tom_mid": [r"(mid).*tom", r"tom.*(mid|2)"],
    "tom_hi": [r"(hi|high).*tom", r"tom.*(hi|high|1)", r"^tom$"],
    "crash": [r"crash", r"splash", r"china"],
    "ride": [r"ride(?!.*bell)", r"cymbal"],
    "bell": [r"bell", r"cowbell", r"cup"],
    "perc": [r"conga", r"bongo", r"tamb", r"clave", r"wood", r"agogo", r"maraca", r"shak",
             r"djembe", r"cajon", r"perc", r"zap", r"fx"],
}

# GM note -> role (with fallbacks)
GM_ROLES = {35: "kick", 36: "kick", 37: "rim", 38: "snare", 39: "clap", 40: "snare", 41: "tom_low",
            42: "hh_closed", 43: "tom_low", 44: "hh_pedal", 45: "tom_mid", 46: "hh_open",
            47: "tom_mid", 48: "tom_hi", 49: "crash", 50: "tom_hi", 51: "ride", 52: "crash",
            53: "bell", 55: "crash", 56: "bell", 57: "crash", 59: "ride"}
FALLBACK = {"hh_pedal": "hh_closed", "hh_open": "hh_closed", "rim": "snare", "clap": "snare",
            "tom_mid": "tom_low", "tom_hi": "tom_mid", "bell": "ride", "ride": "hh_open",
            "crash": "ride", "perc": "rim"}

_decoded = {}


def _decode(path):
    if path in _decoded:
        return _decoded[path]
    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR")) as td:
        out = os.path.join(td, "s.wav")
        subprocess.run(["sox", path, "-r", str(SR), "-c", "2", "-b", "16", out], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, data = scipy.io.wavfile.read(out)
    x = (data.astype(np.float32) / 32768.0).T.copy()
    _decoded[path] = x
    return x


def _text(el, tag, default=None):
    c = el.find(tag)
    return c.text if c is not None and c.text is not None else default


def _strip_ns(root):
    for el in root.iter():
        if "}" in el.tag:
            el.tag = el.tag.split("}", 1)[1]
    return root


class Kit:
    def __init__(self, folder):
        self.folder = folder
        root = _strip_ns(ET.parse(os.path.join(folder, "drumkit.xml")).getroot())
        self.instruments = []  # (name, [(min, max, gain, path)])
        for inst in root.iter("instrument"):
            name = (_text(inst, "name", "") or "").strip().lower()
            layers = []
            for layer in inst.iter("layer"):
                fn = _text(layer, "filename")
                if fn:
                    layers.append((float(_text(layer, "min", 0)), float(_text(layer, "max", 1)),
                                   float(_text(layer, "gain", 1)), os.path.join(folder, fn)))
            fn = _text(inst, "filename")
            if fn and not layers:
                layers.append((0.0, 1.0, 1.0, os.path.join(folder, fn)))
            layers = [l for l in layers if os.path.exists(l[3])]
            if name and layers:
                self.instruments.append((name, layers))
        self.roles = {}
        for role, pats in ROLES.items():
            cands = [i for i in self.instruments if any(re.search(p, i[0]) for p in pats)]
            if cands:
                self.roles[role] = cands

    def usable(self):
        return "kick" in self.roles and ("snare" in self.roles or "clap" in self.roles)

    def instrument_for(self, note, rng, choice):
        role = GM_ROLES.get(note, "perc")
        seen = set()
        while role not in self.roles and role not in seen:
            seen.add(role)
            role = FALLBACK.get(role, "perc")
        if role not in self.roles:
            return None
        cands = self.roles[role]
        key = (role, note)
        if key not in choice:
            choice[key] = cands[int(rng.integers(len(cands)))]
        return choice[key]

    def sample(self, path):
        return _decode(path)

    def render(self, events, n, rng):
        """events: (time in samples, GM note, velocity 1..127) -> [2, n]."""
        out = np.zeros((2, n + SR), np.float32)
        choice = {}
        for t, note, vel in events:
            if t < 0 or t >= n:
                continue
            inst = self.instrument_for(note, rng, choice)
            if inst is None:
                continue
            v = vel / 127.0
            layers = [l for l in inst[1] if l[0] <= v <= l[1]] or inst[1]
            lo, hi, gain, path = layers[int(rng.integers(len(layers)))]
            x = self.sample(path)
            if x.shape[1] == 0:
                continue
            g = gain * (0.25 + 0.75 * v) ** 1.5
            if note in (42, 44) and inst[0] == self.roles.get("hh_closed", [[None]])[0][0]:
                pass
            seg = x[:, :out.shape[1] - t]
            out[:, t:t + seg.shape[1]] += g * seg
        return out[:, :n]


_kits = {}


def load(folder):
    if folder not in _kits:
        _kits[folder] = Kit(folder)
    return _kits[folder]


# one-shot drum samples of LMMS (lmms-common) and Sonic Pi (sonic-pi-samples)
LMMS_DRUMS = "/usr/share/lmms/samples/drums"
SONIC_PI = "/usr/share/sonic-pi/samples"
# names the kit patterns above don't read: Sonic Pi's "bd", "sn", "drum bass" and "drum cymbal"
ONE_SHOT_ROLES = [("kick", r"^bd |drum bass|kick"), ("snare", r"^sn "), ("hh_closed", r"cymbal closed"),
                  ("hh_open", r"cymbal open"), ("hh_pedal", r"cymbal pedal"), ("crash", r"cymbal hard"),
                  ("ride", r"cymbal soft"), ("tom_mid", r"^tom $"), ("perc", r"triangle|shaker")]


def _one_shot_role(name):
    for role, pat in ONE_SHOT_ROLES:
        if re.search(pat, name):
            return role
    for role, pats in ROLES.items():
        if any(re.search(p, name) for p in pats):
            return role
    return None


def one_shot_files():
    """{role: [path]} of every one-shot drum sample of both libraries."""
    # kick04.ogg is a WAV file of Vorbis data, which sox can't read
    files = [os.path.join(LMMS_DRUMS, f) for f in sorted(os.listdir(LMMS_DRUMS))
             if f.endswith(".ogg") and f != "kick04.ogg"]
    files += [os.path.join(SONIC_PI, f) for f in sorted(os.listdir(SONIC_PI))
              if re.match(r"(bd|sn|drum|elec)_.*\.flac$", f)]
    roles = {}
    for f in files:
        name = re.sub(r"[_\d]+", " ", os.path.splitext(os.path.basename(f))[0]).strip()
        role = _one_shot_role(name + " ")
        if role:
            roles.setdefault(role, []).append(f)
    return roles


class OneShotKit(Kit):
    """A kit put together for one song from single drum samples: one or two samples per role,
    each tuned by up to two semitones and given its own level."""

    def __init__(self, rng):
        self.folder = "one-shots"
        self.instruments = []
        self.roles = {}
        self.tuning = {}
        self.tuned = {}
        for role, paths in sorted(one_shot_files().items()):
            for path in rng.choice(paths, size=min(len(paths), int(rng.integers(1, 3))), replace=False):
                path = str(path)
                inst = (os.path.basename(path), [(0.0, 1.0, float(10 ** (rng.uniform(-4, 2) / 20)), path)])
                self.instruments.append(inst)
                self.roles.setdefault(role, []).append(inst)
                self.tuning[path] = float(rng.uniform(-2, 2))

    def sample(self, path):
        # the tuned copies live as long as the kit (one song); the decoded files for the process
        if path not in self.tuned:
            x = _decode(path)
            ratio = 2.0 ** (self.tuning[path] / 12.0)  # > 1: higher and shorter
            self.tuned[path] = read_at(x, ratio, int((x.shape[1] - 1) / ratio))
        return self.tuned[path]


def _sweep_tone(rng, f_end, ratio, sweep, decay, n, harmonic=0.0):
    """A sine whose pitch falls exponentially from f_end * ratio to f_end, decaying in `decay` s."""
    t = np.arange(n) / SR
    f = f_end * (1 + (ratio - 1) * np.exp(-t / sweep))
    phase = 2 * np.pi * np.cumsum(f) / SR + rng.uniform(0, 0.5)
    y = np.sin(phase) + harmonic * np.sin(2 * phase)
    return y * np.exp(-t / decay)


def _noise(rng, n, decay, lo, hi):
    """Band-limited noise from lo to hi Hz, decaying in `decay` s."""
    import scipy.signal
    x = rng.standard_normal(n)
    sos = scipy.signal.butter(2, [lo, min(hi, 0.45 * SR)], btype="bandpass", fs=SR, output="sos")
    return scipy.signal.sosfilt(sos, x) * np.exp(-np.arange(n) / SR / decay)


def _metal(rng, n, decay, base):
    """Six detuned square waves at inharmonic ratios, high-passed: an analogue drum machine's hats."""
    import scipy.signal
    t = np.arange(n) / SR
    y = np.zeros(n)
    for r in (1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637):
        y += np.sign(np.sin(2 * np.pi * base * r * t + rng.uniform(0, 6.3)))
    sos = scipy.signal.butter(2, float(rng.uniform(5000, 9000)), btype="highpass", fs=SR, output="sos")
    return scipy.signal.sosfilt(sos, y) * np.exp(-t / decay)


def synth_drum(rng, role):
    """One procedural drum sound of a role: float32 [2, n], peak 1."""
    if role == "kick":
        decay = float(np.exp(rng.uniform(np.log(0.06), np.log(1.2))))  # tight to long and tonal
        n = int(min(1.6, decay * 5 + 0.05) * SR)
        y = _sweep_tone(rng, rng.uniform(35, 90), rng.uniform(1.5, 6), rng.uniform(0.005, 0.06), decay, n,
                        harmonic=rng.uniform(0, 0.3))
        y += rng.uniform(0, 0.5) * _noise(rng, n, rng.uniform(0.002, 0.01), 1000, 9000)
        drive = rng.uniform(0, 4) if rng.random() < 0.5 else 0.0
    elif role.startswith("tom"):
        decay = rng.uniform(0.12, 0.7)
        n = int(decay * 5 * SR)
        f = {"tom_low": (60, 130), "tom_mid": (100, 200), "tom_hi": (150, 320)}[role]
        y = _sweep_tone(rng, rng.uniform(*f), rng.uniform(1.1, 2.0), rng.uniform(0.02, 0.12), decay, n)
        y += rng.uniform(0, 0.3) * _noise(rng, n, rng.uniform(0.01, 0.05), 300, 6000)
        drive = rng.uniform(0, 2) if rng.random() < 0.3 else 0.0
    elif role in ("snare", "rim"):
        short = role == "rim"
        n = int(0.6 * SR)
        y = _sweep_tone(rng, rng.uniform(150, 300) * (2.5 if short else 1), rng.uniform(1.1, 1.8), 0.02,
                        rng.uniform(0.02, 0.12) * (0.3 if short else 1), n)
        y = y * rng.uniform(0.2, 1.0) + _noise(rng, n, rng.uniform(0.06, 0.3) * (0.2 if short else 1),
                                               rng.uniform(600, 2000), rng.uniform(6000, 14000))
        drive = rng.uniform(0, 3) if rng.random() < 0.3 else 0.0
    elif role == "clap":
        n = int(0.5 * SR)
        y = np.zeros(n)
        gap = int(rng.uniform(0.006, 0.014) * SR)
        for k in range(int(rng.integers(3, 5))):
            y[k * gap:] += _noise(rng, n - k * gap, 0.008, 800, 5000)
        y += _noise(rng, n, rng.uniform(0.05, 0.2), 800, 4000) * 0.6
        drive = 0.0
    elif role in ("hh_closed", "hh_pedal", "hh_open", "crash", "ride", "bell", "perc"):
        decay = {"hh_closed": (0.015, 0.07), "hh_pedal": (0.02, 0.06), "hh_open": (0.15, 0.6),
                 "crash": (0.6, 2.0), "ride": (0.5, 1.5), "bell": (0.1, 0.5), "perc": (0.02, 0.15)}[role]
        decay = rng.uniform(*decay)
        n = int(min(3.0, decay * 5) * SR)
        if role in ("bell", "perc") or rng.random() < 0.5:
            y = _metal(rng, n, decay, rng.uniform(250, 600) * (2 if role == "perc" else 1))
        else:
            y = _noise(rng, n, decay, rng.uniform(4000, 8000), 18000)
        drive = 0.0
    else:
        raise ValueError(role)
    y = y[:n]
    if drive:
        y = np.tanh(drive * y / (np.max(np.abs(y)) + 1e-9))
    y = y / (np.max(np.abs(y)) + 1e-9)
    w = rng.uniform(0, 0.3) if role not in ("kick", "snare") else 0.0
    return np.stack([y * (1 + w), y * (1 - w)]).astype(np.float32) / (1 + w)


class SynthKit(Kit):
    """A kit for one song made of procedural drum sounds (swept-sine kicks from short to long and
    tonal, toms, noise snares and claps, metallic or noise hats and cymbals), each role with one
    or two sounds at their own levels."""

    def __init__(self, rng, roles=None):
        self.folder = "synth-kit"
        self.instruments = []
        self.roles = {}
        self.sounds = {}
        for role in roles or ("kick", "snare", "rim", "clap", "hh_closed", "hh_pedal", "hh_open", "tom_low",
                              "tom_mid", "tom_hi", "crash", "ride", "bell", "perc"):
            for k in range(int(rng.integers(1, 3))):
                key = "%s-%d" % (role, k)
                self.sounds[key] = synth_drum(rng, role)
                inst = (key, [(0.0, 1.0, float(10 ** (rng.uniform(-4, 2) / 20)), key)])
                self.instruments.append(inst)
                self.roles.setdefault(role, []).append(inst)

    def sample(self, path):
        return self.sounds[path]
