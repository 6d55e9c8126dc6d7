# What the bench/compare_*.sh scripts share; sourced, not run.

# Tenths of a millisecond the command takes, read off bash's own clock (no
# process is started to read the time).
elapsed_ms() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  end=$EPOCHREALTIME
  echo $(( (${end/[.,]/} - ${start/[.,]/}) / 100 ))
}

# "median min" of the figures given.
summary() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1] }'; }
