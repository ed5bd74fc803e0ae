#!/bin/sh
# Started by WebKitWebDriver in place of a browser: runs the program and keeps what it printed
# and its exit status in the journey's run directory.
run_dir="${LOCKWREN_E2E_RUN_DIR:?}"
date +%s%3N >"$run_dir/started"
"${LOCKWREN_E2E_BINARY:?}" "$@" >>"$run_dir/stdout" 2>>"$run_dir/stderr" &
child=$!
echo "$child" >"$run_dir/pid"
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
wait "$child"
status=$?
echo "$status" >"$run_dir/status"
exit "$status"
