#!/usr/bin/env bash
# What the readers of files a user opens cost on valid-form inputs of MB megabytes (default 10):
# a map's point file, a fuel-economy CSV, FuelEconomy.ini, a CSV for the importer and a map's
# track definition. Each runs in a process of its own (corvalo_hostilepeak), beside the time and
# peak of reading the same file's bytes alone.
# Then session files (File > Load Session; Get Session loads what it fetched the same way): the
# generated 24-hour race (60 cars, 700 laps) beside files of more than a session holds (every lap
# at place 65535, 9,000 cars, 900 cars with a car of 20,000 laps), the largest lap chart a
# session may make (900 cars with a car of 1,108 laps) and the races of 900 cars with 2 sections
# that make the largest lap charts by their laps (1,107 laps; 1,110 laps, past the chart's bound).
#
# usage: bench/readercost.sh [BUILD_DIR] [MB]
#   MB may be a fraction (0.95: just below the 1 MiB caps). BUILD_DIR (default build/release)
#   must hold bench/corvalo_hostilepeak, built without sanitizers.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
mb=${2:-10}
peak=$build/bench/corvalo_hostilepeak
[ -x "$peak" ] || { echo "readercost: $peak is missing (build the benchmarks first)" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$mb" <<'PY'
import os, sys
folder, mb = sys.argv[1], float(sys.argv[2])
size = int(mb * (1 << 20))
def write(name, line, head=''):
    with open(os.path.join(folder, name), 'w', newline='') as f:
        f.write(head)
        n, written = 0, len(head)
        while written < size:
            text = line(n)
            f.write(text)
            written += len(text)
            n += 1
write('points.csv', lambda n: f"{n},{n*0.5:.3f},{n%1000*1.5:.3f},{n%777*2.25:.3f},0,T\r\n")
write('fuel.csv', lambda n: f"GTD,{n},Driver {n},3.25,7.0,18.5\r\n", 'CLS,CAR,DRIVER,GREEN(MPG),YELLOW(MPG),CAPACITY\r\n')
write('FuelEconomy.ini', lambda n: f"[Car_{n}]\r\nGreen=3.{n%100}\r\nYellow=7\r\nCapacity=18.5\r\n",
      '[FuelEconomy]\r\nGreen=3.25\r\nYellow=7\r\n')
write('import.csv', lambda n: f"{n},12,Driver,1:23.456,lap,{n}\r\n")
write('Track.ini', lambda n: f"[CustomLabel_{n}]\r\nX={n}\r\nY={n}\r\nCaption=L{n}\r\n",
      '[Track]\r\nName=T\r\nVenue=V\r\nCustomDefined=1\r\nSections=1000\r\n[CustomLabels]\r\nCount=1000\r\n')
PY
# The files a race day reads were written long before (a fresh file is read again at every use
# until it has settled).
touch -d '1 hour ago' "$work"/*

for pair in points:points.csv fuelcsv:fuel.csv fuelini:FuelEconomy.ini import:import.csv trackdef:Track.ini; do
  kind=${pair%%:*}
  file=$work/${pair#*:}
  "$peak" read "$file"
  "$peak" "$kind" "$file"
done

for kind in race places cars:9000 chart:900:20000 chart:900:1108 race:900:1107 race:900:1110; do
  file=$work/session-${kind//:/-}.bin
  "$peak" writesession "$kind" "$file" >/dev/null
  printf '%s (%s bytes): ' "$kind" "$(stat -c %s "$file")"
  "$peak" sessionfile "$file"
done
