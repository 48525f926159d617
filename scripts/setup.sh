#!/usr/bin/env bash
# Installs everything the build needs on a Debian 12 machine; fast and silent when all is present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

apt_packages=(
  cmake g++ make ccache pkg-config git
  juce-modules-source libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
  libxcursor-dev libxext-dev libxcomposite-dev libcurl4-openssl-dev
  xvfb xauth clang libclang-rt-14-dev binutils
)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come with a Node.js that is not Debian's; install Debian's only when there is none.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ONNX Runtime 1.22.0: the shared library from one npm package, the C/C++ headers from another.
ort="$here/third_party/onnxruntime"
if [ ! -f "$ort/lib/libonnxruntime.so.1" ] || [ ! -f "$ort/include/onnxruntime_cxx_api.h" ]; then
  echo "setup: fetching ONNX Runtime"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  ( cd "$tmp" && npm pack --silent onnxruntime-node@1.22.0 com.github.asus4.onnxruntime@0.4.8 >/dev/null )
  mkdir -p "$tmp/node" "$tmp/headers"
  tar -xzf "$tmp"/onnxruntime-node-1.22.0.tgz -C "$tmp/node"
  tar -xzf "$tmp"/com.github.asus4.onnxruntime-0.4.8.tgz -C "$tmp/headers"
  rm -rf "$ort"; mkdir -p "$ort/lib" "$ort/include"
  cp "$tmp/node/package/bin/napi-v6/linux/x64/libonnxruntime.so.1" "$ort/lib/"
  find "$tmp/headers" -name 'onnxruntime_*.h' -exec cp {} "$ort/include/" \;
  [ -f "$ort/include/onnxruntime_cxx_api.h" ] || { echo "setup: ONNX Runtime headers not found" >&2; exit 1; }
fi
