#!/bin/sh
# Rebuilds the separation model step by step (each step is deterministic by its seed and resumes
# where it stopped when run again). Training starts from the shipped model's weights and resumes
# from checkpoints/last.pt when it is there. Long steps log to work/logs/.
set -e
cd "$(dirname "$0")"
mkdir -p work/logs
PY=/usr/bin/python3
$PY gen_data.py --split train --seed 5 --count 1600 --seconds 12 --workers 5 | tee work/logs/gen_data.log
$PY gen_data.py --split eval --seed 2 --count 40 --seconds 12 | tee -a work/logs/gen_data.log
$PY gen_data.py --split eval-other --seed 6 --count 40 --seconds 12 | tee -a work/logs/gen_data.log
[ -f work/ckpt-warm/warm.pt ] || [ -f checkpoints/last.pt ] || \
    $PY warmstart.py --onnx ../../resources/separation-model.onnx --out work/ckpt-warm/warm.pt
# The shipped schedule: a second half-rate cycle of 1,800 steps, then on from step 6,600 along one of 3,600.
$PY train.py --split train --steps 4800 --extend 1800 --lr 1e-3 --warmup 30 --augment 1.0 --seed 7 --ranks 4 \
    --ckpt checkpoints --init work/ckpt-warm/warm.pt | tee work/logs/train.log
$PY train.py --split train --steps 4800 --extend 3600 --lr 1e-3 --warmup 30 --augment 1.0 --seed 7 --ranks 4 \
    --ckpt checkpoints --init work/ckpt-warm/warm.pt | tee -a work/logs/train.log
$PY export.py --ckpt checkpoints/last.pt | tee work/logs/export.log
$PY evaluate.py --ckpt none --onnx ../../resources/separation-model.onnx --split eval-other | tee work/logs/evaluate.log
$PY evaluate.py --ckpt none --onnx ../../resources/separation-model.onnx --split eval --no-clip | tee -a work/logs/evaluate.log
$PY make_clips.py
