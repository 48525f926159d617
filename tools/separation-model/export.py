#!/usr/bin/python3
"""Exports the trained network as the plug-in's ONNX model and checks it.

Writes resources/separation-model.onnx (IR version 8, opset 17, float32, static
shapes, one file): inputs "input" [1, 4, 1, 2048], "hidden.1", "hidden.3",
"hidden.5", "hidden.7", "hidden" [1, 128, 64]; outputs "output" [1, 16, 1, 2048]
and the five next states in the same order. Then compares the file with PyTorch
on random streams (states fed back) with ONNX Runtime, through ort_run.

    /usr/bin/python3 export.py [--ckpt work/ckpt/final.pt]
"""

import argparse
import os
import subprocess
import sys
import tempfile

os.environ.setdefault("OMP_NUM_THREADS", "4")

import numpy as np  # noqa: E402
import onnx  # noqa: E402
import torch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

from model import SeparationNet, count_parameters  # noqa: E402

INPUT_NAMES = ["input", "hidden.1", "hidden.3", "hidden.5", "hidden.7", "hidden"]
OUTPUT_NAMES = ["output", "state.1", "state.3", "state.5", "state.7", "state"]
ORT_DIR = os.path.join(REPO, "third_party", "onnxruntime")


def load_model(path):
    return model_from_state(torch.load(path, map_location="cpu"))


def model_from_state(state):
    """The network of a checkpoint's contents, in eval mode."""
    model = SeparationNet(**state.get("config", {}))
    model.load_state_dict(state["model"])
    model.eval()
    return model


def build_ort_run():
    exe = os.path.join(HERE, "work", "ort_run")
    src = os.path.join(HERE, "ort_run.c")
    if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(src):
        os.makedirs(os.path.dirname(exe), exist_ok=True)
        subprocess.run(["cc", "-O2", "-o", exe, src, "-I", os.path.join(ORT_DIR, "include"),
                        os.path.join(ORT_DIR, "lib", "libonnxruntime.so.1"),
                        "-Wl,-rpath," + os.path.join(ORT_DIR, "lib"), "-lm"], check=True)
    return exe


def run_ort(onnx_path, planes, threads=1):
    """planes [T, 4, 2048] -> [T, 16, 2048] through ONNX Runtime, states fed back."""
    exe = build_ort_run()
    with tempfile.TemporaryDirectory() as td:
        fin, fout = os.path.join(td, "in.bin"), os.path.join(td, "out.bin")
        np.ascontiguousarray(planes, dtype=np.float32).tofile(fin)
        subprocess.run([exe, onnx_path, fin, fout, str(planes.shape[0]), str(threads)], check=True,
                       stderr=subprocess.DEVNULL)
        return np.fromfile(fout, dtype=np.float32).reshape(planes.shape[0], 16, 2048)


def run_torch(model, planes):
    states = [torch.zeros(1, 128, 64) for _ in range(5)]
    outs = []
    with torch.no_grad():
        for t in range(planes.shape[0]):
            o, *states = model(torch.from_numpy(planes[t]).reshape(1, 4, 1, 2048), *states)
            outs.append(o.reshape(16, 2048).numpy())
    return np.stack(outs)


def export(model, path):
    args = (torch.zeros(1, 4, 1, 2048),) + tuple(torch.zeros(1, 128, 64) for _ in range(5))
    with tempfile.TemporaryDirectory() as td:
        tmp = os.path.join(td, "model.onnx")
        torch.onnx.export(model, args, tmp, opset_version=17, input_names=INPUT_NAMES,
                          output_names=OUTPUT_NAMES, do_constant_folding=True)
        m = onnx.load(tmp)
    m.ir_version = 8
    m.producer_name = "talvo-separation-model"
    m.doc_string = "Four-stem separation: vocals, bass, drums, other"
    del m.metadata_props[:]
    onnx.checker.check_model(m, full_check=True)
    for init in m.graph.initializer:
        assert init.data_location != onnx.TensorProto.EXTERNAL
    onnx.save(m, path)
    return m


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ckpt", default=os.path.join(HERE, "work", "ckpt", "final.pt"))
    ap.add_argument("--out", default=os.path.join(REPO, "resources", "separation-model.onnx"))
    args = ap.parse_args()
    torch.set_num_threads(4)
    model = load_model(args.ckpt)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    m = export(model, args.out)

    ops = sorted({n.op_type for n in m.graph.node})
    print("wrote %s: %d bytes, %d parameters, IR %d, opset %d" %
          (args.out, os.path.getsize(args.out), count_parameters(model), m.ir_version, m.opset_import[0].version))
    print("operators: " + " ".join(ops))
    for v in m.graph.input:
        print("input  %-9s %s" % (v.name, [d.dim_value for d in v.type.tensor_type.shape.dim]))
    for v in m.graph.output:
        print("output %-9s %s" % (v.name, [d.dim_value for d in v.type.tensor_type.shape.dim]))

    rng = np.random.default_rng(7)
    worst = 0.0
    for trial in range(3):
        scale = 10.0 ** rng.uniform(-2, 3)
        planes = (rng.standard_normal((40, 4, 2048)) * scale).astype(np.float32)
        ref = run_torch(model, planes)
        got = run_ort(args.out, planes)
        err = np.max(np.abs(ref - got)) / (np.max(np.abs(ref)) + 1e-30)
        worst = max(worst, err)
    zero = run_ort(args.out, np.zeros((4, 4, 2048), np.float32))
    print("ONNX Runtime vs PyTorch, 3 random streams of 40 frames: max relative error %.2e" % worst)
    print("zero input from zero states (after a NaN warm-up): max |output| %g" % np.max(np.abs(zero)))
    if worst > 1e-4 or np.max(np.abs(zero)) != 0.0 or not np.all(np.isfinite(zero)):
        raise SystemExit("exported model does not match")
    out = subprocess.run([build_ort_run(), args.out, "--bench", "2000", "1"], check=True,
                         capture_output=True, text=True).stdout.strip()
    print("ONNX Runtime, one thread: " + out)


if __name__ == "__main__":
    main()
