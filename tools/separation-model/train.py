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

The songs of the split grow while gen_data.py renders them: the bank is re-read every
50 steps.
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

import augment  # noqa: E402
import framing  # noqa: E402
import mixchain  # noqa: E402
from model import SeparationNet, count_parameters, widen  # noqa: E402

WORK = os.path.join(HERE, "work")


class SongBank:
    """All rendered songs of one or more splits ("train,train-synth"), memory-mapped: int16
    [4, 2, n] each. Songs of the first split with an index below `first` are left out (they
    serve validation); with `last`, only the first split's songs below it are kept."""

    def __init__(self, split, first=0, last=None):
        self.split, self.first, self.last = split, first, last
        self.reload()
        if not self.songs:
            raise SystemExit("no songs in work/data/%s: run gen_data.py first" % split)

    def reload(self):
        splits = self.split.split(",")
        keep = []
        for k, name in enumerate(splits):
            if k > 0 and self.last is not None:
                break
            files = sorted(glob.glob(os.path.join(WORK, "data", name, "song_*[0-9].npy")))
            first = self.first if k == 0 else 0
            for f in files:
                index = int(os.path.basename(f)[5:10])
                if first <= index and (self.last is None or index < self.last):
                    keep.append(f)
        self.songs = [np.load(f, mmap_mode="r") for f in keep]

    def __len__(self):
        return len(self.songs)


def make_batch(bank, rng, batch, frames, augmentation=0.0, bus=0.0):
    """Returns mix [B, 2, L] and stems [B, 4, 2, L] (float32), L = 3072 + frames * 1024.
    With augmentation > 0 each stem is augmented (augment.py) with that strength, and
    segments may be read at a shifted rate (pitch and tempo; one rate per coherent song). With
    the chance `bus`, an example's mix goes through a mix-bus compressor and limiter
    (mixchain.bus_gain: one gain on all its stems, so they still sum to the mix)."""
    length = framing.LATENCY + frames * framing.HOP
    mix = np.zeros((batch, 2, length), np.float32)
    stems = np.zeros((batch, 4, 2, length), np.float32)
    for b in range(batch):
        coherent = rng.random() < 0.6
        from_start = rng.random() < 0.1
        song = int(rng.integers(len(bank)))
        factor = augment.shift_factor(rng, 0.3 * augmentation) if augmentation else 1.0
        for s in range(4):
            if not coherent:
                song = int(rng.integers(len(bank)))
                if augmentation:
                    factor = augment.shift_factor(rng, 0.3 * augmentation)
            data = bank.songs[song]
            n = data.shape[2]
            span = int(np.ceil(length * factor)) + 1
            if coherent and s > 0:
                pass
            else:
                if from_start:
                    offset = -framing.LATENCY
                else:
                    offset = int(rng.integers(0, max(1, n - span)))
            a = max(0, offset)
            seg = np.asarray(data[s, :, a:offset + span], dtype=np.float32) / 32767.0
            if factor != 1.0:
                lead = a - offset  # zeros before a song's start, at the shifted rate
                seg = augment.resample(np.pad(seg, ((0, 0), (lead, 0))), factor, length)
                seg = seg[:, int(np.ceil(lead / factor)):] if lead else seg
            else:
                seg = seg[:, :length - (a - offset)]
            if augmentation:
                seg = augment.stem(seg, rng, augmentation)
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
        if bus and rng.random() < bus:
            stems[b] *= mixchain.bus_gain(stems[b].sum(axis=0), rng)[None, None, :]
        m = stems[b].sum(axis=0)
        peak = np.max(np.abs(m)) + 1e-9
        target = 10 ** (rng.uniform(-30, -1) / 20)
        scale = np.float32(target / peak)
        stems[b] *= scale
        mix[b] = m * scale
    return torch.from_numpy(mix), torch.from_numpy(stems)


_worker_bank = None


def _worker_init(split, reload_every):
    global _worker_bank
    torch.set_num_threads(1)
    _worker_bank = SongBank(split, first=20)
    _worker_bank.reload_every = reload_every


def _worker_batch(job):
    """Builds the batch of one step in a loader process (the same draws as in the trainer)."""
    seed, step, batch, frames, strength, bus = job
    if step % _worker_bank.reload_every == 0:
        _worker_bank.reload()
    rng = np.random.default_rng([seed, step])
    mix, stems = make_batch(_worker_bank, rng, batch, frames, strength, bus)
    return mix.numpy(), stems.numpy()


class BatchLoader:
    """Builds the next few steps' batches in worker processes while the trainer runs."""

    def __init__(self, args, start, stop, workers=2, ahead=4):
        import multiprocessing
        self.args, self.next, self.stop, self.ahead = args, start, stop, ahead
        self.pool = multiprocessing.get_context("fork").Pool(workers, _worker_init, (args.split, 50))
        self.pending = []
        self._fill()

    def _fill(self):
        while len(self.pending) < self.ahead and self.next < self.stop:
            a = self.args
            self.pending.append(self.pool.apply_async(_worker_batch, ((a.seed, self.next, a.batch, a.frames, a.augment, a.bus),)))
            self.next += 1

    def get(self):
        mix, stems = self.pending.pop(0).get()
        self._fill()
        return torch.from_numpy(mix), torch.from_numpy(stems)


def spectra(mix, stems, generator):
    """Engine framing: network input planes [B, T, 4, 2048] and target spectra
    [B, T, 4 stems, 2 ch, 2048] (complex)."""
    mf = framing.torch_dither(framing.frames_of(mix), generator)  # [B, 2, T, 4096]
    x = framing.planes_from_spectrum(framing.torch_spectrum(mf).transpose(1, 2))
    target = framing.torch_spectrum(framing.frames_of(stems)).permute(0, 3, 1, 2, 4)
    return x, target


def loss_fn(out, x, target, sdr_weight):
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
    sdr = spectral_sdr(*sdr_sums(out, x, target))
    total = l1.mean() + lmag.mean() - sdr_weight * sdr.mean()
    return total, sdr.detach().mean(dim=0)


def sdr_sums(out, x, target):
    """Per example and stem the error and target energies [B, 4], and per example the mixture's
    energy [B], summed over the frames given."""
    b, k = out.shape[:2]
    est_re = out[:, :, :8].reshape(b, k, 4, 2, -1)
    est_im = out[:, :, 8:].reshape(b, k, 4, 2, -1)
    err = ((est_re - target.real) ** 2 + (est_im - target.imag) ** 2).sum(dim=(1, 3, 4))
    ref = (target.real ** 2 + target.imag ** 2).sum(dim=(1, 3, 4))
    mix = (x[:, :, 0:2] ** 2 + x[:, :, 2:4] ** 2).sum(dim=(1, 2, 3))
    return err, ref, mix


def spectral_sdr(err, ref, mix, floor=5e-4):
    """Spectral SDR per example and stem in dB, both energies floored at `floor` times the
    mixture's energy."""
    floor = floor * mix.view(-1, 1)
    return 10 * torch.log10((ref + floor) / (err + floor))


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
            z, feats = model.latents_seq(x)
            sums = None
            # every frame after the eighth, decoded a few at a time to bound the memory
            for first in range(8, args.frames, 16):
                frames = list(range(first, min(first + 16, args.frames)))
                part = sdr_sums(model.decode_seq(z, feats, x, frames), x[:, frames], target[:, frames])
                sums = part if sums is None else tuple(a + p for a, p in zip(sums, part))
            sdrs.append(spectral_sdr(*sums).mean(dim=0))
    model.train()
    return torch.stack(sdrs).mean(dim=0)


def save_atomically(obj, path):
    """torch.save through a temporary file, so a run stopped mid-write leaves the old file whole."""
    torch.save(obj, path + ".tmp")
    os.replace(path + ".tmp", path)


def average_gradients(model, world):
    """Data-parallel training: every process ends the backward pass with the mean gradient."""
    import torch.distributed as dist
    grads = [p.grad for p in model.parameters() if p.grad is not None]
    flat = torch.cat([g.reshape(-1) for g in grads])
    dist.all_reduce(flat)
    flat /= world
    i = 0
    for g in grads:
        g.copy_(flat[i:i + g.numel()].view_as(g))
        i += g.numel()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--steps", type=int, default=1000)
    ap.add_argument("--batch", type=int, default=16)
    ap.add_argument("--frames", type=int, default=64, help="frames per training sequence")
    ap.add_argument("--decode", type=int, default=16, help="frames per sequence that enter the loss")
    ap.add_argument("--sdr-weight", type=float, default=0.02,
                    help="weight of the per-stem spectral SDR (dB) subtracted from the L1 loss")
    ap.add_argument("--extend", type=int, default=300, help="steps of a second, half-rate cosine cycle")
    ap.add_argument("--lr", type=float, default=2e-3)
    ap.add_argument("--stop", type=int, default=0,
                    help="stop at this step, before the schedule's end (0: run to its end)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--save-every", type=int, default=50)
    ap.add_argument("--ckpt", default=os.path.join(WORK, "ckpt"))
    ap.add_argument("--split", default="train", help="training songs (work/data/SPLIT; several split by commas)")
    ap.add_argument("--init", help="weights to start from when there is no checkpoint yet (a narrower "
                    "network's weights are widened so that the wider network starts as the same function)")
    ap.add_argument("--enc-dim", type=int, default=40, help="band encoder width (a new run only)")
    ap.add_argument("--head-dim", type=int, default=32, help="per-bin decoder width (a new run only)")
    ap.add_argument("--ffn-dim", type=int, default=0, help="per-band feed-forward width in each block, 0: none (a new run only)")
    ap.add_argument("--augment", type=float, default=0.0, help="augmentation strength (0 = none)")
    ap.add_argument("--bus", type=float, default=0.0,
                    help="chance that an example's mix goes through a mix-bus compressor and limiter")
    ap.add_argument("--warmup", type=int, default=100)
    ap.add_argument("--ema", type=float, default=0.0,
                    help="decay of a running mean of the weights kept beside them (0: none), written "
                         "with every checkpoint as ema.pt, a checkpoint export.py and evaluate.py take")
    ap.add_argument("--loaders", type=int, default=2, help="batch-building processes (0: in the trainer)")
    ap.add_argument("--ranks", type=int, default=1,
                    help="data-parallel processes on this machine (batch split between them)")
    ap.add_argument("--rank-threads", type=int, default=1, help="threads of each --ranks process")
    ap.add_argument("--port", type=int, default=29531, help="loopback port the --ranks processes meet on")
    ap.add_argument("--rank", type=int, default=0, help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.ranks > 1 and args.rank == 0:
        import subprocess
        children = [subprocess.Popen([sys.executable] + sys.argv + ["--rank", str(r)],
                                     stdout=subprocess.DEVNULL) for r in range(1, args.ranks)]
        try:
            run(args)
        finally:
            for c in children:
                c.wait()
        return
    run(args)


def run(args):
    world = args.ranks
    if world > 1:
        import torch.distributed as dist
        args.threads = args.rank_threads
        args.loaders = 0
        if args.batch % world:
            raise SystemExit("--batch must be a multiple of --ranks")
        dist.init_process_group("gloo", init_method="tcp://127.0.0.1:%d" % args.port,
                                rank=args.rank, world_size=world)
    lead = args.rank == 0

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    os.makedirs(args.ckpt, exist_ok=True)
    # the first 20 songs of the split are held out for the validation print-out
    bank = SongBank(args.split, first=20)
    valid = SongBank(args.split, last=20)
    config = {"enc_dim": args.enc_dim, "head_dim": args.head_dim, "ffn_dim": args.ffn_dim}
    step = 0
    last = os.path.join(args.ckpt, "last.pt")
    state = torch.load(last) if os.path.exists(last) else None
    if state is not None:
        config = state.get("config", SeparationNet().config)  # a run keeps its network
    model = SeparationNet(**config)
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=1e-4)
    if state is not None:
        model.load_state_dict(state["model"])
        opt.load_state_dict(state["opt"])
        step = state["step"]
        print("resumed at step %d" % step, flush=True)
    elif args.init:
        init = torch.load(args.init)
        old = init.get("config", SeparationNet().config)
        weights = init["model"] if old == config else widen(init["model"], config, seed=args.seed)
        model.load_state_dict(weights)
        print("starting from the weights of %s%s" % (args.init, "" if old == config else " (widened)"), flush=True)
    print("network: %s" % config, flush=True)
    # the running mean of the weights starts from the weights where a run has none yet
    ema = None
    if args.ema and lead:
        resumed = state is not None and "ema" in state
        ema = {k: v.detach().clone() for k, v in (state["ema"] if resumed else model.state_dict()).items()}
        if resumed:
            print("running mean of the weights resumed", flush=True)
    print("parameters: %d, songs: %d" % (count_parameters(model), len(bank)), flush=True)

    t0 = time.time()
    running = None
    skipped = 0
    total_steps = args.steps + args.extend
    if args.stop:
        total_steps = min(total_steps, args.stop)
    loader = BatchLoader(args, step, total_steps, workers=args.loaders) if args.loaders else None
    while step < total_steps:
        rng = np.random.default_rng([args.seed, step])
        gen = torch.Generator().manual_seed(args.seed * 1_000_003 + step)
        if loader:
            mix, stems = loader.get()
        else:
            if step % 50 == 0:
                bank.reload()  # songs rendered since the start join in
            if world > 1:  # each process draws its own share of the batch
                rng = np.random.default_rng([args.seed, step, 2, args.rank])
                gen = torch.Generator().manual_seed((args.seed * 1_000_003 + step) * 64 + args.rank)
            mix, stems = make_batch(bank, rng, args.batch // world, args.frames, args.augment, args.bus)
        rng = np.random.default_rng([args.seed, step, 1])  # the frames that enter the loss
        x, target = spectra(mix, stems, gen)
        # loss on a random subset of frames after a short warm-up; the recurrence runs on all
        frames = sorted(rng.choice(np.arange(6, args.frames), size=args.decode, replace=False).tolist())
        for g in opt.param_groups:
            g["lr"] = lr_at(step, args.steps, args.lr, args.extend, args.warmup)
        out = model.forward_seq(x, frames)
        loss, sdr = loss_fn(out, x[:, frames], target[:, frames], args.sdr_weight)
        opt.zero_grad()
        loss.backward()
        if world > 1:
            average_gradients(model, world)
        # a batch whose gradient is not finite (on any process: the mean spreads it) is skipped by
        # every process, so one bad batch cannot poison the weights or the optimiser's moments
        finite = bool(torch.isfinite(torch.nn.utils.clip_grad_norm_(model.parameters(), 5.0)))
        if finite:
            opt.step()
            if ema is not None:
                with torch.no_grad():
                    for k, v in model.state_dict().items():
                        if v.dtype.is_floating_point:
                            ema[k].mul_(args.ema).add_(v, alpha=1 - args.ema)
                        else:
                            ema[k].copy_(v)
        step += 1
        if not lead:
            continue
        if not finite:
            skipped += 1
            print("step %d: gradient not finite, batch skipped (%d so far)" % (step, skipped), flush=True)
        else:
            v = np.array([loss.item()] + sdr.tolist())
            running = v if running is None else 0.95 * running + 0.05 * v
        if step % 10 == 0 and running is not None:
            print("step %d  %.0f s  lr %.2e  loss %.4f  sdr v/b/d/o %.2f %.2f %.2f %.2f" %
                  ((step, time.time() - t0, lr_at(step, args.steps, args.lr, args.extend, args.warmup)) + tuple(running)), flush=True)
        if step % args.save_every == 0 or step == total_steps:
            saved = {"model": model.state_dict(), "opt": opt.state_dict(), "step": step, "config": config}
            if ema is not None:
                saved["ema"] = ema
                save_atomically({"model": ema, "step": step, "config": config}, os.path.join(args.ckpt, "ema.pt"))
            save_atomically(saved, last)
        if step % 200 == 0 or step == total_steps:
            scored = [("", model)]
            if ema is not None:
                averaged = SeparationNet(**config)
                averaged.load_state_dict(ema)
                scored.append(("  running mean", averaged))
            for label, net in scored:
                vs = validate(net, valid, args)
                print("valid step %d%s  sdr v/b/d/o %s  mean %.2f" %
                      (step, label, " ".join("%.2f" % s for s in vs.tolist()), vs.mean().item()), flush=True)
    if lead:
        torch.save({"model": model.state_dict(), "step": step, "config": config},
                   os.path.join(args.ckpt, "final.pt"))
        print("done", flush=True)


if __name__ == "__main__":
    main()
