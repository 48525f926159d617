#!/usr/bin/python3
"""Recovers the network's weights from a shipped ONNX file into a training checkpoint, so a new
training run can start from the shipped model instead of from scratch.

Named initialisers are copied by name; the unnamed ones (the MatMul weights that the export
transposed) follow the state dict's order. The result is checked against ONNX Runtime on a random
stream before it is written.

    /usr/bin/python3 warmstart.py --onnx ../../resources/separation-model.onnx --out work/ckpt/warm.pt
"""

import argparse
import os
import sys

import numpy as np
import onnx
import torch
from onnx import numpy_helper

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from model import SeparationNet  # noqa: E402
import export  # noqa: E402


def recover(onnx_path):
    m = onnx.load(onnx_path)
    init = {i.name: numpy_helper.to_array(i) for i in m.graph.initializer}
    model = SeparationNet()
    sd = model.state_dict()
    unnamed = [v for k, v in init.items() if k not in sd and k.startswith("onnx::MatMul")]
    missing = [k for k in sd if k not in init]
    if len(unnamed) != len(missing):
        raise SystemExit("cannot map %d unnamed weights onto %d parameters" % (len(unnamed), len(missing)))
    new = {}
    for k, v in sd.items():
        if k in init:
            new[k] = torch.from_numpy(np.array(init[k])).reshape(v.shape)
    for k, w in zip(missing, unnamed):
        w = np.array(w).T
        if tuple(w.shape) != tuple(sd[k].shape):
            raise SystemExit("shape mismatch for %s: %s against %s" % (k, w.shape, tuple(sd[k].shape)))
        new[k] = torch.from_numpy(np.ascontiguousarray(w))
    model.load_state_dict(new)
    model.eval()
    return model


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--onnx", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    model = recover(args.onnx)
    rng = np.random.default_rng(5)
    planes = (rng.standard_normal((24, 4, 2048)) * 3).astype(np.float32)
    ref = export.run_ort(args.onnx, planes)
    got = export.run_torch(model, planes)
    err = np.max(np.abs(ref - got)) / (np.max(np.abs(ref)) + 1e-12)
    print("recovered model against ONNX Runtime: max relative error %.2e" % err)
    if err > 1e-4:
        raise SystemExit("the recovered weights do not reproduce the ONNX model")
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    torch.save({"model": model.state_dict(), "step": 0}, args.out)
    print("wrote %s" % args.out)


if __name__ == "__main__":
    main()
