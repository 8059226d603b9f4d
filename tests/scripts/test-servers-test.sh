#!/usr/bin/env bash
# The suite's own X server, where another server already holds a display
# number whose files in /tmp are gone (as when /tmp is private to a
# container while abstract sockets are shared): the suite's server takes
# another number, the check proves it is the one that answers, and the
# same check refuses the other server loudly.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/test-servers.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/mirvak-servers-test.XXXXXX")"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The other server: no lock file, and its socket file removed, so that only
# its abstract socket holds the number, as seen from this /tmp.
: >"$work/other.display"
Xvfb -displayfd 3 -nolock -nolisten tcp -screen 0 320x240x24 3>"$work/other.display" >"$work/other.log" 2>&1 &
other_pid=$!
pids+=("$other_pid")
until read -r other <"$work/other.display" 2>/dev/null && [[ -n "$other" ]]; do
    kill -0 "$other_pid" || { echo "the other X server did not start" >&2; exit 1; }
    sleep 0.05
done
rm -f "/tmp/.X11-unix/X$other"
[[ -e "/tmp/.X$other-lock" || -e "/tmp/.X11-unix/X$other" ]] && fail "display $other still has files in /tmp"

mkdir -p "$work/suite"
unset DISPLAY
if test_start_display "$work/suite" 2>"$work/start.err"; then
    pids+=("$test_display_pid")
    [[ "$test_display_number" != "$other" ]] || fail "the suite's server took the other server's number $other"
    [[ "$DISPLAY" == ":$test_display_number" ]] || fail "DISPLAY is '$DISPLAY', not :$test_display_number"
    # What answers on DISPLAY is the suite's server: its screen, not the
    # other's 320 × 240.
    grep -qE "dimensions: +1920x1080 pixels" <<<"$(xdpyinfo)" || fail "the server on $DISPLAY is not the suite's"
else
    pids+=("${test_display_pid:-}")
    fail "the suite's server did not start: $(cat "$work/start.err")"
fi

# The check the suite runs before it uses a display, against the other
# server's number: refused, naming the socket.
if test_require_display_server "$other" "${test_display_pid:-0}" 2>"$work/refusal.err"; then
    fail "display $other was taken for the suite's although another process serves it"
fi
grep -q "@/tmp/.X11-unix/X$other is held by process $other_pid" "$work/refusal.err" ||
    fail "the refusal does not name the other server: $(cat "$work/refusal.err")"

# A number nobody serves is refused too.
if test_require_display_server 65000 "${test_display_pid:-0}" 2>"$work/none.err"; then
    fail "display 65000 was accepted though nothing listens there"
fi
grep -q "no X server listens on @/tmp/.X11-unix/X65000" "$work/none.err" ||
    fail "the refusal of an unserved display says: $(cat "$work/none.err")"

if ((failures > 0)); then
    exit 1
fi
echo "PASS"
