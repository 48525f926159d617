#!/bin/sh
# Debian packages the separation-model tools need (data rendering, training, export).
# They are not needed to build the plug-in. Run as root. OpenBLAS replaces the
# reference BLAS that Debian's torch otherwise runs on (about 50 times slower).
set -e
apt-get update
apt-get install -y --no-install-recommends \
    python3-torch python3-onnx python3-numpy python3-scipy \
    libopenblas0-openmp fluidsynth fluid-soundfont-gm espeak-ng sox
