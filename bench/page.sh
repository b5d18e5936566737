#!/usr/bin/env bash
# The time zykinfo takes to write its page (--html) beside --check of the same files, timed in
# interleaved rounds (each round runs both once), with the median of the per-round ratios. Run
# by scripts/bench-page, which builds the release preset; here, with the binaries folder and a
# scratch folder:
#
#   bench/page.sh BIN SCRATCH [ROUNDS]
#
# Files: 48 frames of 20,000 fountain particles (the default page of a sequence) and 48 of
# 10^5 (a sampled page), beside --check and --check --jobs 1, and one file of 10^6 particles
# (its records kept for the second read) and one of 10^7 (a sampled page, read twice) beside
# --check.
set -euo pipefail
source "$(dirname "$0")/measure.sh"

bin=$1 scratch=$2 rounds=${3:-7}

mkdir -p "$scratch/frames"
frames=$scratch/frames/fountain.####.zyk
"$bin/zykhost" --fountain 20000 --frames 1:48 ZYKExporter "$frames" nParticle1 >/dev/null
mkdir -p "$scratch/big"
big=$scratch/big/fountain.####.zyk
"$bin/zykhost" --fountain 100000 --frames 1:48 ZYKExporter "$big" nParticle1 >/dev/null
one=$scratch/million.zyk
"$bin/zykhost" --fountain 1000000 ZYKExporter "$one" nParticle1 >/dev/null
ten=$scratch/ten-million.zyk
"$bin/zykhost" --fountain 10000000 ZYKExporter "$ten" nParticle1 >/dev/null

print_machine
echo "medians of $rounds rounds"
echo

# --check reads the frames of a sequence side by side (every core); --jobs 1 one after another.
race "zykinfo --html, 48 frames of 20,000" "$bin/zykinfo --html $scratch/frames.html '$frames'" \
  "$bin/zykinfo --check '$frames'" "$bin/zykinfo --check --jobs 1 '$frames'"
echo "  page: $(stat -c %s "$scratch/frames.html") bytes"
# 163 MB of records: more than the first read keeps, so the frames are read twice.
race "zykinfo --html, 48 frames of 10^5 (sampled)" "$bin/zykinfo --html $scratch/big.html '$big'" \
  "$bin/zykinfo --check '$big'" "$bin/zykinfo --check --jobs 1 '$big'"
echo "  page: $(stat -c %s "$scratch/big.html") bytes"
race "zykinfo --html, one file of 10^6" "$bin/zykinfo --html $scratch/million.html $one" \
  "$bin/zykinfo --check $one"
echo "  page: $(stat -c %s "$scratch/million.html") bytes"
race "zykinfo --html, one file of 10^7 (sampled)" "$bin/zykinfo --html $scratch/ten.html $ten" \
  "$bin/zykinfo --check $ten"
echo "  page: $(stat -c %s "$scratch/ten.html") bytes"
