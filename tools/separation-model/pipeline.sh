#!/bin/sh
# Rebuilds the separation model from nothing, step by step (each step is deterministic by its seed
# and resumes where it stopped when run again). Long steps log to work/logs/.
set -e
cd "$(dirname "$0")"
mkdir -p work/logs
PY=/usr/bin/python3
$PY gen_data.py --split train --seed 1 --count 1000 --seconds 12 | tee work/logs/gen_data.log
$PY gen_data.py --split eval --seed 2 --count 40 --seconds 12 | tee -a work/logs/gen_data.log
$PY train.py --steps 1000 --extend 300 | tee work/logs/train.log
$PY export.py | tee work/logs/export.log
$PY evaluate.py --onnx ../../resources/separation-model.onnx | tee work/logs/evaluate.log
$PY make_clips.py
