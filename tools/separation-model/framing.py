"""The plug-in engine's framing at 44100 Hz, in numpy (exact) and torch (batched).

Per hop of 1024 samples the engine takes the newest 4096 samples per channel
(zeros before the stream starts), dithers and rounds them to 16 bits (stereo
only), multiplies them by hannWindow and takes the unscaled 4096-point DFT.
The network sees bins 0..2047. Synthesis: inverse DFT scaled by 1/4096 with
the Nyquist bin zero, synthesis Hann window, overlap-add normalised by the
running sum of analysis x synthesis window products; the output lags the
input by 3072 samples.
"""

import numpy as np
import torch

SR = 44100
FFT_SIZE = 4096
HOP = 1024
BINS = 2048
LATENCY = FFT_SIZE - HOP
NUM_STEMS = 4
STEM_NAMES = ("vocals", "bass", "drums", "other")
DITHER_SCALE = np.float32(2.0 ** -16)
Q_SCALE = np.float32(32767.0)
Q_INV = np.float32(1.0 / 32767.0)


def hann_window(n=FFT_SIZE):
    j = np.arange(n, dtype=np.float32)
    two_pi = np.float32(6.2831855)
    return ((np.float32(1) - np.cos((j + np.float32(1)) * two_pi / np.float32(n + 1))) / np.float32(2)).astype(np.float32)


WINDOW = hann_window()


def roundf(x):
    """C roundf: halves away from zero."""
    return np.sign(x) * np.floor(np.abs(x) + np.float32(0.5))


class EngineDither:
    """Triangular dither and 16-bit rounding of each stereo frame, as the engine does it."""

    def __init__(self, seed=5489):
        self.rng = np.random.RandomState(seed)

    def __call__(self, frame):
        # frame: [2, 4096] float32; channel 0 then 1, samples in order, u1 then u2 per sample
        u = self.rng.random_sample((frame.shape[0], frame.shape[1], 2)).astype(np.float32)
        noise = (u[..., 0] - u[..., 1]) * DITHER_SCALE
        return (roundf((frame + noise) * Q_SCALE) * Q_INV).astype(np.float32)


def analyse(frame, dither=None):
    """One frame [C, 4096] -> network input [4, 2048] (re L, re R, im L, im R)."""
    if dither is not None and frame.shape[0] == 2:
        frame = dither(frame)
    spec = np.fft.rfft(frame.astype(np.float64) * WINDOW, axis=-1)[:, :BINS]
    if frame.shape[0] == 1:
        spec = np.concatenate([spec, spec])
    return np.concatenate([spec.real, spec.imag]).astype(np.float32)


class OverlapAdd:
    """Synthesis Hann overlap-add normalised by the running window-product sum."""

    def __init__(self, channels):
        self.acc = np.zeros((channels, FFT_SIZE), np.float64)
        self.wsum = np.zeros(FFT_SIZE, np.float64)
        self.wprod = (WINDOW * WINDOW).astype(np.float64)

    def __call__(self, frames):
        self.wsum += self.wprod
        self.acc += frames * WINDOW
        out = self.acc[:, :HOP] / self.wsum[:HOP]
        self.acc = np.concatenate([self.acc[:, HOP:], np.zeros((self.acc.shape[0], HOP))], axis=1)
        self.wsum = np.concatenate([self.wsum[HOP:], np.zeros(HOP)])
        return out


def synthesise(planes):
    """Network output [16, 2048] -> stem frames [8, 4096] (k = 2s + c)."""
    spec = np.zeros((8, BINS + 1), np.complex128)
    spec[:, :BINS] = planes[:8].astype(np.float64) + 1j * planes[8:].astype(np.float64)
    return np.fft.irfft(spec, n=FFT_SIZE, axis=-1)


def run_engine(mix, step, warmup=True, seed=5489):
    """Streams a stereo clip [2, n] through the engine framing with step(input [4, 2048]) ->
    output [16, 2048]. Returns stems [4, 2, n] aligned with the input (latency removed)."""
    n = mix.shape[1]
    hops = (n + LATENCY + HOP - 1) // HOP
    padded = np.zeros((2, hops * HOP), np.float32)
    padded[:, :n] = mix
    history = np.zeros((2, FFT_SIZE), np.float32)
    dither = EngineDither(seed)
    ola = OverlapAdd(8)
    out = np.zeros((8, hops * HOP), np.float64)
    for h in range(hops):
        history = np.concatenate([history[:, HOP:], padded[:, h * HOP:(h + 1) * HOP]], axis=1)
        planes = step(analyse(history, dither))
        out[:, h * HOP:(h + 1) * HOP] = ola(synthesise(planes))
    if warmup:
        out[:, :LATENCY] = 0
    return out[:, LATENCY:LATENCY + n].reshape(4, 2, n).astype(np.float32)


# ---------------------------------------------------------------------------------------------
# Batched torch framing for training


_T_WINDOW = torch.from_numpy(WINDOW)


def frames_of(x):
    """x [..., L] with L = 3072 + T * 1024 -> frames [..., T, 4096]."""
    return x.unfold(-1, FFT_SIZE, HOP)


def torch_dither(frames, generator):
    u1 = torch.rand(frames.shape, generator=generator)
    u2 = torch.rand(frames.shape, generator=generator)
    y = (frames + (u1 - u2) * float(DITHER_SCALE)) * float(Q_SCALE)
    y = torch.sign(y) * torch.floor(torch.abs(y) + 0.5)
    return y * float(Q_INV)


def torch_spectrum(frames):
    """frames [..., 4096] -> complex [..., 2048]."""
    return torch.fft.rfft(frames * _T_WINDOW, dim=-1)[..., :BINS]


def planes_from_spectrum(spec):
    """complex [..., 2 ch, 2048] -> planes [..., 4, 2048]."""
    return torch.cat([spec.real, spec.imag], dim=-2)
