#!/usr/bin/env bash
# Byte-identity check of the replay: what `replaystat` prints and what it stores.
#
#   bench/replayidentity.sh record DIR [BUILD_DIR]   writes the outputs of this build into DIR
#   bench/replayidentity.sh check DIR [BUILD_DIR]    replays again and compares with DIR
#
# Inputs: the bundled sample (samples/), a generated 4-hour race (racefeedgen --hours 4 --seed 1),
# the feed recordings of tests/data (tests/data/fuzz/feed/*.feed) and the RMonitor recordings of
# tests/data/rmonitor converted by rmonitor2feed. For each one the running order (standard output),
# the messages on standard error (the speed and memory figures of the summary line masked), the exit
# status and the session database's `.dump` are kept. Date-times of "now" (the decoding clock, as
# days since 30 December 1899 and as text) are masked, so two runs of the same build agree.
# BUILD_DIR defaults to build/release (replaystat, racefeedgen and rmonitor2feed built).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
target=${2:-}
build=${3:-$here/build/release}
if [ "$mode" != record ] && [ "$mode" != check ] || [ -z "$target" ]; then
  echo "usage: $0 record|check DIR [BUILD_DIR]" >&2
  exit 2
fi
replaystat=$build/tools/replaystat/replaystat
racefeedgen=$build/tools/racefeedgen/racefeedgen
rmonitor2feed=$build/tools/rmonitor2feed/rmonitor2feed
for tool in "$replaystat" "$racefeedgen" "$rmonitor2feed"; do
  [ -x "$tool" ] || { echo "replayidentity: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/replayidentity.XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ "$mode" = record ]; then
  out=$target
  rm -rf "$out"
else
  out=$work/out
fi
mkdir -p "$out" "$work/feeds"

# The inputs, each as a feed log named after what it is.
cp "$here/samples/cota-sample.log" "$work/feeds/sample.log"
"$racefeedgen" --hours 4 --seed 1 "$work/feeds/race-4h.log" 2>/dev/null
for feed in "$here"/tests/data/fuzz/feed/*.feed; do
  cp "$feed" "$work/feeds/fuzz-$(basename "$feed" .feed).log"
done
for recording in "$here"/tests/data/rmonitor/Test*.txt "$here"/tests/data/rmonitor/quirks/*.txt; do
  name=rmonitor-$(basename "$recording" .txt)
  "$rmonitor2feed" "$recording" "$work/feeds/$name.log" >/dev/null 2>&1 || true
done

# Days since 30 December 1899 of the system clock (UTC and local), to mask "now".
day_value() { awk -v t="$(date +%s)" -v o="$(date +%z)" 'BEGIN {
  s = substr(o, 1, 1) == "-" ? -1 : 1; off = s * (substr(o, 2, 2) * 3600 + substr(o, 4, 2) * 60);
  printf "%.6f", 25569 + (t + off) / 86400 }'; }

# Standard input to standard output: numbers within the decoding's span of "now" become NOW; so do texts of today's date and time.
mask() {
  perl -pe 'BEGIN { ($lo, $hi, $d1, $d2) = @ARGV; @ARGV = () }
    s{(?<![\w.])(\d{5}\.\d+)(?![\w.])}{ ($1 >= $lo && $1 <= $hi) ? "NOW" : $1 }ge;
    s{\b(?:$d1|$d2)[ T]\d\d:\d\d:\d\d(?:\.\d+)?}{NOW}g;' "$@"
}

for feed in "$work"/feeds/*.log; do
  name=$(basename "$feed" .log)
  db=$work/$name.db
  day1=$(date +%Y-%m-%d)
  lo=$(awk -v v="$(day_value)" 'BEGIN { printf "%.6f", v - 2 / 24 }')
  status=0
  "$replaystat" "$feed" --db "$db" >"$out/$name.csv" 2>"$work/$name.err" || status=$?
  hi=$(awk -v v="$(day_value)" 'BEGIN { printf "%.6f", v + 2 / 24 }')
  day2=$(date +%Y-%m-%d)
  echo "$status" >"$out/$name.status"
  sed -E 's/, seconds [0-9.]+, lines\/s [0-9]+, peak RSS MB [0-9.]+$/, seconds S, lines\/s R, peak RSS MB M/' \
    "$work/$name.err" | sed "s|$work|TMP|g" | mask "$lo" "$hi" "$day1" "$day2" >"$out/$name.err"
  if [ -f "$db" ]; then
    sqlite3 "$db" .dump | mask "$lo" "$hi" "$day1" "$day2" >"$out/$name.dump"
  fi
done

if [ "$mode" = record ]; then
  echo "replayidentity: recorded $(ls "$work"/feeds | wc -l) replays into $out"
  exit 0
fi
if diff -r "$target" "$out" >"$work/diff.txt"; then
  echo "replayidentity: $(ls "$work"/feeds | wc -l) replays byte-identical to $target"
else
  head -n 60 "$work/diff.txt"
  echo "replayidentity: the replays differ from $target" >&2
  exit 1
fi
