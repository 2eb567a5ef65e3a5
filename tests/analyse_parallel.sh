#!/bin/bash
# Three shards of one analysis spread by GNU parallel, as over the machines
# of a cluster: each shard runs through ssh to an sshd on this machine's
# loopback where one can be started here, else as a local job; the shards'
# outputs joined give the bytes of one whole run.
#
#   tests/analyse_parallel.sh ANALYSER GAMES.pgn...
#
# Skipped (77) without GNU parallel.
set -uo pipefail
analyser=$1
games=("${@:2}")
command -v parallel > /dev/null || { echo "GNU parallel not installed: skipped"; exit 77; }

work=$(mktemp -d)
sshd_pid=
cleanup() {
    [ -n "$sshd_pid" ] && kill "$sshd_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
budget=(--nodes 2000 --workers 2 --quiet)

# The whole run, for comparing.
"$analyser" "${budget[@]}" --out "$work/whole.pgn" --json "$work/whole.jsonl" "${games[@]}" || exit 1

# An sshd of our own on a free loopback port, that lets in our key only.
start_sshd() {
    local sshd=/usr/sbin/sshd
    [ -x $sshd ] && command -v ssh > /dev/null && command -v ssh-keygen > /dev/null || return 1
    # privilege separation wants its empty folder when run as root
    [ "$(id -u)" = 0 ] && mkdir -p /run/sshd
    ssh-keygen -q -t ed25519 -N '' -f "$work/host_key" || return 1
    ssh-keygen -q -t ed25519 -N '' -f "$work/user_key" || return 1
    cp "$work/user_key.pub" "$work/authorized_keys"
    chmod 600 "$work/authorized_keys"
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat > "$work/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $work/sshd.pid
EOF
    $sshd -D -e -f "$work/sshd_config" 2> "$work/sshd.log" &
    sshd_pid=$!
    ssh_command="ssh -p $port -i $work/user_key -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -o BatchMode=yes"
    for _ in $(seq 100); do
        $ssh_command 127.0.0.1 true 2> /dev/null && return 0
        kill -0 $sshd_pid 2> /dev/null || break
        sleep 0.1
    done
    echo "no sshd on the loopback:"; cat "$work/sshd.log"
    kill $sshd_pid 2> /dev/null; sshd_pid=
    return 1
}

shard_command="$analyser ${budget[*]} --shard {}/3 --out $work/shard-{}.pgn --json $work/shard-{}.jsonl ${games[*]}"
if start_sshd; then
    echo "the shards run over ssh to 127.0.0.1:$port"
    parallel --will-cite --ssh "$ssh_command" --sshlogin 3/127.0.0.1 "$shard_command" ::: 1 2 3 || exit 1
else
    echo "no sshd could be started here: the shards run as local jobs"
    parallel --will-cite -j 3 "$shard_command" ::: 1 2 3 || exit 1
fi

"$analyser" --merge --out "$work/merged.pgn" --json "$work/merged.jsonl" \
    "$work"/shard-{1,2,3}.pgn "$work"/shard-{1,2,3}.jsonl || exit 1
status=0
cmp "$work/whole.pgn" "$work/merged.pgn" || { echo "the joined games differ from the whole run's"; status=1; }
cmp "$work/whole.jsonl" "$work/merged.jsonl" || { echo "the joined JSON lines differ from the whole run's"; status=1; }
[ $status = 0 ] && echo "ok: $(grep -c '^\[Event' "$work/merged.pgn") games, three shards joined as one run"
exit $status
