#!/usr/bin/env bash
# A test that outlives its bound leaves the stacks of its threads in its
# output (tests/scripts/stacks-on-timeout.sh): a program whose main thread
# and worker thread wait for good, with a forked child that does too, is
# ended after its bound, with each of the three waits named in the stacks
# printed first, and leaves no process behind.
# `stacks-on-timeout-test.sh HANGING_THREADS_PROGRAM`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/mirvak-stacks-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The bound leaves the program time to start on a loaded machine; it says
# "ready" once all three wait.
status=0
MIRVAK_TEST_STACKS_AFTER= bash "$root/tests/scripts/stacks-on-timeout.sh" 10 "$program" >"$work/out" 2>&1 ||
    status=$?
cat "$work/out"
if ! grep -q '^ready' "$work/out"; then
    fail "the program was not ready within its bound; nothing below says more"
fi
((status == 124)) || fail "the launcher exited with $status, not 124 for a test it ended"
grep -q 'the test still runs after 10 s' "$work/out" || fail "no word that the test ran past its bound"
for wait in waitForeverInTheMainThread waitForeverInTheWorkerThread waitForeverInTheChild; do
    grep -q "$wait" "$work/out" || fail "the stacks do not name $wait"
done
if pgrep -f -- "^$program" >/dev/null; then
    fail "a process of the ended test still runs: $(pgrep -a -f -- "^$program")"
fi

# A test that ends in time passes through with its own status, at once.
status=0
bash "$root/tests/scripts/stacks-on-timeout.sh" 600 bash -c 'echo done; exit 3' >"$work/quick" 2>&1 || status=$?
((status == 3)) || fail "a test that ended by itself gave $status, not its own 3"
[[ "$(cat "$work/quick")" == done ]] || fail "a test that ended by itself printed more than its own output: $(cat "$work/quick")"

((failures == 0))
