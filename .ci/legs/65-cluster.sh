# The archive recipes of docs/usage.md run for real: a one-node Slurm
# cluster (munged, slurmctld and slurmd from a configuration generated in
# the scratch directory) runs the job array exactly as the document writes
# it through sbatch --wait, and the union of its shards must equal one
# unsharded run byte for byte; a second array run with --update writes
# nothing (its reports say so) and, once a catalogue is added, only that
# catalogue's tables. Then sshd on a loopback port, with a generated host
# key and user key, serves the GNU parallel line against two loopback host
# names, compared the same way. Every daemon is stopped by its process id
# when the leg ends, failed or not, and every wait has a deadline.
. .ci/lib.sh || exit 1
leg_begin cluster "some of $(packages_of cluster) cannot be installed"

build=${FOLVA_CLUSTER_BUILD_DIR:-build-cluster}
leg_scratch
python=/usr/bin/python3
[ -x "$python" ] || python=python3

cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target folva >/dev/null
mkdir -p "$scratch/bin"
cp "$build/app/folva" "$scratch/bin/folva"
export PATH="$scratch/bin:$PATH"

# recipe_line START: the one line of docs/usage.md's archive section that
# begins with START (indented as a command), so that the leg runs what the
# document says.
recipe_line() {
  local lines
  lines=$(awk -v start="    $1" 'index($0, start) == 1' docs/usage.md)
  # Run in a command substitution, the message goes to standard error, or
  # it would be taken for the line.
  [ "$(grep -c . <<<"$lines")" -eq 1 ] || fail "docs/usage.md holds not one line beginning '$1'" >&2
  echo "${lines#    }"
}
array_line=$(recipe_line '#SBATCH --array=') || exit 1
shard_line=$(recipe_line 'folva -q --tree /data/scans -o /data/tables --shard $((SLURM_ARRAY') || exit 1
parallel_line=$(recipe_line 'seq 8 | parallel') || exit 1
# The document's paths, and its host names, are the only words replaced.
place() {
  sed -e "s|/data/scans|$scratch/scans|g" -e "s|/data/tables|$1|g" -e "s|host1|cluster-a|g" \
    -e "s|host2|cluster-b|g" <<<"$2"
}

# A small archive: 12 catalogues of the sample's entries.
for year in 2019 2020 2021; do
  for run in 01 02 03 04; do
    mkdir -p "$scratch/scans/$year/run$run"
    cp sample/* "$scratch/scans/$year/run$run/"
    # The sample's missing scan supplied, so that every task succeeds.
    cp sample/CALCITE "$scratch/scans/$year/run$run/LOST01"
  done
done
folva -q --tree "$scratch/scans" -o "$scratch/whole" >/dev/null || fail "the unsharded run failed"

# same_tree A B: the two trees hold the same files with the same bytes.
same_tree() {
  diff -r "$1" "$2" >/dev/null || fail "$3: the tables differ from one unsharded run's"
  echo "$LEG: $3: $(find "$2" -type f | wc -l) tables, byte for byte those of one run"
}

# deadline SECONDS WHAT COMMAND...: retries COMMAND every half second until
# it succeeds, failing the leg after SECONDS.
deadline() {
  local seconds=$1 what=$2 i
  shift 2
  for ((i = 0; i < seconds * 2; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  fail "$what within ${seconds} s"
}

# stop_pid FILE: stops the daemon whose id FILE holds, if any.
stop_pid() {
  [ -s "$1" ] || return 0
  local pid
  pid=$(cat "$1")
  kill "$pid" 2>/dev/null || return 0
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
  kill -9 "$pid" 2>/dev/null || true
}

# --- Slurm ---
slurm=$scratch/slurm
mkdir -p "$slurm/spool" "$slurm/state" "$slurm/log" "$slurm/munge" /run/munge
# munged runs as munge, in a directory of its own that it may reach.
chmod 0755 "$scratch" "$slurm"
chown munge:munge /run/munge "$slurm/munge"
chmod 0755 /run/munge
chmod 0700 "$slurm/munge"
munge_key=$slurm/munge/munge.key
dd if=/dev/urandom of="$munge_key" bs=1024 count=1 2>/dev/null
chown munge:munge "$munge_key"
chmod 0400 "$munge_key"
on_exit "stop_pid '$slurm/munge/munged.pid'"
runuser -u munge -- munged --key-file="$munge_key" --pid-file="$slurm/munge/munged.pid" \
  --socket=/run/munge/munge.socket.2 --log-file="$slurm/munge/munged.log" --seed-file="$slurm/munge/munge.seed" ||
  fail "munged did not start"
deadline 10 "munged did not answer" bash -c 'munge -n | unmunge'

node=$(hostname -s)
cat >"$slurm/slurm.conf" <<END
ClusterName=folva
SlurmctldHost=$node
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SchedulerType=sched/builtin
SchedulerParameters=sched_min_interval=100000
SlurmdTimeout=30
InactiveLimit=0
MessageTimeout=10
ReturnToService=2
MpiDefault=none
SlurmctldPort=${FOLVA_SLURMCTLD_PORT:-16817}
SlurmdPort=${FOLVA_SLURMD_PORT:-16818}
StateSaveLocation=$slurm/state
SlurmdSpoolDir=$slurm/spool
SlurmctldPidFile=$slurm/slurmctld.pid
SlurmdPidFile=$slurm/slurmd.pid
SlurmctldLogFile=$slurm/log/slurmctld.log
SlurmdLogFile=$slurm/log/slurmd.log
JobCompType=jobcomp/none
NodeName=$node CPUs=$(nproc) State=UNKNOWN
PartitionName=debug Nodes=$node Default=YES MaxTime=10 State=UP
END
export SLURM_CONF=$slurm/slurm.conf
on_exit "stop_pid '$slurm/slurmd.pid'"
on_exit "stop_pid '$slurm/slurmctld.pid'"
slurmctld -i -f "$SLURM_CONF" || fail "slurmctld did not start: $(tail -n 3 "$slurm/log/slurmctld.log" 2>/dev/null)"
slurmd -f "$SLURM_CONF" || fail "slurmd did not start: $(tail -n 3 "$slurm/log/slurmd.log" 2>/dev/null)"
deadline 30 "the node was not idle" bash -c "sinfo -h -n '$node' -o %T | grep -qx idle"
echo "$LEG: slurm: node $node idle ($(sinfo -h -n "$node" -o '%c CPUs'))"

# array_job OUT [EXTRA]: the document's array line and shard line as a batch
# script, run through sbatch --wait; EXTRA options go before --tree.
array_job() {
  local out=$1 extra=${2:-} script=$slurm/job-$RANDOM.sh line
  line=$(place "$out" "$shard_line")
  [ -z "$extra" ] || line=${line/folva -q --tree/folva -q $extra --tree}
  printf '#!/bin/bash\n%s\n#SBATCH --output=%s/task-%%a.out\n#SBATCH --time=5\n%s\n' \
    "$array_line" "$slurm/log" "$line" >"$script"
  (cd "$slurm" && timeout 300 sbatch --wait --parsable "$script") >"$slurm/job.id" ||
    fail "sbatch --wait failed: $(tail -n 5 "$slurm/log"/task-*.out 2>/dev/null)"
  echo "$LEG: slurm: job $(cat "$slurm/job.id"): $(find "$slurm/log" -name 'task-*.out' | wc -l) array tasks"
}
array_job "$scratch/array"
same_tree "$scratch/whole" "$scratch/array" "slurm job array"

# Again with --update, each task's report beside its tables: nothing is
# written; then one catalogue added, only its tables are.
rm -f "$slurm/log"/task-*.out
# shellcheck disable=SC2016 # expanded in each task
array_job "$scratch/array" '--update --report=$SLURM_ARRAY_TASK_ID.jsonl'
count_reports() {
  "$python" - "$1" "$2" <<'END'
import json, pathlib, sys
written = up = 0
for path in pathlib.Path(sys.argv[1]).glob("*.jsonl"):
    lines = path.read_bytes().decode("utf-8").splitlines()
    records = [json.loads(line) for line in lines]
    assert records and records[-1].get("summary") is True, path
    for record in records[:-1]:
        written += record["status"] == "written"
        up += record["status"] == "up to date"
        assert record["status"] != "failed" or "error" in record, record
print(written, up)
assert written == int(sys.argv[2]), (written, sys.argv[2])
END
}
counts=$(count_reports "$slurm" 0) || fail "the --update reports wrote tables of an unchanged archive"
echo "$LEG: slurm: --update over the unchanged archive: $counts (written, up to date)"
mkdir -p "$scratch/scans/2022/run01"
cp sample/* "$scratch/scans/2022/run01/"
cp sample/CALCITE "$scratch/scans/2022/run01/LOST01"
rm -f "$slurm"/*.jsonl
# shellcheck disable=SC2016 # expanded in each task
array_job "$scratch/array" '--update --report=$SLURM_ARRAY_TASK_ID.jsonl'
added=$(find "$scratch/array/2022/run01" -type f | wc -l)
counts=$(count_reports "$slurm" "$added") || fail "--update wrote more than the new catalogue's $added tables"
echo "$LEG: slurm: --update after one catalogue added: $counts (written, up to date)"
rm -rf "$scratch/scans/2022"

# --- GNU parallel over ssh ---
ssh_dir=$scratch/ssh
mkdir -p "$ssh_dir"
chmod 0700 "$ssh_dir"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/user_key"
cp "$ssh_dir/user_key.pub" "$ssh_dir/authorized_keys"
port=${FOLVA_SSHD_PORT:-12222}
mkdir -p /run/sshd
cat >"$ssh_dir/sshd_config" <<END
Port $port
ListenAddress 127.0.0.1
HostKey $ssh_dir/host_key
PidFile $ssh_dir/sshd.pid
AuthorizedKeysFile $ssh_dir/authorized_keys
PasswordAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
SetEnv PATH=$scratch/bin:/usr/bin:/bin
PermitUserEnvironment no
END
on_exit "stop_pid '$ssh_dir/sshd.pid'"
"$(command -v sshd || echo /usr/sbin/sshd)" -f "$ssh_dir/sshd_config" -E "$ssh_dir/sshd.log" ||
  fail "sshd did not start: $(tail -n 3 "$ssh_dir/sshd.log")"
cat >"$ssh_dir/config" <<END
Host cluster-a cluster-b
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $ssh_dir/user_key
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
  ConnectTimeout 10
  BatchMode yes
END
# parallel runs its ssh command through the shell: the loopback hosts'
# configuration passed to every connection.
export PARALLEL_SSH="ssh -F $ssh_dir/config"
deadline 10 "sshd did not answer" $PARALLEL_SSH cluster-a true
line=$(place "$scratch/parallel" "$parallel_line")
echo "+ $line"
timeout 300 bash -c "PATH=$scratch/bin:\$PATH; $line" </dev/null >"$ssh_dir/parallel.out" 2>&1 ||
  fail "the GNU parallel line failed: $(tail -n 5 "$ssh_dir/parallel.out")"
same_tree "$scratch/whole" "$scratch/parallel" "GNU parallel over ssh (cluster-a, cluster-b)"
