#!/usr/bin/env bash
# Runs CMD with a throwaway PostgreSQL server: a new cluster in a temporary folder, listening on
# 127.0.0.1 only (no Unix socket elsewhere), its address in $KB_TEST_POSTGRES_URL. The server is
# stopped and its folder removed when CMD ends, however it ends. Exits with CMD's code.
#
#   bash scripts/with-postgres.sh ctest --preset default
set -euo pipefail
if [ $# -eq 0 ]; then echo "usage: scripts/with-postgres.sh CMD [ARGS...]" >&2; exit 2; fi

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "with-postgres: no PostgreSQL server found (run scripts/setup.sh)" >&2
  exit 1
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/kb-postgres.XXXXXX")
# The server refuses to run as root: it then runs as the postgres user made by Debian's package.
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$dir"
  as=(runuser -u postgres --)
fi
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

stop() {
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT

"${as[@]}" "$bin/initdb" -D "$dir/data" -U kb -A trust -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
"${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir" start >/dev/null ||
  { cat "$dir/server.log" >&2; exit 1; }

export KB_TEST_POSTGRES_URL="postgresql://kb@127.0.0.1:$port/postgres"
set +e
"$@"
code=$?
exit $code
