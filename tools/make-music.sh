#!/usr/bin/env bash
# Makes the background songs from their notation in tools/music/*.abc into
# resources/music/*.mp3: abcmidi writes MIDI, fluidsynth plays it on a
# General MIDI sound font, sox folds the ringing tail back onto the start
# (so the loop point is seamless) and levels every song to one loudness
# under a peak ceiling, and lame encodes it with its gapless header.
#
#   tools/make-music.sh [--force] [--jobs N]
#
# Existing songs are kept unless --force is given. With a tool or the sound
# font missing it says so and makes nothing: the app plays no music.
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

for tool in abc2midi mftext fluidsynth sox lame; do
  command -v "$tool" >/dev/null 2>&1 || { echo "make-music: $tool missing; no music made" >&2; exit 0; }
done
export SOUNDFONT=/usr/share/sounds/sf2/TimGM6mb.sf2
[ -r "$SOUNDFONT" ] || { echo "make-music: $SOUNDFONT missing; no music made" >&2; exit 0; }

out=resources/music
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Songs sit well under the effects (RMS -21 dBFS), and the app plays them
# at a fifth of full volume on top of that.
export TARGET_RMS=-24 PEAK_CEILING=-3 RATE=44100

# song ABC OUT WORK: one song.
song() {
  local abc=$1 mp3=$2 tmp=$3/$(basename "$1" .abc)
  abc2midi "$abc" -o "$tmp.mid" >/dev/null
  # The loop is a whole number of bars: the last note's end, rounded up to
  # the bar. Tempo and metre are constant in every song.
  local samples
  samples=$(mftext "$tmp.mid" | awk -v rate="$RATE" '
    /division=/ { split($0, a, "division="); division = a[2] + 0 }
    /microseconds-per-MIDI-quarter-note=/ { split($0, a, "="); tempo = a[length(a)] + 0 }
    /Time signature=/ { split($0, a, "Time signature="); split(a[2], m, "[/ ]"); num = m[1]; den = m[2] }
    /Note off/ { split($1, a, "="); if (a[2] + 0 > last) last = a[2] + 0 }
    END {
      bar = division * 4 * num / den
      ticks = int((last + bar - 1) / bar) * bar
      printf "%d", ticks / division * tempo / 1e6 * rate + 0.5
    }')
  fluidsynth -ni -C0 -R1 -g 0.6 -r "$RATE" -T wav -O float -F "$tmp.raw.wav" "$SOUNDFONT" \
    "$tmp.mid" >/dev/null 2>&1
  # Playing on from the end is playing the start over what still rings:
  # the render's tail past the loop is mixed onto its beginning.
  sox -V1 "$tmp.raw.wav" "$tmp.head.wav" trim 0 "${samples}s"
  sox -V1 "$tmp.raw.wav" "$tmp.tail.wav" trim "${samples}s"
  sox -m -v 1 "$tmp.head.wav" -v 1 "$tmp.tail.wav" "$tmp.loop.wav" trim 0 "${samples}s"
  local stats rms peak gain
  stats=$(sox "$tmp.loop.wav" -n stats 2>&1)
  rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
  peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
  gain=$(awk -v r="$rms" -v p="$peak" -v t="$TARGET_RMS" -v c="$PEAK_CEILING" \
    'BEGIN { g = t - r; if (p + g > c) g = c - p; printf "%.2f", g }')
  sox "$tmp.loop.wav" -b 16 "$tmp.level.wav" gain "$gain"
  lame --quiet --noreplaygain -q 2 -b 160 "$tmp.level.wav" "$mp3.part"
  mv "$mp3.part" "$mp3"
}
export -f song

todo=()
for abc in tools/music/*.abc; do
  mp3="$out/$(basename "$abc" .abc).mp3"
  if [ "$force" = 1 ] || [ ! -s "$mp3" ] || [ "$abc" -nt "$mp3" ]; then
    todo+=("$abc")
  fi
done
if [ ${#todo[@]} -gt 0 ]; then
  printf '%s\n' "${todo[@]}" | xargs -P "$jobs" -I{} bash -c \
    'song "$1" "'"$out"'/$(basename "$1" .abc).mp3" "'"$work"'"' _ {}
fi
echo "make-music: $(ls "$out"/*.mp3 2>/dev/null | wc -l) songs in $out"
