#!/bin/sh
# Rebuilds the separation model step by step (each step is deterministic by its seed and resumes
# where it stopped when run again). Long steps log to work/logs/.
#
# Training has two stages. The first trains the narrower network (band encoder 40, decoder head 32)
# from the weights of the model shipped before it (commit 9498375) into work/ckpt-narrow/; the second
# widens it to 64 and 64 (the new units start as the same function) and trains on into checkpoints/.
# The committed checkpoint is the second stage's: with it in place the first stage is skipped and the
# second resumes from it. The second stage ends with two half-rate cycles: the first on the training
# songs plus songs whose bass and other parts are mostly procedural instruments (split train-synth),
# the second with songs played by the freepats patch set and by the sampler added (train-fp, train-samp);
# then one more with drums from single drum samples and the Salamander piano (train-rec), two
# on longer sequences (128 frames, then 256), one with songs of two more soundfonts (train-gu), and one more
# restart after it.
set -e
cd "$(dirname "$0")"
mkdir -p work/logs
PY=/usr/bin/python3
$PY gen_data.py --split train --seed 5 --count 1600 --seconds 12 --workers 5 | tee work/logs/gen_data.log
$PY gen_data.py --split train-synth --seed 8 --count 1000 --seconds 12 --workers 4 | tee -a work/logs/gen_data.log
$PY gen_data.py --split train-fp --seed 9 --count 1000 --seconds 12 --workers 6 | tee -a work/logs/gen_data.log
$PY gen_data.py --split train-samp --seed 10 --count 1000 --seconds 12 --workers 3 | tee -a work/logs/gen_data.log
$PY gen_data.py --split train-rec --seed 12 --count 1000 --seconds 12 --workers 3 | tee -a work/logs/gen_data.log
$PY gen_data.py --split train-gu --seed 13 --count 1000 --seconds 12 --workers 3 | tee -a work/logs/gen_data.log
# train-sv: no cycle of the shipped model trains on it (a cycle with it lost)
$PY gen_data.py --split train-sv --seed 61 --count 1000 --seconds 12 --workers 3 | tee -a work/logs/gen_data.log
# train-kick: no cycle of the shipped model trains on it (a cycle with it lost on the held-out songs)
$PY gen_data.py --split train-kick --seed 41 --count 1000 --seconds 12 --workers 8 | tee -a work/logs/gen_data.log
# train-tone: nor on it (a cycle with it lost too)
$PY gen_data.py --split train-tone --seed 47 --count 1000 --seconds 12 --workers 6 | tee -a work/logs/gen_data.log
$PY gen_data.py --split eval --seed 2 --count 40 --seconds 12 | tee -a work/logs/gen_data.log
$PY gen_data.py --split eval-other --seed 6 --count 40 --seconds 12 | tee -a work/logs/gen_data.log
# the held-out production songs (prodgen.py) and the real recordings (real_sets.py: the fetched
# repositories its docstring names, and the album's held-out song staged by stage_sources.py)
$PY gen_data.py --split eval-prod --seed 83 --count 40 --seconds 12 | tee -a work/logs/gen_data.log
$PY stage_sources.py | tee work/logs/stage_sources.log
$PY real_sets.py | tee work/logs/real_sets.log
# training songs that sound produced, and the album's training songs cut into excerpts
$PY gen_data.py --split train-pro --seed 97 --count 2000 --seconds 12 --workers 5 --recycle 15 | tee -a work/logs/gen_data.log
$PY gen_real.py | tee -a work/logs/gen_data.log
# the produced songs again, most of them with trap drums and an 808 bass
$PY gen_data.py --split train-trap --seed 109 --count 800 --seconds 12 --workers 4 --recycle 15 | tee -a work/logs/gen_data.log
# songs that sound produced for the calibration, which no training cycle draws from
$PY gen_data.py --split cal-pro --seed 103 --count 192 --seconds 12 --workers 8 --recycle 15 | tee -a work/logs/gen_data.log
if [ ! -f checkpoints/last.pt ]; then
    if [ ! -f work/ckpt-warm/warm.pt ]; then
        git show 9498375:resources/separation-model.onnx > work/previous-model.onnx
        $PY warmstart.py --onnx work/previous-model.onnx --out work/ckpt-warm/warm.pt
    fi
    # a cosine cycle of 4,800 steps, a second half-rate cycle of 1,800, then on from step 6,600 along one of 3,600
    $PY train.py --split train --steps 4800 --extend 1800 --lr 1e-3 --warmup 30 --augment 1.0 --seed 7 --ranks 4 \
        --ckpt work/ckpt-narrow --init work/ckpt-warm/warm.pt | tee work/logs/train.log
    $PY train.py --split train --steps 4800 --extend 3600 --lr 1e-3 --warmup 30 --augment 1.0 --seed 7 --ranks 4 \
        --ckpt work/ckpt-narrow --init work/ckpt-warm/warm.pt | tee -a work/logs/train.log
fi
$PY train.py --split train --steps 1500 --extend 0 --lr 6e-4 --warmup 60 --augment 1.0 --seed 11 --ranks 4 \
    --ckpt checkpoints --init work/ckpt-narrow/final.pt --enc-dim 64 --head-dim 64 | tee -a work/logs/train.log
# then a half-rate cycle of 1,400 steps with the procedural-instrument songs added
$PY train.py --split train,train-synth --steps 1500 --extend 1400 --lr 6e-4 --warmup 60 --augment 1.0 --seed 11 --ranks 4 \
    --ckpt checkpoints --init work/ckpt-narrow/final.pt --enc-dim 64 --head-dim 64 | tee -a work/logs/train.log
# then a restart at half the rate along a cycle of 1,800 steps with the freepats and sampler songs added
$PY train.py --split train,train-synth,train-fp,train-samp --steps 2900 --extend 1800 --lr 6e-4 --warmup 60 --augment 1.0 \
    --seed 17 --ranks 4 --ckpt checkpoints --enc-dim 64 --head-dim 64 | tee -a work/logs/train.log
# then a restart at half the rate along a cycle of 1,200 steps with the songs of single drum samples
# and the Salamander piano added
$PY train.py --split train,train-synth,train-fp,train-samp,train-rec --steps 4700 --extend 1200 --lr 6e-4 --warmup 60 \
    --augment 1.0 --seed 19 --ranks 4 --ckpt checkpoints --enc-dim 64 --head-dim 64 | tee -a work/logs/train.log
# then a restart at half the rate along a cycle of 700 steps on sequences of 128 frames
$PY train.py --split train,train-synth,train-fp,train-samp,train-rec --steps 5900 --extend 700 --lr 6e-4 --warmup 60 \
    --augment 1.0 --seed 23 --ranks 4 --frames 128 --ckpt checkpoints --enc-dim 64 --head-dim 64 | tee -a work/logs/train.log
# and one of 350 steps on sequences of 256 frames
$PY train.py --split train,train-synth,train-fp,train-samp,train-rec --steps 6600 --extend 350 --lr 6e-4 --warmup 60 \
    --augment 1.0 --seed 29 --ranks 4 --frames 256 --ckpt checkpoints --enc-dim 64 --head-dim 64 | tee -a work/logs/train.log
# then a restart at half the rate along a cycle of 1,400 steps on sequences of 128 frames, 24 of them in
# the loss, with the songs of the GeneralUser GS and A320U soundfonts added (stopped at step 8,300)
$PY train.py --split train,train-synth,train-fp,train-samp,train-rec,train-gu --steps 6950 --extend 1400 --stop 8300 \
    --lr 6e-4 --warmup 60 --augment 1.0 --seed 31 --ranks 4 --rank-threads 2 --frames 128 --decode 24 --ckpt checkpoints \
    --enc-dim 64 --head-dim 64 | tee -a work/logs/train.log
# and one more restart at half the rate from there, along a cycle of 800 steps
$PY train.py --split train,train-synth,train-fp,train-samp,train-rec,train-gu --steps 8300 --extend 800 \
    --lr 6e-4 --warmup 60 --augment 1.0 --seed 37 --ranks 4 --rank-threads 2 --frames 128 --decode 24 --ckpt checkpoints \
    --enc-dim 64 --head-dim 64 | tee -a work/logs/train.log
# the decoder fitted again for whole songs' SDR on songs of sources no cycle trained on
$PY calibrate.py --ckpt checkpoints/last.pt --split train-sv,train-kick,train-tone --songs 96 --every 8 \
    --fit scale-bias,head --iters 60,150 --lr 0.02,0.003 --penalty 0 --cache work/cal-cache.pt \
    --out work/ckpt-cal/head.pt | tee work/logs/calibrate.log
$PY calibrate.py --ckpt work/ckpt-cal/head.pt --split train-sv,train-kick,train-tone --songs 96 --every 8 \
    --fit decoder --iters 60 --lr 3e-4 --batch-songs 24 --cache work/cal-cache.pt \
    --out work/ckpt-cal/decoder.pt | tee -a work/logs/calibrate.log
rm -f work/cal-cache.pt  # each cache takes 3.6 to 7.7 GB
# then the last block, then all five blocks with the decoder, on 128 songs of each split
$PY calibrate.py --ckpt work/ckpt-cal/decoder.pt --split train-sv,train-kick,train-tone --songs 128 --every 8 \
    --hold 0.125 --tail 1 --fit blocks --iters 90 --lr 2e-4 --batch-songs 24 --cache work/cal-cache-tail1.pt \
    --out work/ckpt-cal/last-block.pt | tee -a work/logs/calibrate.log
rm -f work/cal-cache-tail1.pt
$PY calibrate.py --ckpt work/ckpt-cal/last-block.pt --split train-sv,train-kick,train-tone --songs 128 --every 8 \
    --hold 0.125 --tail 5 --fit blocks --iters 60 --lr 2e-4 --batch-songs 24 --cache work/cal-cache-tail5.pt \
    --out checkpoints/calibrated.pt | tee -a work/logs/calibrate.log
rm -f work/cal-cache-tail5.pt
$PY export.py --ckpt checkpoints/calibrated.pt | tee work/logs/export.log
$PY evaluate.py --ckpt none --onnx ../../resources/separation-model.onnx --split eval-other | tee work/logs/evaluate.log
$PY evaluate.py --ckpt none --onnx ../../resources/separation-model.onnx --split eval --no-clip | tee -a work/logs/evaluate.log
$PY evaluate.py --ckpt none --onnx ../../resources/separation-model.onnx --split eval-prod --no-clip | tee -a work/logs/evaluate.log
$PY evaluate.py --ckpt none --onnx ../../resources/separation-model.onnx --split real --no-clip | tee -a work/logs/evaluate.log
$PY make_clips.py
