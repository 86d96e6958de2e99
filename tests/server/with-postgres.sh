#!/usr/bin/env bash
# Runs a command with a PostgreSQL of its own: initdb and pg_ctl in a temporary folder, listening
# only on a Unix socket there, run as a user other than root, and stopped afterwards whatever
# the command's end (also when it fails or is interrupted). The command finds the server in
# QUORRIN_TEST_POSTGRES (a URI of its maintenance database); its exit status is the command's.
#
#   tests/server/with-postgres.sh COMMAND [ARGS...]
set -euo pipefail

bin=""
for dir in /usr/lib/postgresql/*/bin; do [[ -x $dir/initdb ]] && bin=$dir; done
if [[ -z $bin ]]; then
    echo "with-postgres.sh: PostgreSQL's initdb is not installed (apt-get install postgresql)" >&2
    exit 1
fi

as_user=()
if [[ $(id -u) -eq 0 ]]; then
    # PostgreSQL refuses to run as root.
    user=postgres
    id "$user" >/dev/null 2>&1 || user=nobody
    as_user=(runuser -u "$user" --)
fi

folder=$(mktemp -d /tmp/quorrin-pg-XXXXXX)
[[ ${#as_user[@]} -eq 0 ]] || chown "$user" "$folder"
stop() {
    "${as_user[@]}" "$bin/pg_ctl" -D "$folder/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$folder"
}
trap stop EXIT
trap 'exit 130' INT TERM

"${as_user[@]}" "$bin/initdb" -D "$folder/data" -U quorrin --auth=trust -E UTF8 --no-locale >"$folder/initdb.log" 2>&1 ||
    { cat "$folder/initdb.log" >&2; exit 1; }
"${as_user[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
    -o "-c listen_addresses='' -k $folder -c max_connections=200 -c fsync=off" start >/dev/null ||
    { cat "$folder/server.log" >&2; exit 1; }

export QUORRIN_TEST_POSTGRES="postgresql:///postgres?host=$folder&user=quorrin"
status=0
"$@" || status=$?
exit $status
