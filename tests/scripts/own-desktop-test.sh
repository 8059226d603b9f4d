#!/usr/bin/env bash
# A test on a desktop of its own (tests/scripts/own-desktop.sh) that CTest
# ends at its timeout leaves nothing in /tmp or in TMPDIR: neither the
# temporary folder the test made, nor the socket of a session bus it
# started, nor its X server's socket and lock, nor the desktop's private
# folder. The test is a real one of a CTest run of its own, with
# `ctest --timeout`, which also shows that --timeout reaches it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# A checkout below /tmp keeps /tmp shared (own-desktop.sh says so), so
# there is no private /tmp whose cleanup this could check.
if [[ "$root" == /tmp || "$root" == /tmp/* ]]; then
    echo "own-desktop-test.sh: the checkout lies below /tmp, where /tmp stays shared; nothing to check"
    exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/mirvak-own-desktop-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# What the test leaves, as ordinary tests would: a temporary folder where
# TMPDIR says and a session bus with its socket in /tmp. It names them and
# the X server's files, then waits for the timeout.
cat >"$work/hanging-test" <<'TEST'
folder="$(mktemp -d "${TMPDIR:-/tmp}/mirvak-test-XXXXXX")"
bus="$(dbus-daemon --session --fork --address=unix:tmpdir=/tmp --print-address=1)"
bus="${bus%%,*}"
echo "left: $folder ${bus#unix:path=} /tmp/.X11-unix/X${DISPLAY#:} /tmp/.X${DISPLAY#:}-lock"
exec sleep 600
TEST
mkdir -p "$work/tests" "$work/tmpdir"
# The program is given by an absolute path outside /tmp (the launcher keeps
# /tmp shared for a program below it); the test's text is its argument.
# Its timeout is `ctest --timeout`, cut to 2 seconds once it has named its
# files, so that a loaded machine's slow start of the desktop's servers
# does not end it before that.
cat >"$work/tests/CTestTestfile.cmake" <<CMAKE
add_test(hangs "$root/tests/scripts/own-desktop.sh" /bin/bash -c [==[$(cat "$work/hanging-test")]==])
set_tests_properties(hangs PROPERTIES TIMEOUT_AFTER_MATCH "2;^left: ")
CMAKE
touch "$work/started"
if TMPDIR="$work/tmpdir" ctest --test-dir "$work/tests" --timeout 300 --output-on-failure >"$work/ctest.log" 2>&1; then
    fail "the hanging test passed: $(cat "$work/ctest.log")"
fi
grep -q '\*\*\*Timeout' "$work/ctest.log" || fail "the test did not end at its timeout: $(cat "$work/ctest.log")"
left="$(sed -n 's/^left: //p' "$work/ctest.log" | head -1)"
[[ -n "$left" ]] || fail "the test did not start within its timeout: $(cat "$work/ctest.log")"

# The desktop's folder goes once the last process of the test has ended,
# which may come a moment after ctest has returned.
for _ in $(seq 300); do
    [[ -z "$(ls -A "$work/tmpdir")" ]] && break
    sleep 0.1
done
[[ -z "$(ls -A "$work/tmpdir")" ]] || fail "left in TMPDIR: $(ls -A "$work/tmpdir")"
for path in $left; do
    # An X server's files of that number may be older, from another server.
    if [[ -e "$path" && "$path" -nt "$work/started" ]] || [[ "$path" == */mirvak-test-* && -e "$path" ]] ||
        [[ "$path" == /tmp/dbus-* && -e "$path" ]]; then
        fail "left: $path"
    fi
done

if ((failures > 0)); then
    exit 1
fi
echo "PASS"
