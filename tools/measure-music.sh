#!/usr/bin/env bash
# Measures the songs in resources/music as the app hears them: decoded
# gaplessly (mpg123, the decoder library the mixer uses), then sox reports
# length, peak and RMS loudness, and the step across the loop point (the
# last sample followed by the first) next to the largest step anywhere in
# the 50 ms on either side of it. A click is a loop step far above that.
# "end dB" is the RMS of the quietest tenth of a second in the last second
# before the loop point, "least dB" that of the quietest tenth anywhere: a
# song whose end is far quieter than the rest of it fades out before its
# loop point, a lull each time round.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in mpg123 sox; do
  command -v "$tool" >/dev/null 2>&1 || { echo "measure-music: $tool missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-26s %8s %8s %8s %8s %8s %10s %10s\n' song seconds "peak dB" "RMS dB" "end dB" \
  "least dB" "loop step" "max step"
for mp3 in resources/music/*.mp3; do
  name=$(basename "$mp3" .mp3)
  mpg123 -q -w "$work/$name.wav" "$mp3"
  stats=$(sox "$work/$name.wav" -n stats 2>&1)
  peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
  rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
  seconds=$(soxi -D "$work/$name.wav")
  # Tenths of a second counted back from the end, over both channels.
  read -r ending least < <(sox "$work/$name.wav" -t dat - reverse | awk -v rate=44100 '
    /^;/ { next }
    {
      for (c = 2; c <= NF; c++) { sum += $c * $c; n++ }
      if (n >= rate / 10 * (NF - 1)) {
        db = 10 * log(sum / n + 1e-20) / log(10)
        tenths++
        if (tenths <= 10 && (tenths == 1 || db < end)) end = db
        if (tenths == 1 || db < low) low = db
        sum = 0; n = 0
      }
    }
    END { printf "%.2f %.2f\n", end, low }')
  # The song's end, then its start: what a loop plays.
  sox "$work/$name.wav" "$work/end.wav" reverse trim 0 0.05 reverse
  sox "$work/$name.wav" "$work/start.wav" trim 0 0.05
  sox "$work/end.wav" "$work/start.wav" "$work/splice.wav"
  junction=$(soxi -s "$work/end.wav")
  read -r loop most < <(sox "$work/splice.wav" -t dat - | awk -v j="$junction" '
    /^;/ { next }
    {
      n++
      for (c = 2; c <= NF; c++) {
        if (n > 1) {
          d = $c - prev[c]; if (d < 0) d = -d
          if (n == j + 1) { if (d > loop) loop = d } else if (d > most) most = d
        }
        prev[c] = $c
      }
    }
    END { printf "%.5f %.5f\n", loop, most }')
  printf '%-26s %8.3f %8s %8s %8s %8s %10s %10s\n' "$name" "$seconds" "$peak" "$rms" "$ending" \
    "$least" "$loop" "$most"
done
