#!/usr/bin/env bash
# The cluster recipe of docs/batch.md, run on a Slurm of this test's own:
# munged, slurmctld and slurmd on this machine with their key, sockets,
# configuration, state and logs in a temporary folder (nothing in /etc or
# /var), the job array of "### Slurm job array" submitted with sbatch as it
# stands (its /data and /out pointing to folders of the test), the manifests
# merged with "### Merging the manifests", and the files compared with one
# local run of the same burst. Exit 0 when all holds, 77 when Slurm or munge
# is not installed, 1 with the reason otherwise.
#   tests/cli/slurm_batch.sh REPEX SOURCE_DIR
set -euo pipefail
repex=$(realpath "$1")
source_dir=$(realpath "$2")
for tool in munged slurmctld slurmd sbatch squeue jq python3; do
  command -v "$tool" >/dev/null || { echo "slurm_batch: $tool is not installed" >&2; exit 77; }
done

t=$(mktemp -d "${TMPDIR:-/tmp}/repex-slurm.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null || true
  done
  rm -rf "$t"
}
trap cleanup EXIT
fail() { echo "slurm_batch: $*" >&2; for f in "$t"/*.log; do echo "== $f" >&2; tail -20 "$f" >&2; done; exit 1; }

# munge: a key of its own, its socket in the folder.
mkdir -p "$t/munge" "$t/state" "$t/spool" "$t/data" "$t/out" "$t/local"
chmod 711 "$t/munge"
dd if=/dev/urandom of="$t/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$t/munge/munge.key"
munged --foreground --force --key-file="$t/munge/munge.key" --socket="$t/munge/munge.sock" \
  --pid-file="$t/munge/munged.pid" --seed-file="$t/munge/munge.seed" \
  --log-file="$t/munged.log" > "$t/munged.out.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$t/munge/munge.sock" ] && break; sleep 0.05; done
[ -S "$t/munge/munge.sock" ] || fail "munged did not start"

ports=$(python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(" ".join(str(x.getsockname()[1]) for x in s))')
read -r ctld_port slurmd_port <<<"$ports"
node=$(hostname -s)
cpus=$(nproc)
cat > "$t/slurm.conf" <<CONF
ClusterName=repextest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$t/munge/munge.sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$t/state
SlurmdSpoolDir=$t/spool
SlurmctldPidFile=$t/slurmctld.pid
SlurmdPidFile=$t/slurmd.pid
SlurmctldLogFile=$t/slurmctld.log
SlurmdLogFile=$t/slurmd.log
ProctrackType=proctrack/pgid
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SlurmdTimeout=30
InactiveLimit=0
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
: > "$t/cgroup.conf"
export SLURM_CONF=$t/slurm.conf
slurmctld -D -i -f "$SLURM_CONF" > "$t/slurmctld.out.log" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$node" > "$t/slurmd.out.log" 2>&1 &
pids+=($!)
up=
for _ in $(seq 200); do
  if sinfo -h -o '%t' 2>/dev/null | grep -qx 'idle'; then up=yes; break; fi
  sleep 0.1
done
[ -n "$up" ] || fail "the node did not come up ($(sinfo -h 2>&1 || true))"

# The sample where the recipe looks for it, and the recipe's script as
# docs/batch.md shows it, its folders moved into the test's.
cp -r "$source_dir/samples/bills/." "$t/data/"
section() { # the first ```sh block after the heading $1
  awk -v h="$1" '$0 == h {on = 1; next} on && /^```sh/ {inside = 1; next}
                 inside && /^```/ {exit} inside {print}' "$source_dir/docs/batch.md"
}
section "### Slurm job array" | sed -e "s|/data/|$t/data/|g" -e "s|/out/|$t/out/|g" > "$t/job.sh"
section "### Merging the manifests" | sed -e "s|/out/|$t/out/|g" > "$t/merge.sh"
grep -q '^#SBATCH --array=' "$t/job.sh" || fail "docs/batch.md has no job array script"
shards=$(sed -n 's|.*--shard \$((SLURM_ARRAY_TASK_ID + 1))/\([0-9]*\).*|\1|p' "$t/job.sh")
[ -n "$shards" ] || fail "the job script names no --shard i/n"

# Submitted as a user submits it, with repex on the PATH and a fixed job
# time; two cores a task, so the whole array runs at once on this machine.
export PATH="$(dirname "$repex"):$PATH" SOURCE_DATE_EPOCH=1767225600
(cd "$t" && sbatch --wait --cpus-per-task=2 --output="$t/task-%a.log" "$t/job.sh") \
  > "$t/sbatch.log" 2>&1 || fail "sbatch --wait failed: $(cat "$t/sbatch.log")"
bash "$t/merge.sh" || fail "the merge failed"

# One local run of the same burst.
(cd "$t" && "$repex" export -q --ini "$t/data/rpttemp.ini" --format pdf --split-by PROVIDER_ID \
   -o "$t/local/statements/{PROVIDER_ID}.pdf" --manifest "$t/local/manifest.jsonl") \
  || fail "the local run failed"

python3 - "$t" "$shards" <<'PY' || exit 1
import json, os, sys
t, shards = sys.argv[1], int(sys.argv[2])
def lines(path):
    return [json.loads(l) for l in open(path) if l.strip()]
merged = lines(os.path.join(t, "out/manifest.merged.jsonl"))
local = lines(os.path.join(t, "local/manifest.jsonl"))
faults = []
paths = [m["path"] for m in merged]
if len(paths) != len(set(paths)):
    faults.append("a file is listed twice in the merged manifest")
names = sorted(os.path.basename(p) for p in paths)
want = sorted(os.path.basename(m["path"]) for m in local)
if names != want:
    faults.append("the merged manifest lists %d files, the local run %d" % (len(names), len(want)))
on_disk = sorted(os.listdir(os.path.join(t, "out/statements")))
if on_disk != want:
    faults.append("the array wrote %d files, the local run %d" % (len(on_disk), len(want)))
shard_files = [f for f in os.listdir(os.path.join(t, "out")) if f.startswith("manifest-")]
if len(shard_files) != shards:
    faults.append("%d shard manifests for %d shards" % (len(shard_files), shards))
by_name = {os.path.basename(m["path"]): m for m in merged}
for m in local:
    name = os.path.basename(m["path"])
    a = open(os.path.join(t, "out/statements", name), "rb").read() if name in on_disk else b""
    b = open(os.path.join(t, "local/statements", name), "rb").read()
    if a != b:
        faults.append("%s differs from the local run's" % name)
    elif name in by_name and by_name[name]["sha256"] != m["sha256"]:
        faults.append("%s: the manifest's sha256 differs" % name)
if faults:
    print("\n".join("slurm_batch: " + f for f in faults[:20]), file=sys.stderr)
    sys.exit(1)
print("slurm_batch: %d shards, %d files, each listed once and equal to the local run's"
      % (shards, len(want)))
PY
