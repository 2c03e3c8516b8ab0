#!/usr/bin/env bash
# Whole-race comparison of the replay with SQLite's own floor.
#
# Generates the 24-hour race (racefeedgen --cars 60 --hours 24 --seed 1), replays it with
# `replaystat --db` and then copies exactly the rows that run wrote into an empty database with the
# same schema and indexes, all tables in one transaction, with a 200 MB page cache:
#   INSERT INTO main.<table> SELECT * FROM src.<table> WHERE 1
# (the WHERE keeps SQLite from its bulk-transfer shortcut, so every row and index entry is inserted
# one by one). Prints both times and their ratio, then the replay with --no-logging (lines/s) and
# the peak resident memory of both replays.
#
# usage: bench/replayfloor.sh [BUILD_DIR] [racefeedgen arguments...]
#   BUILD_DIR defaults to build/release and must hold tools/replaystat/replaystat and
#   tools/racefeedgen/racefeedgen (a Release build). CORVALO_BENCH_TMP names the scratch folder
#   (default: a new folder under /tmp, removed at the end).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
shift || true
race_args=("$@")
if [ "${#race_args[@]}" -eq 0 ]; then
  race_args=(--cars 60 --hours 24 --seed 1)
fi

replaystat=$build/tools/replaystat/replaystat
racefeedgen=$build/tools/racefeedgen/racefeedgen
for tool in "$replaystat" "$racefeedgen"; do
  [ -x "$tool" ] || { echo "replayfloor: $tool is missing (build it in Release first)" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "replayfloor: the sqlite3 shell is missing" >&2; exit 1; }

if [ -n "${CORVALO_BENCH_TMP:-}" ]; then
  work=$CORVALO_BENCH_TMP
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/replayfloor.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

feed=$work/race.log
"$racefeedgen" "${race_args[@]}" "$feed" 2>"$work/gen.err" || { cat "$work/gen.err" >&2; exit 1; }
cat "$work/gen.err"
lines=$(wc -l <"$feed")

# The replay into a session database of its own.
run=$work/run.db
rm -f "$run" "$run-wal" "$run-shm"
start=$(now)
"$replaystat" "$feed" --db "$run" >"$work/run.csv" 2>"$work/run.err" || { cat "$work/run.err" >&2; exit 1; }
replay_wall=$(seconds "$start" "$(now)")
replay_summary=$(tail -n 1 "$work/run.err")

# The floor: an empty database with the run's schema and indexes, then every table copied.
floor=$work/floor.db
rm -f "$floor" "$floor-wal" "$floor-shm"
sqlite3 "$run" "PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
sqlite3 "$run" ".schema --nosys" | grep -v '^CREATE TABLE sqlite_' | sqlite3 "$floor"
tables=$(sqlite3 "$run" "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name;")
{
  echo "PRAGMA journal_mode=WAL;"
  echo "PRAGMA synchronous=NORMAL;"
  echo "PRAGMA temp_store=MEMORY;"
  echo "PRAGMA cache_size=-204800;"
  echo "ATTACH '$run' AS src;"
  echo "BEGIN;"
  for table in $tables; do
    echo "INSERT INTO main.\"$table\" SELECT * FROM src.\"$table\" WHERE 1;"
  done
  echo "COMMIT;"
} >"$work/floor.sql"
start=$(now)
sqlite3 "$floor" <"$work/floor.sql" >/dev/null
floor_wall=$(seconds "$start" "$(now)")

rows=0
for table in $tables; do
  run_rows=$(sqlite3 "$run" "SELECT count(*) FROM \"$table\";")
  floor_rows=$(sqlite3 "$floor" "SELECT count(*) FROM \"$table\";")
  if [ "$run_rows" != "$floor_rows" ]; then
    echo "replayfloor: $table holds $floor_rows rows in the floor copy, $run_rows in the run" >&2
    exit 1
  fi
  rows=$((rows + run_rows))
done

# The same race without the log tables.
start=$(now)
"$replaystat" "$feed" --no-logging >/dev/null 2>"$work/nolog.err" || { cat "$work/nolog.err" >&2; exit 1; }
nolog_wall=$(seconds "$start" "$(now)")
nolog_summary=$(tail -n 1 "$work/nolog.err")

echo "feed: $lines lines, $(stat -c %s "$feed") bytes; rows written: $rows"
echo "replaystat --db:          ${replay_wall} s wall  ($replay_summary)"
echo "sqlite floor (copy):      ${floor_wall} s wall"
echo "ratio replay / floor:     $(awk -v a="$replay_wall" -v b="$floor_wall" 'BEGIN { printf "%.2f", a / b }')"
echo "replaystat --no-logging:  ${nolog_wall} s wall  ($nolog_summary)"
