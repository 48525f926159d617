#!/bin/sh
# Debian packages the separation-model tools need (data rendering, training, export).
# They are not needed to build the plug-in. Run as root. OpenBLAS replaces the
# reference BLAS that Debian's torch otherwise runs on (about 50 times slower).
# Sound sources: the General MIDI soundfonts, the Hydrogen drum kits and the speech
# synthesisers that sources.py splits between training and the held-out set, the freepats
# patch set (played through TiMidity++) and LMMS's and Sonic Pi's sample libraries.
set -e
apt-get update
apt-get install -y --no-install-recommends \
    python3-torch python3-onnx python3-numpy python3-scipy \
    libopenblas0-openmp fluidsynth libfluidsynth3 sox \
    fluid-soundfont-gm opl3-soundfont musescore-general-soundfont-small csound-soundfont \
    hydrogen-drumkits hydrogen-drumkits-effects \
    espeak-ng flite festival festvox-kallpc16k festvox-kdlpc16k festvox-us-slt-hts \
    timidity freepats lmms-common sonic-pi-samples
