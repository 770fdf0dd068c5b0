#!/usr/bin/env bash
# Makes the app's sound effects and spoken numbers from Debian's tools
# (sox, espeak-ng, lame) into resources/sounds and resources/numbers.
#
#   tools/make-sounds.sh [--force] [--jobs N]
#
# Every file is trimmed, faded at both ends (no clicks), and levelled to one
# RMS loudness under a peak ceiling, so no effect is much louder than
# another and none clips. Existing files are kept unless --force is given.
# With a tool missing it says so and makes nothing: the app plays silence.
set -euo pipefail
cd "$(dirname "$0")/.."

force=0
jobs=$(nproc 2>/dev/null || echo 4)
while [ $# -gt 0 ]; do
  case "$1" in
    --force) force=1 ;;
    --jobs) jobs="$2"; shift ;;
    *) echo "usage: $0 [--force] [--jobs N]" >&2; exit 2 ;;
  esac
  shift
done

for tool in sox espeak-ng lame; do
  command -v "$tool" >/dev/null 2>&1 || { echo "make-sounds: $tool missing; no sounds made" >&2; exit 0; }
done

sounds=resources/sounds
numbers=resources/numbers
mkdir -p "$sounds" "$numbers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Loudness target (RMS, dBFS) and the ceiling no sample may pass.
export TARGET_RMS=-21 PEAK_CEILING=-3

# level IN OUT [sox output options...]: trims silence, fades the ends and
# applies the gain that brings the RMS to the target without passing the
# peak ceiling.
level() {
  local in=$1 out=$2
  shift 2
  local cut="$out.cut.wav" trimmed="$out.trim.wav"
  sox "$in" "$cut" silence 1 0.005 0.3% reverse silence 1 0.005 0.3% reverse
  sox "$cut" "$trimmed" fade q 0.004 0 0.02 pad 0.01 0.02
  rm -f "$cut"
  local stats rms peak gain
  stats=$(sox "$trimmed" -n stats 2>&1)
  rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
  peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
  gain=$(awk -v r="$rms" -v p="$peak" -v t="$TARGET_RMS" -v c="$PEAK_CEILING" \
    'BEGIN { g = t - r; if (p + g > c) g = c - p; printf "%.2f", g }')
  sox "$trimmed" "$@" "$out" gain "$gain"
  rm -f "$trimmed"
}
export -f level

want() { [ "$force" = 1 ] || [ ! -s "$1" ]; }

# --- effects (44.1 kHz mono) ---
synth() { # name seconds synth-arguments... (raw, before levelling)
  local name=$1 seconds=$2
  shift 2
  sox -n -r 44100 -c 1 -b 16 "$work/$name.wav" synth "$seconds" "$@"
}

if want "$sounds/confirm.wav"; then
  # Two bright rising notes, a fifth apart.
  synth c1 0.12 sine 1046.5 fade q 0.005 0.12 0.09
  synth c2 0.22 sine 1568 sine 3136 remix 1,2v0.2 fade q 0.005 0.22 0.18
  sox "$work/c1.wav" "$work/c2.wav" "$work/confirm-raw.wav"
  level "$work/confirm-raw.wav" "$sounds/confirm.wav"
fi
if want "$sounds/swish.wav"; then
  # Pink noise swelling and falling through a band that rises.
  synth swish 0.38 pinknoise fade q 0.12 0.38 0.24
  sox "$work/swish.wav" "$work/swish-band.wav" highpass 900 lowpass 6000 \
    bend 0,600,0.3
  level "$work/swish-band.wav" "$sounds/swish.wav"
fi
if want "$sounds/home1.wav"; then
  synth home1 0.2 sine 660-520 fade q 0.005 0.2 0.15
  level "$work/home1.wav" "$sounds/home1.wav"
fi
if want "$sounds/home2.wav"; then
  synth h1 0.1 sine 523.25 fade q 0.005 0.1 0.07
  synth h2 0.18 sine 784 fade q 0.005 0.18 0.14
  sox "$work/h1.wav" "$work/h2.wav" "$work/home2-raw.wav"
  level "$work/home2-raw.wav" "$sounds/home2.wav"
fi
if want "$sounds/error-2.wav"; then
  # A soft falling "uh-oh", triangle waves: gentle, not a buzzer.
  synth e1 0.16 triangle 392 fade q 0.01 0.16 0.08
  synth e2 0.26 triangle 311 fade q 0.01 0.26 0.2
  sox "$work/e1.wav" "$work/e2.wav" "$work/error-raw.wav" lowpass 2500
  level "$work/error-raw.wav" "$sounds/error-2.wav"
fi

# Pops: a fast downward chirp with a quick decay, one pitch each. Stored as
# CAF with 16-bit linear PCM.
pop_pitch=([2]=1200 [3]=950 [4]=1500 [5]=800)
for n in 2 3 4 5; do
  want "$sounds/pop$n.caf" || continue
  top=${pop_pitch[$n]}
  synth "pop$n" 0.11 sine "$top-$((top / 5))" fade q 0.002 0.11 0.1
  level "$work/pop$n.wav" "$sounds/pop$n.caf" -t caf -e signed-integer -b 16
done

# Notes "a" to "k": a rising pentatonic scale of soft bell-like tones.
notes=(a:523.25 b:587.33 c:659.25 d:783.99 e:880.00 f:1046.50 g:1174.66 h:1318.51
  i:1567.98 j:1760.00 k:2093.00)
for entry in "${notes[@]}"; do
  name=${entry%%:*} freq=${entry#*:}
  want "$sounds/$name.mp3" || continue
  overtone=$(awk -v f="$freq" 'BEGIN { printf "%.2f", f * 2 }')
  synth "note-$name" 0.45 sine "$freq" sine "$overtone" remix 1,2v0.25 fade q 0.004 0.45 0.4
  level "$work/note-$name.wav" "$work/note-$name-levelled.wav"
  lame --quiet --noreplaygain -b 96 -m m "$work/note-$name-levelled.wav" "$sounds/$name.mp3"
done

# --- spoken numbers 1..200 (22.05 kHz mono) ---
# A bright, friendly, unhurried voice.
speak_one() {
  local n=$1 dir=$2 tmp=$3
  espeak-ng -v en-us+f3 -p 62 -s 130 -a 120 -w "$tmp/n$n.wav" "$n"
  level "$tmp/n$n.wav" "$dir/$n.wav"
}
export -f speak_one
todo=()
for n in $(seq 1 200); do
  want "$numbers/$n.wav" && todo+=("$n")
done
if [ ${#todo[@]} -gt 0 ]; then
  printf '%s\n' "${todo[@]}" | xargs -P "$jobs" -I{} bash -c 'speak_one "$@"' _ {} "$numbers" "$work"
fi

echo "make-sounds: $(ls "$sounds" | wc -l) effects in $sounds, $(ls "$numbers" | wc -l) numbers in $numbers"
