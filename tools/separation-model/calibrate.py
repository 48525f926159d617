#!/usr/bin/python3
"""Refits the network's per-bin decoder (with --tail, also its last blocks) on whole songs with
everything before them frozen, for the spectral SDR of each song's stems, averaged over songs and
stems, the measure evaluate.py reports. A stem that is silent in a song (below -30 dB of the mix,
as a song without a bass part) is left out of that song's mean: its SDR says nothing but how
quiet the estimate is, and one such song would outweigh many where the stem plays.

The last block's latents of every --every'th frame of --songs songs of --split are computed once
(the whole song runs through the network from zero states, as the engine runs it); the fit then
runs on that cache with Adam. What is fitted (--fit):
  scale-bias  per stem one scale and one offset of the mask logits (8 numbers)
  logits      the logit rows of the output layer dec_out
  head        all of dec_out
  decoder     the whole decoder (dec_*), --batch-songs songs per step
  blocks      the last --tail blocks and the whole decoder, --batch-songs songs per step
With --tail N the cache holds the input of the last N blocks for every frame instead, and those
blocks run over the whole song from it, so they can be fitted too.
The songs are split by --hold: the last fraction is left out of the fit and only scored. The new
weights go into a checkpoint like the one read (export.py and evaluate.py take it); the network's
shape and cost do not change.

    /usr/bin/python3 calibrate.py --ckpt checkpoints/last.pt --split train-sv --out work/ckpt-cal/cal.pt
"""

import argparse
import glob
import os
import sys
import time

os.environ.setdefault("OMP_NUM_THREADS", "8")

import numpy as np  # noqa: E402
import torch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import framing  # noqa: E402
from export import model_from_state  # noqa: E402
from model import SeparationNet  # noqa: E402
from train import save_atomically, sdr_sums, spectral_sdr, spectra  # noqa: E402

STEMS = 4
LOGIT_ROWS = 2 * STEMS  # dec_out rows 2s + c are the mask logits of stem s, channel c


def cache_song(model, stems, every, generator, tail):
    """One song [4, 2, n] -> for frames 8, 8 + every, ...: the last block's latents "z" [F, 128, 64]
    (half), the per-bin features "feats", the input planes "x" [F, 4, 2048] and the target
    spectra "target" [F, 4, 2, 2048] (complex). With tail > 0, in place of "z" the input of the
    last `tail` blocks "z_in" [T, 128, 64] (half) of every frame up to the last one cached, and
    the indices of the cached frames "frames" and "tail"."""
    pad = np.zeros((STEMS, 2, framing.LATENCY), np.float32)  # zeros before the stream starts
    stems = torch.from_numpy(np.concatenate([pad, stems], axis=-1))
    hops = (stems.shape[-1] - framing.FFT_SIZE) // framing.HOP + 1
    stems = stems[..., :framing.LATENCY + hops * framing.HOP]
    with torch.no_grad():
        x, target = spectra(stems.sum(dim=0)[None], stems[None], generator)
        z, feats = model.latents_seq(x, len(model.blocks) - tail)
        frames = list(range(8, hops, every))
        song = {"feats": feats[0, frames].clone(), "x": x[0, frames].clone(), "target": target[0, frames].clone()}
        if tail:
            song["z_in"] = z[0, :frames[-1] + 1].half().clone()
            song["frames"] = frames
            song["tail"] = tail
        else:
            song["z"] = z[0, frames].half()
        return song


def latents(model, song):
    """The last block's latents [F, 128, 64] of a cached song's frames."""
    if "z_in" not in song:
        return song["z"].float()
    z = song["z_in"].float()[None]
    for block in model.blocks[len(model.blocks) - song["tail"]:]:
        z, _ = block.forward_seq(z)
    return z[0, song["frames"]]


def hidden_of(model, song):
    """The decoder's last hidden layer [F, 2048, H] (half) of a cached song."""
    with torch.no_grad():
        return model.decode_hidden(latents(model, song), song["feats"]).half()


def stem_sdr(est, song):
    """Spectral SDR per stem [4] of the estimate planes est [F, 16, 2048] of one cached song."""
    # a floor near the evaluation's, low enough for quiet stems, high enough for a near-silent one
    return spectral_sdr(*sdr_sums(est[None], song["x"][None], song["target"][None]), floor=1e-5)[0]


PRESENT_DB = -30.0


def present(song):
    """Which stems [4] (bool) play in a cached song: energy above PRESENT_DB of the mix."""
    if "present" not in song:
        t = song["target"]
        ref = (t.real ** 2 + t.imag ** 2).sum(dim=(0, 2, 3)).double()
        x = song["x"]
        mix = (x[:, 0:2] ** 2 + x[:, 2:4] ** 2).sum().double()
        song["present"] = ref > mix * 10 ** (PRESENT_DB / 10)
    return song["present"]


def song_loss(est, song):
    """Minus the mean SDR over the stems that play in the song (0 if none does)."""
    sdr, on = stem_sdr(est, song), present(song)
    return -sdr[on].mean() if on.any() else sdr.sum() * 0


def head_estimate(hidden, weight, bias, song):
    o = torch.nn.functional.linear(hidden.float(), weight, bias).transpose(1, 2)
    return SeparationNet.apply_head(o, song["x"])


def decoder_estimate(model, song):
    return model.decode(latents(model, song), song["feats"], song["x"])


class Refit(torch.nn.Module):
    """dec_out's weights as a function of the fitted numbers."""

    def __init__(self, weight, bias, mode):
        super().__init__()
        self.register_buffer("w0", weight.clone())
        self.register_buffer("b0", bias.clone())
        self.mode = mode
        if mode == "scale-bias":
            self.log_scale = torch.nn.Parameter(torch.zeros(STEMS))
            self.offset = torch.nn.Parameter(torch.zeros(STEMS))
        elif mode == "logits":
            self.dw = torch.nn.Parameter(torch.zeros(LOGIT_ROWS, weight.shape[1]))
            self.db = torch.nn.Parameter(torch.zeros(LOGIT_ROWS))
        else:
            self.dw = torch.nn.Parameter(torch.zeros_like(weight))
            self.db = torch.nn.Parameter(torch.zeros_like(bias))

    def forward(self):
        if self.mode == "scale-bias":
            scale = torch.ones(self.w0.shape[0])
            shift = torch.zeros(self.w0.shape[0])
            scale = scale.index_put((torch.arange(LOGIT_ROWS),), torch.exp(self.log_scale).repeat_interleave(2))
            shift = shift.index_put((torch.arange(LOGIT_ROWS),), self.offset.repeat_interleave(2))
            return self.w0 * scale[:, None], self.b0 * scale + shift
        if self.mode == "logits":
            pad = self.w0.shape[0] - LOGIT_ROWS
            return (self.w0 + torch.nn.functional.pad(self.dw, (0, 0, 0, pad)),
                    self.b0 + torch.nn.functional.pad(self.db, (0, pad)))
        return self.w0 + self.dw, self.b0 + self.db

    def penalty(self):
        if self.mode == "scale-bias":
            return torch.zeros(())
        return (self.dw ** 2).sum() / (self.w0 ** 2).sum()


def score(estimate, songs):
    """Mean SDR per stem [4] over songs of estimate(song) -> planes [F, 16, 2048]."""
    with torch.no_grad():
        sdr = torch.stack([stem_sdr(estimate(s), s) for s in songs]).double()
        on = torch.stack([present(s) for s in songs]).double()
        return ((sdr * on).sum(dim=0) / on.sum(dim=0).clamp(min=1)).numpy()


def figures(sdr):
    return "%s mean %.3f" % (" ".join("%.3f" % v for v in sdr), sdr.mean())


def show(label, fit, hold):
    line = "%-8s fit %s" % (label, figures(fit))
    if hold is not None:
        line += "  | held out %s" % figures(hold)
    print(line, flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ckpt", default=os.path.join(HERE, "checkpoints", "last.pt"))
    ap.add_argument("--split", default="train-sv", help="songs to fit on (several split by commas)")
    ap.add_argument("--songs", type=int, default=64, help="songs of each split")
    ap.add_argument("--first", type=int, default=0, help="index of each split's first song")
    ap.add_argument("--every", type=int, default=4, help="every how many frames one is cached")
    ap.add_argument("--hold", type=float, default=0.25, help="fraction of the songs only scored")
    ap.add_argument("--fit", default="scale-bias",
                    help="scale-bias, logits, head, decoder or blocks; several, split by commas, run one after the other")
    ap.add_argument("--tail", type=int, default=0,
                    help="how many of the last blocks run from the cache (and a blocks fit refits)")
    ap.add_argument("--iters", default="100", help="iterations of each --fit (split by commas)")
    ap.add_argument("--lr", default="0.02", help="Adam's rate for each --fit (split by commas)")
    ap.add_argument("--batch-songs", type=int, default=24,
                    help="songs per step of a decoder or blocks fit (0: all)")
    ap.add_argument("--penalty", type=float, default=1.0,
                    help="weight of the squared change of dec_out relative to its size (logits, head)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--cache", help="file the cached latents are kept in and read from again")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    modes = args.fit.split(",")
    iterations = [int(v) for v in args.iters.split(",")]
    rates = [float(v) for v in args.lr.split(",")]
    if any(m not in ("scale-bias", "logits", "head", "decoder", "blocks") for m in modes) or not (
            len(modes) == len(iterations) == len(rates)):
        raise SystemExit("--fit, --iters and --lr need one entry per fit (scale-bias, logits, head, decoder or blocks)")
    if "blocks" in modes and args.tail < 1:
        raise SystemExit("a blocks fit needs --tail 1 or more")
    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)

    state = torch.load(args.ckpt, map_location="cpu")
    model = model_from_state(state)
    if not 0 <= args.tail <= len(model.blocks):
        raise SystemExit("--tail is 0 to %d" % len(model.blocks))
    tail_names = tuple("blocks.%d." % i for i in range(len(model.blocks) - args.tail, len(model.blocks)))
    for p in model.parameters():
        p.requires_grad_(False)
    files = []
    for name in args.split.split(","):
        found = sorted(glob.glob(os.path.join(HERE, "work", "data", name, "song_*[0-9].npy")))
        if len(found) < args.first + args.songs:
            raise SystemExit("work/data/%s has %d songs, fewer than --first + --songs" % (name, len(found)))
        files.append(found[args.first:args.first + args.songs])
    # held-out songs taken from every split alike
    held = int(round(args.hold * args.songs))
    fit_files = [f for part in files for f in part[:args.songs - held]]
    hold_files = [f for part in files for f in part[args.songs - held:]]

    start = time.time()
    # the cached latents depend only on the frozen layers before them, so one cache serves every fit
    key = {"files": fit_files + hold_files, "every": args.every, "seed": args.seed, "tail": args.tail,
           "encoder": [v.sum().item() for k, v in state["model"].items()
                       if not k.startswith(("dec_",) + tail_names)]}
    songs = None
    if args.cache and os.path.exists(args.cache):
        saved = torch.load(args.cache)
        if saved["key"] == key:
            songs = saved["songs"]
            print("read the cache %s" % args.cache, flush=True)
        else:
            print("the cache %s is of other songs or weights: computing it again" % args.cache, flush=True)
    if songs is None:
        generator = torch.Generator().manual_seed(args.seed)
        songs = {f: cache_song(model, np.load(f).astype(np.float32) / 32767.0, args.every, generator, args.tail)
                 for f in fit_files + hold_files}
        if args.cache:
            save_atomically({"key": key, "songs": songs}, args.cache)
    print("%d songs (%d frames) in %.0f s" % (len(songs), sum(s["x"].shape[0] for s in songs.values()),
                                              time.time() - start), flush=True)
    fit = [songs[f] for f in fit_files]
    hold = [songs[f] for f in hold_files]
    rng = np.random.default_rng(args.seed)

    def whole(song):
        return decoder_estimate(model, song)

    def write():
        out = {"model": {k: v.detach().clone() for k, v in model.state_dict().items()},
               "config": state.get("config", {}), "step": state.get("step"),
               "calibration": {"fit": args.fit, "split": args.split, "songs": args.songs, "first": args.first,
                               "every": args.every, "tail": args.tail, "from": os.path.relpath(os.path.abspath(args.ckpt), HERE)}}
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        save_atomically(out, args.out)

    def scores():
        return score(whole, fit), score(whole, hold) if hold else None

    show("before", *scores())  # each fit's "after" is the next one's "before"
    for mode, iters, lr in zip(modes, iterations, rates):
        if mode in ("decoder", "blocks"):
            prefixes = ("dec_",) + (tail_names if mode == "blocks" else ())
            params = [p for name, p in model.named_parameters() if name.startswith(prefixes)]
            for p in params:
                p.requires_grad_(True)
            opt = torch.optim.Adam(params, lr=lr)
            for it in range(iters):
                batch = fit if args.batch_songs <= 0 else [
                    fit[i] for i in rng.choice(len(fit), min(args.batch_songs, len(fit)), replace=False)]
                opt.zero_grad()
                total = 0.0
                for s in batch:
                    loss = song_loss(decoder_estimate(model, s), s) / len(batch)
                    loss.backward()
                    total += loss.item()
                opt.step()
                if it % 10 == 9 or it == iters - 1:
                    print("%s iter %d  %.0f s  batch %.3f" % (mode, it + 1, time.time() - start, -total), flush=True)
                    write()  # so a fit stopped early leaves its latest weights
                if hold and it % 30 == 29:
                    print("  held out %s" % figures(score(whole, hold)), flush=True)
            for p in params:
                p.requires_grad_(False)
        else:
            refit = Refit(model.dec_out.weight.detach(), model.dec_out.bias.detach(), mode)
            hidden = {id(s): hidden_of(model, s) for s in fit}
            opt = torch.optim.Adam(refit.parameters(), lr=lr)
            for it in range(iters):
                opt.zero_grad()
                # one song at a time, gradients summed: the cache is never expanded whole
                total = 0.0
                for s in fit:
                    w, b = refit()
                    loss = song_loss(head_estimate(hidden[id(s)], w, b, s), s) / len(fit)
                    loss.backward()
                    total += loss.item()
                pen = args.penalty * refit.penalty()
                if pen.requires_grad:
                    pen.backward()
                opt.step()
                if it % 10 == 9 or it == iters - 1:
                    print("%s iter %d  %.0f s  fit %.3f  penalty %.4f" % (mode, it + 1, time.time() - start,
                                                                          -total, pen.item()), flush=True)
            del hidden
            if mode == "scale-bias":
                print("scales %s  offsets %s" % (
                    " ".join("%.3f" % v for v in torch.exp(refit.log_scale).tolist()),
                    " ".join("%.3f" % v for v in refit.offset.tolist())))
            with torch.no_grad():
                w, b = refit()
                model.dec_out.weight.copy_(w)
                model.dec_out.bias.copy_(b)
        show("after", *scores())

    write()
    print("wrote %s" % args.out)


if __name__ == "__main__":
    main()
