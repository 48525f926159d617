#!/usr/bin/python3
"""Trains the separation network on the rendered songs, frame-causally.

Each example is a sequence of frames cut exactly as the engine cuts them
(3072 samples of left context, then one frame per 1024-sample hop; the mix is
dithered and rounded to 16 bits in every frame, the stems are not), run through
the network with its recurrent states starting at zero. Batch b of step s is
drawn from a generator seeded by (--seed, s), so a run is reproducible and a
resumed run continues exactly. A checkpoint is written every --save-every steps
to work/ckpt/last.pt and picked up again on restart.

    /usr/bin/python3 train.py --steps 1000 --extend 300
"""

import argparse
import glob
import math
import os
import sys
import time

os.environ.setdefault("OMP_NUM_THREADS", "4")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "4")

import numpy as np  # noqa: E402
import torch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import framing  # noqa: E402
from model import SeparationNet, count_parameters  # noqa: E402

WORK = os.path.join(HERE, "work")


class SongBank:
    """All rendered songs of a split, memory-mapped: int16 [4, 2, n] each."""

    def __init__(self, split, exclude_last=0):
        files = sorted(glob.glob(os.path.join(WORK, "data", split, "song_*[0-9].npy")))
        if exclude_last:
            files = files[:-exclude_last]
        self.songs = [np.load(f, mmap_mode="r") for f in files]
        if not self.songs:
            raise SystemExit("no songs in work/data/%s: run gen_data.py first" % split)

    def __len__(self):
        return len(self.songs)


def make_batch(bank, rng, batch, frames):
    """Returns mix [B, 2, L] and stems [B, 4, 2, L] (float32), L = 3072 + frames * 1024."""
    length = framing.LATENCY + frames * framing.HOP
    mix = np.zeros((batch, 2, length), np.float32)
    stems = np.zeros((batch, 4, 2, length), np.float32)
    for b in range(batch):
        coherent = rng.random() < 0.6
        from_start = rng.random() < 0.1
        song = int(rng.integers(len(bank)))
        for s in range(4):
            if not coherent:
                song = int(rng.integers(len(bank)))
            data = bank.songs[song]
            n = data.shape[2]
            if coherent and s > 0:
                pass
            else:
                if from_start:
                    offset = -framing.LATENCY
                else:
                    offset = int(rng.integers(0, n - length))
            a = max(0, offset)
            seg = np.asarray(data[s, :, a:offset + length], dtype=np.float32) / 32767.0
            stems[b, s, :, length - seg.shape[1]:] = seg
            if not coherent and rng.random() < 0.5:
                stems[b, s] = stems[b, s, ::-1]
        gains_db = rng.uniform(-9, 3, size=4)
        drop = rng.random(4) < np.array([0.12, 0.06, 0.06, 0.06])
        if drop.all():
            drop[int(rng.integers(4))] = False
        gains = np.where(drop, 0.0, 10 ** (gains_db / 20)).astype(np.float32)
        stems[b] *= gains[:, None, None]
        if coherent and rng.random() < 0.5:
            stems[b] = stems[b, :, ::-1]
        m = stems[b].sum(axis=0)
        peak = np.max(np.abs(m)) + 1e-9
        target = 10 ** (rng.uniform(-30, -1) / 20)
        scale = np.float32(target / peak)
        stems[b] *= scale
        mix[b] = m * scale
    return torch.from_numpy(mix), torch.from_numpy(stems)


def spectra(mix, stems, generator):
    """Engine framing: network input planes [B, T, 4, 2048] and target spectra
    [B, T, 4 stems, 2 ch, 2048] (complex)."""
    mf = framing.torch_dither(framing.frames_of(mix), generator)  # [B, 2, T, 4096]
    x = framing.planes_from_spectrum(framing.torch_spectrum(mf).transpose(1, 2))
    target = framing.torch_spectrum(framing.frames_of(stems)).permute(0, 3, 1, 2, 4)
    return x, target


def loss_fn(out, x, target):
    """out [B, K, 16, 2048] planes, x [B, K, 4, 2048] input planes, target complex [B, K, 4, 2, 2048]."""
    b, k = out.shape[:2]
    est_re = out[:, :, :8].reshape(b, k, 4, 2, -1)
    est_im = out[:, :, 8:].reshape(b, k, 4, 2, -1)
    t_re, t_im = target.real, target.imag
    mix_mag = torch.sqrt(x[:, :, 0:2] ** 2 + x[:, :, 2:4] ** 2)  # [B, K, 2, 2048]
    norm = mix_mag.mean(dim=(1, 2, 3)).clamp_min(1e-4).view(b, 1, 1, 1, 1)
    l1 = ((est_re - t_re).abs() + (est_im - t_im).abs()) / norm
    est_mag = torch.sqrt(est_re ** 2 + est_im ** 2 + 1e-10)
    t_mag = torch.sqrt(t_re ** 2 + t_im ** 2 + 1e-10)
    lmag = (est_mag - t_mag).abs() / norm
    # spectral SDR per example and stem, floored relative to the mixture energy
    err = ((est_re - t_re) ** 2 + (est_im - t_im) ** 2).sum(dim=(1, 3, 4))
    ref = (t_re ** 2 + t_im ** 2).sum(dim=(1, 3, 4))
    floor = 1e-3 * (mix_mag ** 2).sum(dim=(1, 2, 3)).view(b, 1) / 2
    sdr = 10 * torch.log10((ref + floor) / (err + floor))
    total = l1.mean() + lmag.mean() - 0.02 * sdr.mean()
    return total, sdr.detach().mean(dim=0)


def lr_at(step, steps, base, extend=0, warmup=100):
    """Warm-up, cosine decay over `steps`, then an optional second cosine cycle of `extend`
    steps at half the peak rate."""
    if step < warmup:
        return base * (step + 1) / warmup
    if step >= steps and extend > 0:
        base *= 0.5
        p = (step - steps) / extend
    else:
        p = (step - warmup) / max(1, steps - warmup)
    return base * (0.03 + 0.97 * 0.5 * (1 + math.cos(math.pi * min(1.0, p))))


def validate(model, bank, args):
    rng = np.random.default_rng([args.seed, 999_999])
    gen = torch.Generator().manual_seed(args.seed + 17)
    sdrs = []
    model.eval()
    with torch.no_grad():
        for _ in range(4):
            mix, stems = make_batch(bank, rng, 8, args.frames)
            x, target = spectra(mix, stems, gen)
            frames = list(range(8, args.frames))
            out = model.forward_seq(x, frames)
            _, sdr = loss_fn(out, x[:, frames], target[:, frames])
            sdrs.append(sdr)
    model.train()
    return torch.stack(sdrs).mean(dim=0)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--steps", type=int, default=1000)
    ap.add_argument("--batch", type=int, default=16)
    ap.add_argument("--frames", type=int, default=64, help="frames per training sequence")
    ap.add_argument("--decode", type=int, default=16, help="frames per sequence that enter the loss")
    ap.add_argument("--extend", type=int, default=300, help="steps of a second, half-rate cosine cycle")
    ap.add_argument("--lr", type=float, default=2e-3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--save-every", type=int, default=50)
    ap.add_argument("--ckpt", default=os.path.join(WORK, "ckpt"))
    args = ap.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    os.makedirs(args.ckpt, exist_ok=True)
    bank = SongBank("train", exclude_last=20)
    valid = SongBank("train")
    valid.songs = valid.songs[-20:]
    model = SeparationNet()
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=1e-4)
    step = 0
    last = os.path.join(args.ckpt, "last.pt")
    if os.path.exists(last):
        state = torch.load(last)
        model.load_state_dict(state["model"])
        opt.load_state_dict(state["opt"])
        step = state["step"]
        print("resumed at step %d" % step, flush=True)
    print("parameters: %d, songs: %d" % (count_parameters(model), len(bank)), flush=True)

    t0 = time.time()
    running = None
    total_steps = args.steps + args.extend
    while step < total_steps:
        rng = np.random.default_rng([args.seed, step])
        gen = torch.Generator().manual_seed(args.seed * 1_000_003 + step)
        mix, stems = make_batch(bank, rng, args.batch, args.frames)
        x, target = spectra(mix, stems, gen)
        # loss on a random subset of frames after a short warm-up; the recurrence runs on all
        frames = sorted(rng.choice(np.arange(6, args.frames), size=args.decode, replace=False).tolist())
        for g in opt.param_groups:
            g["lr"] = lr_at(step, args.steps, args.lr, args.extend)
        out = model.forward_seq(x, frames)
        loss, sdr = loss_fn(out, x[:, frames], target[:, frames])
        opt.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 5.0)
        opt.step()
        step += 1
        v = np.array([loss.item()] + sdr.tolist())
        running = v if running is None else 0.95 * running + 0.05 * v
        if step % 10 == 0:
            print("step %d  %.0f s  lr %.2e  loss %.4f  sdr v/b/d/o %.2f %.2f %.2f %.2f" %
                  ((step, time.time() - t0, lr_at(step, args.steps, args.lr, args.extend)) + tuple(running)), flush=True)
        if step % args.save_every == 0 or step == total_steps:
            torch.save({"model": model.state_dict(), "opt": opt.state_dict(), "step": step},
                       last + ".tmp")
            os.replace(last + ".tmp", last)
        if step % 200 == 0 or step == total_steps:
            vs = validate(model, valid, args)
            print("valid step %d  sdr v/b/d/o %s  mean %.2f" %
                  (step, " ".join("%.2f" % s for s in vs.tolist()), vs.mean().item()), flush=True)
    torch.save({"model": model.state_dict(), "step": step}, os.path.join(args.ckpt, "final.pt"))
    print("done", flush=True)


if __name__ == "__main__":
    main()
