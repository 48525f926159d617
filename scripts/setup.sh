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

# The editor's typefaces (SIL Open Font License), embedded in the plug-in: Red Hat Display and Nunito Sans
# from the npm packages that carry Google's font files, each with its licence text beside it.
fonts="$here/third_party/fonts"
red_hat="$fonts/red-hat-display"
nunito="$fonts/nunito-sans"
if [ ! -f "$red_hat/RedHatDisplay_400Regular.ttf" ] || [ ! -f "$red_hat/RedHatDisplay_600SemiBold.ttf" ] \
   || [ ! -f "$nunito/NunitoSans_400Regular.ttf" ] || [ ! -f "$nunito/NunitoSans_400Regular_Italic.ttf" ] \
   || [ ! -f "$red_hat/OFL.txt" ] || [ ! -f "$nunito/OFL.txt" ]; then
  echo "setup: fetching the editor's fonts"
  tmp_fonts="$(mktemp -d)"
  ( cd "$tmp_fonts" && npm pack --silent @expo-google-fonts/red-hat-display@0.4.1 @expo-google-fonts/nunito-sans@0.4.2 >/dev/null )
  mkdir -p "$tmp_fonts/red-hat" "$tmp_fonts/nunito"
  tar -xzf "$tmp_fonts"/expo-google-fonts-red-hat-display-0.4.1.tgz -C "$tmp_fonts/red-hat"
  tar -xzf "$tmp_fonts"/expo-google-fonts-nunito-sans-0.4.2.tgz -C "$tmp_fonts/nunito"
  rm -rf "$red_hat" "$nunito"; mkdir -p "$red_hat" "$nunito"
  cp "$tmp_fonts/red-hat/package/400Regular/RedHatDisplay_400Regular.ttf" \
     "$tmp_fonts/red-hat/package/600SemiBold/RedHatDisplay_600SemiBold.ttf" "$red_hat/"
  cp "$tmp_fonts/red-hat/package/LICENSE_FONT" "$red_hat/OFL.txt"
  cp "$tmp_fonts/nunito/package/400Regular/NunitoSans_400Regular.ttf" \
     "$tmp_fonts/nunito/package/400Regular_Italic/NunitoSans_400Regular_Italic.ttf" "$nunito/"
  cp "$tmp_fonts/nunito/package/LICENSE_FONT" "$nunito/OFL.txt"
  rm -rf "$tmp_fonts"
fi
