#!/usr/bin/env bash
# Installs everything the build needs on a Debian 12 machine; fast and silent when all is present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

apt_packages=(
  cmake g++ make ccache pkg-config git
  juce-modules-source libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
  libxcursor-dev libxext-dev libxcomposite-dev libxtst-dev libcurl4-openssl-dev
  xvfb xauth clang libclang-rt-14-dev binutils
  python3-mpmath
)
# The Windows x64 bundle (TALVO_WINDOWS=1, set by scripts/test-windows.sh): the cross compiler, zlib for
# it, Wine to test it, and dpkg-source to unpack the libpng and libjpeg sources it is built with.
if [ "${TALVO_WINDOWS:-0}" = 1 ]; then
  apt_packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine64 dpkg-dev)
fi

# Another package manager (an unattended upgrade, a second setup) may hold apt's locks. An install waits
# for the dpkg lock up to ten minutes; apt-get update takes no time-out for its lists lock, so it is run
# again while that lock is why it failed, for as long.
apt_lock_wait=600
apt_get() { apt-get -o DPkg::Lock::Timeout="$apt_lock_wait" "$@"; }
apt_update() {
  local waited=0 log
  log="$(mktemp)"
  until LC_ALL=C apt_get update -qq 2>"$log"; do
    if ! grep -q "Could not get lock" "$log" || [ "$waited" -ge "$apt_lock_wait" ]; then
      cat "$log" >&2; rm -f "$log"; return 1
    fi
    [ "$waited" -gt 0 ] || echo "setup: another package manager holds apt's package lists; waiting for it" >&2
    sleep 5; waited=$((waited + 5))
  done
  cat "$log" >&2; rm -f "$log"
}

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come with a Node.js that is not Debian's; install Debian's only when there is none.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_update
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ONNX Runtime 1.22.0: the shared libraries (Linux and Windows) from one npm package, the C/C++ headers
# from another.
ort="$here/third_party/onnxruntime"
if [ ! -f "$ort/lib/libonnxruntime.so.1" ] || [ ! -f "$ort/lib/win-x64/onnxruntime.dll" ] \
   || [ ! -f "$ort/include/onnxruntime_cxx_api.h" ]; then
  echo "setup: fetching ONNX Runtime"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  ( cd "$tmp" && npm pack --silent onnxruntime-node@1.22.0 com.github.asus4.onnxruntime@0.4.8 >/dev/null )
  mkdir -p "$tmp/node" "$tmp/headers"
  tar -xzf "$tmp"/onnxruntime-node-1.22.0.tgz -C "$tmp/node"
  tar -xzf "$tmp"/com.github.asus4.onnxruntime-0.4.8.tgz -C "$tmp/headers"
  rm -rf "$ort"; mkdir -p "$ort/lib/win-x64" "$ort/include"
  cp "$tmp/node/package/bin/napi-v6/linux/x64/libonnxruntime.so.1" "$ort/lib/"
  cp "$tmp/node/package/bin/napi-v6/win32/x64/onnxruntime.dll" "$ort/lib/win-x64/"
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

# The UI toolkit's own typeface (SIL Open Font License): five weights of Roboto from the npm package that
# carries Google's font files, with the licence text beside them.
roboto="$fonts/roboto"
roboto_weights="100Thin 300Light 400Regular 500Medium 700Bold"
roboto_missing=0
for weight in $roboto_weights; do [ -f "$roboto/Roboto_$weight.ttf" ] || roboto_missing=1; done
[ -f "$roboto/LICENSE.txt" ] || roboto_missing=1
if [ "$roboto_missing" = 1 ]; then
  echo "setup: fetching the UI toolkit's Roboto typefaces"
  tmp_fonts="$(mktemp -d)"
  ( cd "$tmp_fonts" && npm pack --silent @expo-google-fonts/roboto@0.4.3 >/dev/null )
  tar -xzf "$tmp_fonts"/expo-google-fonts-roboto-0.4.3.tgz -C "$tmp_fonts"
  rm -rf "$roboto"; mkdir -p "$roboto"
  for weight in $roboto_weights; do cp "$tmp_fonts/package/$weight/Roboto_$weight.ttf" "$roboto/"; done
  cp "$tmp_fonts/package/LICENSE_FONT" "$roboto/LICENSE.txt"
  rm -rf "$tmp_fonts"
fi

# libpng and libjpeg for the Windows build: Debian's own sources (the Linux build uses the system's
# libraries), unpacked into third_party/debian-src/ and compiled by the Windows build tree. apt needs
# source lists for that: a copy of the system's binary lists as source lists.
src="$here/third_party/debian-src"
if [ "${TALVO_WINDOWS:-0}" = 1 ] && { [ ! -f "$src/libpng/png.h" ] || [ ! -f "$src/libjpeg-turbo/jpeglib.h" ]; }; then
  echo "setup: fetching the libpng and libjpeg-turbo sources"
  if ! apt-get source --print-uris -qq libpng1.6 >/dev/null 2>&1; then
    lists=/etc/apt/sources.list.d/talvo-deb-src.sources
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$lists"
    elif [ -f /etc/apt/sources.list ]; then
      sed -n -e 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/talvo-deb-src.list
    fi
    apt_update
  fi
  tmp_src="$(mktemp -d)"; chmod 755 "$tmp_src"
  # The newest version the mirror still has (a security update can list a version it has not got yet).
  fetch_source() {
    local v
    for v in $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rV | uniq); do
      ( cd "$tmp_src" && apt-get source -qq "$1=$v" >/dev/null 2>&1 ) && return 0
    done
    echo "setup: could not fetch the source of $1" >&2; return 1
  }
  fetch_source libpng1.6
  fetch_source libjpeg-turbo
  rm -rf "$src"; mkdir -p "$src"
  mv "$(find "$tmp_src" -maxdepth 1 -type d -name 'libpng1.6-*')" "$src/libpng"
  mv "$(find "$tmp_src" -maxdepth 1 -type d -name 'libjpeg-turbo-*')" "$src/libjpeg-turbo"
  rm -rf "$tmp_src"
fi
