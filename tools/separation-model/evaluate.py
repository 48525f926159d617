#!/usr/bin/python3
"""Scores separation on held-out songs: work/data/eval (the training sources, another seed),
with --split eval-other work/data/eval-other (only sources that no training song uses), with
--split eval-prod work/data/eval-prod (songs of the held-out production generator, prodgen.py)
or with --split real work/data/real (real recordings, real_sets.py; a song's json lists the stems
that are known, and only those are scored).

Per stem, SDR = 10 log10(target energy / error energy) over the whole clip (both
channels), averaged over the songs, for:
  mixture   the mix itself as the estimate of every stem
  quarter   a quarter of the mix as every stem, the baseline (what a network that learnt nothing would give)
  irm       ideal ratio mask |S_s| / sum_j |S_j| from the true stems (oracle)
  torch     the network in PyTorch, one inference per hop
  onnx      the exported model in ONNX Runtime (--onnx FILE)
  external  estimates rendered by another program (--external DIR: DIR/song_NNNNN/<stem>.wav,
            aligned with the mix, e.g. written by talvo-separate from the mixes that
            --write-mixes DIR puts in DIR/song_NNNNN/mix.wav)
The irm, torch and onnx rows go through the engine's framing: dither and 16-bit
rounding of the mix, hannWindow, 4096-point DFT per 1024-sample hop, inverse DFT,
synthesis Hann overlap-add normalised by the window-product sum, latency removed.

    /usr/bin/python3 evaluate.py [--ckpt work/ckpt/final.pt] [--onnx ../../resources/separation-model.onnx]
                                 [--external DIR [--label TEXT]] [--write-mixes DIR]
"""

import argparse
import glob
import os
import sys

os.environ.setdefault("OMP_NUM_THREADS", "4")

import numpy as np  # noqa: E402
import scipy.io.wavfile  # noqa: E402
import torch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import framing  # noqa: E402
from framing import STEM_NAMES  # noqa: E402


def sdr(target, estimate):
    err = np.sum((target.astype(np.float64) - estimate) ** 2)
    ref = np.sum(target.astype(np.float64) ** 2)
    return 10 * np.log10((ref + 1e-12) / (err + 1e-12))


SPLIT_TITLES = {"eval": "eval split, seed 2, training sources",
                "eval-other": "eval-other split, seed 6, held-out sources",
                "eval-prod": "eval-prod split, seed 83, held-out production",
                "real": "real recordings"}
MAKERS = {"real": "real_sets.py"}


def split_title(split):
    """The table's name for a split; also the eval-prod songs rendered with mixing elements left
    out ("eval-prod-no-sends-master", prodgen.py), whose names prodgen checks."""
    if split in SPLIT_TITLES:
        return SPLIT_TITLES[split]
    if split.startswith("eval-prod-no-"):
        import prodgen
        try:
            without = prodgen.left_out(split)
        except ValueError as e:
            raise argparse.ArgumentTypeError(str(e))
        return "eval-prod songs without %s" % ", ".join(e for e in prodgen.ELEMENTS if e in without)
    raise argparse.ArgumentTypeError("unknown split %s (known: %s, or eval-prod-no-ELEMENTS)" % (
        split, ", ".join(sorted(SPLIT_TITLES))))


def known_split(split):
    split_title(split)
    return split


def load_eval(count, split="eval"):
    """Yields (name, stems [4, 2, n] float32, known [4] bool, group) per song."""
    files = sorted(glob.glob(os.path.join(HERE, "work", "data", split, "song_*[0-9].npy")))[:count]
    if not files:
        raise SystemExit("no songs in work/data/%s: run %s first" % (
            split, MAKERS.get(split, "gen_data.py --split " + split)))
    for f in files:
        stems = np.load(f).astype(np.float32) / 32767.0  # [4, 2, n]
        known = np.ones(4, bool)
        group = split
        meta = f[:-4] + ".json"
        if os.path.exists(meta):
            import json
            with open(meta) as fh:
                info = json.load(fh)
            if "known" in info:
                known = np.array([s in info["known"] for s in STEM_NAMES])
            group = info.get("group", group)
        yield os.path.basename(f)[:-4], stems, known, group


def torch_step(model):
    states = [torch.zeros(1, 128, 64) for _ in range(5)]

    def step(planes, _):
        nonlocal states
        with torch.no_grad():
            out, *states = model(torch.from_numpy(planes).reshape(1, 4, 1, 2048), *states)
        return out.reshape(16, 2048).numpy()

    return step


def irm_step(stems):
    """Oracle: per-bin magnitude ratios of the true stems applied to the mix spectrum."""
    hops = []
    n = stems.shape[2]
    total = (n + framing.LATENCY + framing.HOP - 1) // framing.HOP
    padded = np.zeros((4, 2, total * framing.HOP), np.float32)
    padded[:, :, :n] = stems
    history = np.zeros((4, 2, framing.FFT_SIZE), np.float32)
    spectra = []
    for h in range(total):
        history = np.concatenate([history[..., framing.HOP:], padded[..., h * framing.HOP:(h + 1) * framing.HOP]], -1)
        spectra.append(np.abs(np.fft.rfft(history * framing.WINDOW, axis=-1)[..., :framing.BINS]))
    del hops

    def step(planes, index):
        mag = spectra[index]  # [4, 2, 2048]
        mask = mag / (mag.sum(axis=0, keepdims=True) + 1e-12)
        re = planes[0:2][None] * mask
        im = planes[2:4][None] * mask
        return np.concatenate([re.reshape(8, -1), im.reshape(8, -1)]).astype(np.float32)

    return step


def run_with_index(mix, step):
    counter = [0]

    def indexed(planes):
        out = step(planes, counter[0])
        counter[0] += 1
        return out

    return framing.run_engine(mix, indexed)


def onnx_estimates(onnx_path, mix):
    """Same framing, with the network run by ONNX Runtime over the whole clip."""
    import export  # noqa: E402  (builds and runs ort_run)

    inputs = []
    framing.run_engine(mix, lambda p: (inputs.append(p), np.zeros((16, 2048), np.float32))[1])
    outputs = export.run_ort(onnx_path, np.stack(inputs))
    it = iter(outputs)
    return framing.run_engine(mix, lambda p: next(it))


def read_wav(path):
    sr, data = scipy.io.wavfile.read(path)
    assert sr == framing.SR
    if data.dtype == np.int16:
        data = data.astype(np.float32) / 32768.0
    return data.T.astype(np.float32)


CLIPS = {"separation": "4 s, seed 3, held-out sources", "separation-production": "6 s, seed 89, held-out production"}


def score_test_clip(model, onnx_path, clip="separation"):
    """A committed test clip (tests/data/CLIP), as a C++ test of the engine sees it."""
    folder = os.path.join(HERE, "..", "..", "tests", "data", clip)
    mix = read_wav(os.path.join(folder, "mix.wav"))
    stems = np.stack([read_wav(os.path.join(folder, s + ".wav")) for s in STEM_NAMES])
    result = {"mixture": [sdr(stems[s], mix) for s in range(4)],
              "quarter": [sdr(stems[s], mix / 4) for s in range(4)]}
    if model is not None:
        est = run_with_index(mix, torch_step(model))
        result["torch"] = [sdr(stems[s], est[s]) for s in range(4)]
    if onnx_path:
        est = onnx_estimates(onnx_path, mix)
        result["onnx"] = [sdr(stems[s], est[s]) for s in range(4)]
    return result


def stem_means(vals, average):
    """Per stem the average over songs, NaN where no song knows the stem."""
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        return average(vals, axis=0)


def report(rows, labels, title, average):
    """A markdown table of the rows, then each model row's gain over mix / 4 and its share of the
    way from mix / 4 to the oracle, per stem and for the mean over the stems."""
    print("\n%s\n" % title)
    print("| estimate | vocals | bass | drums | other | mean |")
    print("|---|---:|---:|---:|---:|---:|")
    means = {k: stem_means(v, average) for k, v in rows.items()}
    for key, m in means.items():
        print("| %s | %s | %.2f |" % (labels[key], " | ".join("%.2f" % x for x in m), np.nanmean(m)))
    base, oracle = means["quarter"], means["irm"]
    for key in ("torch", "onnx", "external"):
        if key in means:
            m = means[key]
            gain = m - base
            share = gain / np.maximum(1e-9, oracle - base)
            way = np.nanmean(gain) / max(1e-9, np.nanmean(oracle - base))
            print("\n%s minus mix / 4: %s, mean %+.2f dB; share of the way to the oracle %s, mean %.0f %%" %
                  (labels[key], " ".join("%s %+.2f" % (s, g) for s, g in zip(STEM_NAMES, gain)), np.nanmean(gain),
                   " ".join("%.0f%%" % (100 * x) for x in share), 100 * way))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ckpt", default=os.path.join(HERE, "work", "ckpt", "final.pt"))
    ap.add_argument("--onnx", help="also score this ONNX model through ONNX Runtime")
    ap.add_argument("--external", help="also score estimates in DIR/song_NNNNN/<stem>.wav")
    ap.add_argument("--label", default="external render", help="the table's name for the --external row")
    ap.add_argument("--write-mixes", metavar="DIR",
                    help="only write each scored mix to DIR/song_NNNNN/mix.wav (32-bit float) and stop")
    ap.add_argument("--songs", type=int, default=40)
    ap.add_argument("--split", default="eval", type=known_split)
    ap.add_argument("--no-clip", action="store_true", help="leave out the test clip's table")
    ap.add_argument("--threads", type=int, default=4)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    if args.write_mixes:
        for name, stems, _, _ in load_eval(args.songs, args.split):
            os.makedirs(os.path.join(args.write_mixes, name), exist_ok=True)
            scipy.io.wavfile.write(os.path.join(args.write_mixes, name, "mix.wav"), framing.SR,
                                   np.ascontiguousarray(stems.sum(axis=0).T))
        return

    from export import load_model  # noqa: E402
    model = load_model(args.ckpt) if args.ckpt and os.path.exists(args.ckpt) else None

    rows = {"mixture": [], "quarter": [], "irm": []}
    if model is not None:
        rows["torch"] = []
    if args.onnx:
        rows["onnx"] = []
    if args.external:
        rows["external"] = []
    groups = []
    seconds = []
    for name, stems, known, group in load_eval(args.songs, args.split):
        mix = stems.sum(axis=0)
        groups.append(group)
        seconds.append(stems.shape[2] / framing.SR)

        def scores(est):
            # a stem that is not known scores NaN and is left out of every mean
            return [sdr(stems[s], est[s]) if known[s] else np.nan for s in range(4)]
        rows["mixture"].append(scores([mix] * 4))
        rows["quarter"].append(scores([mix / 4] * 4))
        rows["irm"].append(scores(run_with_index(mix, irm_step(stems))))
        if model is not None:
            rows["torch"].append(scores(run_with_index(mix, torch_step(model))))
        if args.onnx:
            rows["onnx"].append(scores(onnx_estimates(args.onnx, mix)))
        if args.external:
            est = [read_wav(os.path.join(args.external, name, s + ".wav"))[:, :stems.shape[2]] for s in STEM_NAMES]
            rows["external"].append(scores(est))
        print("%s  " % name + "  ".join("%s %s" % (k, " ".join("%6.2f" % x for x in v[-1]))
                                       for k, v in rows.items()), file=sys.stderr, flush=True)

    labels = {"mixture": "mixture", "quarter": "mix / 4 (baseline)", "irm": "ideal ratio mask (oracle)",
              "torch": "model, PyTorch", "onnx": "model, ONNX Runtime", "external": args.label}
    rows = {k: np.array(v, np.float64) for k, v in rows.items()}
    n = len(groups)
    if min(seconds) == max(seconds):
        what = "%d held-out songs of %.0f s" % (n, seconds[0])
    else:
        what = "%d songs of %.0f to %.0f s (%.0f s in all)" % (n, min(seconds), max(seconds), sum(seconds))
    report(rows, labels, "SDR in dB, mean over %s (%s)" % (what, split_title(args.split)), np.nanmean)
    report(rows, labels, "Median SDR in dB", np.nanmedian)
    counts = np.sum(np.isfinite(rows["quarter"]), axis=0)
    if np.any(counts < n):
        print("\nsongs scored per stem: %s" % ", ".join("%s %d" % (s, c) for s, c in zip(STEM_NAMES, counts)))
    names = sorted(set(groups))
    if len(names) > 1:
        for g in names:
            pick = np.array([x == g for x in groups])
            sub = {k: v[pick] for k, v in rows.items()}
            report(sub, labels, "Group %s, %d songs, mean SDR in dB" % (g, int(pick.sum())), np.nanmean)
    if args.no_clip:
        return
    for name, title in CLIPS.items():
        clip = score_test_clip(model, args.onnx, name)
        print("\nTest clip tests/data/%s (%s), SDR in dB (engine latency of 3072 samples removed)\n" % (name, title))
        print("| estimate | vocals | bass | drums | other | mean |")
        print("|---|---:|---:|---:|---:|---:|")
        for key, vals in clip.items():
            print("| %s | %s | %.2f |" % (labels[key], " | ".join("%.2f" % x for x in vals), np.mean(vals)))
        for key in ("torch", "onnx"):
            if key in clip:
                print("\n%s minus mix / 4: %s" % (labels[key], " ".join(
                    "%s %+.2f" % (s, a - b) for s, a, b in zip(STEM_NAMES, clip[key], clip["quarter"]))))


if __name__ == "__main__":
    main()
