#!/usr/bin/env bash
# Reading and rewriting a ZYK file beside the programs a user would pick for the same bytes,
# timed in interleaved rounds (each round runs every command once, in the same order), with
# the median of the per-round ratios. Run by scripts/bench-peers, which builds the release
# preset; here, with the binaries folder and a scratch folder:
#
#   bench/peers.sh BIN SCRATCH [PARTICLES] [ROUNDS]
#
# The peers get the ZYK file's own deflate data: its body rewrapped as gzip (same deflate
# blocks, gzip's header and CRC-32 in place of zlib's) for the readers, and the inflated
# records for the compressors. A peer that is not installed is left out. The compressors'
# output is thrown away, as their time's line says; igzip -2 is also timed writing a file
# beside ours (replaced each round, as zykconvert replaces its output), which pays the file
# system's part as zykconvert does.
set -euo pipefail
source "$(dirname "$0")/measure.sh"

bin=$1 scratch=$2 particles=${3:-10000000} rounds=${4:-5}
cores=$(nproc)

# The ZYK file, its body as gzip, its records raw.
zyk=$scratch/big.zyk
"$bin/zykhost" --fountain "$particles" --frame 48 ZYKExporter "$zyk" nParticle1 >/dev/null
/usr/bin/python3 - "$zyk" "$scratch/body.gz" "$scratch/records.raw" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
count = struct.unpack_from("<i", data, 60)[0]
body = 68 + 44 * count
raw = zlib.decompress(data[body:])
deflate = data[body + 2:-4]
with open(sys.argv[2], "wb") as out:
    out.write(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03" + deflate)
    out.write(struct.pack("<II", zlib.crc32(raw), len(raw) & 0xFFFFFFFF))
open(sys.argv[3], "wb").write(raw)
EOF

have() { command -v "$1" >/dev/null; }

print_machine
echo "$particles particles, $(stat -c %s "$zyk") bytes of ZYK, $(stat -c %s "$scratch/records.raw") bytes of records; medians of $rounds rounds"
echo

readers=()
have igzip && readers+=("igzip -dc $scratch/body.gz")
have libdeflate-gunzip && readers+=("libdeflate-gunzip -c $scratch/body.gz")
readers+=("gzip -dc $scratch/body.gz")
race "zykinfo --check (default road)" "$bin/zykinfo --check $zyk" "${readers[@]}"

rewrite=("gzip -6 -c $scratch/records.raw")
have pigz && rewrite=("pigz -6 -p $cores -c $scratch/records.raw")
race "zykconvert ZYK -> ZYK, $cores threads" \
  "$bin/zykconvert --quiet --threads $cores $zyk $scratch/out.zyk" "${rewrite[@]}"

if have igzip; then
  race "zykconvert --fast ZYK -> ZYK, 1 thread" \
    "$bin/zykconvert --quiet --fast --threads 1 $zyk $scratch/fast.zyk" \
    "igzip -2 -c $scratch/records.raw" "igzip -2 -c $scratch/records.raw > $scratch/peer.gz"
fi
