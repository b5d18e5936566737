# Shell helpers of the benchmark scripts (sourced, not run).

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

# seconds COMMAND...: wall time of one run, its output thrown away.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# race NAME OWN PEER...: OWN against each PEER (commands as strings) over $rounds interleaved
# rounds; prints the median of OWN's time and, for each peer, the peer's median and the median
# of the per-round ratios. Peers are printed without the folder $scratch/.
race() {
  local name=$1 own=$2
  shift 2
  local -a peers=("$@")
  local own_times="" ratios=() peer_times=()
  local r i t own_t
  for ((r = 0; r < rounds; ++r)); do
    own_t=$(seconds bash -c "$own")
    own_times+="$own_t "
    for i in "${!peers[@]}"; do
      t=$(seconds bash -c "${peers[$i]}")
      peer_times[$i]+="$t "
      ratios[$i]+="$(echo "$own_t / $t" | bc -l) "
    done
  done
  median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
  printf '%s: %.3f s\n' "$name" "$(echo "$own_times" | median)"
  for i in "${!peers[@]}"; do
    printf '  vs %-44s %.3f s   ratio %.2f\n' "${peers[$i]//$scratch\//}" \
      "$(echo "${peer_times[$i]}" | median)" "$(echo "${ratios[$i]}" | median)"
  done
}
