# Shell helpers of scripts/bench and scripts/bench-convert (sourced, not run).

# The line that heads a benchmark run: the machine's CPUs and their model, its load (the
# 1-minute average: another job on the machine shows here) and the time.
print_machine() {
  local model load
  model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')
  load=$(cut -d' ' -f1 /proc/loadavg)
  echo "Machine: $(nproc) CPUs, $model, load $load, $(date -u '+%Y-%m-%d %H:%M UTC')"
}

# Peak resident size in KiB of one command.
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
