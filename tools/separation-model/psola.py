"""Speech made to sing by pitch-synchronous overlap-add (TD-PSOLA).

Grains two pitch periods long are cut around pitch marks of the speech and laid down again at the
periods of the sung note, so the pitch follows the melody while the spectral envelope (the
speaker's formants) stays. Time is mapped so that the start and end of a syllable (its
consonants) keep their length and the middle (its vowel) is stretched to the note.
"""

import numpy as np

SR = 44100


def f0_track(x, hop=256, frame=1024, fmin=70.0, fmax=600.0):
    """Per hop the pitch in Hz (0 where unvoiced), by normalised autocorrelation."""
    lo, hi = int(SR / fmax), int(SR / fmin)
    n = max(0, (len(x) - frame - hi) // hop + 1)
    out = np.zeros(n)
    loud = np.sqrt(np.mean(x ** 2) + 1e-12)
    for i in range(n):
        seg = x[i * hop:i * hop + frame + hi]
        a = seg[:frame]
        if np.sqrt(np.mean(a ** 2)) < 0.1 * loud:
            continue
        spec = np.fft.rfft(seg, 4096)
        ac = np.fft.irfft(spec * np.conj(np.fft.rfft(a, 4096)))[:hi + 1]
        energy = np.sum(a ** 2) + 1e-12
        r = ac[lo:hi + 1]
        # the shortest lag whose peak is near the highest (a longer one is a multiple of the period)
        best = int(np.argmax(r))
        near = np.nonzero(r >= 0.9 * r[best])[0]
        lag = lo + int(near[0]) if len(near) else lo + best
        while lag + 1 <= hi and ac[lag + 1] > ac[lag]:
            lag += 1
        if ac[lag] / energy > 0.45:
            out[i] = SR / lag
    # one-hop octave errors smoothed by a median of three
    if n >= 3:
        med = np.median(np.stack([out[:-2], out[1:-1], out[2:]]), axis=0)
        out[1:-1] = np.where(out[1:-1] > 0, med, 0)
    return out


def pitch_marks(x, f0, hop=256):
    """Analysis marks (sample positions) and the local period at each: one per period in voiced
    parts, on the largest peak near where the period says; every 5 ms where unvoiced."""
    marks, periods = [], []
    t = 0
    while t < len(x) - 1:
        h = min(len(f0) - 1, t // hop) if len(f0) else 0
        f = f0[h] if len(f0) else 0.0
        if f > 0:
            period = int(SR / f)
            lo, hi = max(0, t + period // 2), min(len(x), t + period + period // 2)
            if hi <= lo:
                break
            t = lo + int(np.argmax(x[lo:hi]))
        else:
            period = int(0.005 * SR)
            t += period
        marks.append(t)
        periods.append(period)
    return np.array(marks, np.int64), np.array(periods, np.int64)


def sing(x, f0, notes, keep=0.03, rng=None):
    """x: a syllable of speech (mono), f0 its track (f0_track). notes: (samples, Hz contour
    [samples] or a constant Hz) per note, sung one after another from the same syllable. Returns
    the sung syllable(s), mono float32."""
    marks, periods = pitch_marks(x, f0)
    if len(marks) < 4:
        return np.zeros(sum(n for n, _ in notes), np.float32)
    out = []
    for length, contour in notes:
        y = np.zeros(length + 4 * int(marks.size and periods.max()), np.float64)
        contour = np.broadcast_to(np.asarray(contour, np.float64), (length,))
        k = min(int(keep * SR), len(x) // 4, length // 4)
        t_out = 0.0
        while t_out < length:
            # the input time this output time reads: consonant ends 1:1, the middle stretched
            if t_out < k:
                t_in = t_out
            elif t_out > length - k:
                t_in = len(x) - (length - t_out)
            else:
                t_in = k + (t_out - k) * (len(x) - 2 * k) / max(1.0, length - 2 * k)
            j = int(np.argmin(np.abs(marks - t_in)))
            m, p = int(marks[j]), int(periods[j])
            voiced = f0[min(len(f0) - 1, m // 256)] > 0
            grain = x[max(0, m - p):m + p]
            if len(grain) > 4:
                w = np.hanning(len(grain))
                start = int(t_out) - (m - max(0, m - p))
                a, b = max(0, start), min(len(y), start + len(grain))
                if b > a:
                    y[a:b] += (grain * w)[a - start:b - start]
            step = SR / contour[min(length - 1, int(t_out))] if voiced else p
            t_out += max(16.0, step)
        out.append(y[:length])
    y = np.concatenate(out).astype(np.float32)
    return y / (np.max(np.abs(y)) + 1e-9) * (np.max(np.abs(x)) + 1e-9)


def syllables(x, min_len=0.12, max_len=0.6):
    """Cuts speech at the dips of its energy into syllable-sized pieces (sample ranges)."""
    hop = 256
    n = len(x) // hop
    if n < 4:
        return []
    env = np.sqrt(np.mean(x[:n * hop].reshape(n, hop) ** 2, axis=1))
    env = np.convolve(env, np.ones(5) / 5, mode="same")
    thr = 0.15 * env.max()
    cuts = [0]
    for i in range(2, n - 2):
        if env[i] < env[i - 1] and env[i] <= env[i + 1] and (env[i] < 0.5 * env[cuts[-1]:i + 1].max() or env[i] < thr):
            if (i - cuts[-1]) * hop >= min_len * SR:
                cuts.append(i)
    cuts.append(n)
    pieces = []
    for a, b in zip(cuts[:-1], cuts[1:]):
        if env[a:b].max() < thr:
            continue
        b = min(b, a + int(max_len * SR / hop))
        pieces.append((a * hop, b * hop))
    return pieces
