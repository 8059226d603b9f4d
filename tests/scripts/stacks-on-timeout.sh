#!/usr/bin/env bash
# Runs one test program and, should it still run after `after` seconds,
# prints the stack of every thread of it and of every process it started,
# then ends them: `stacks-on-timeout.sh AFTER PROGRAM ARGUMENTS...`.
#
# CTest starts every test through it (tests/CMakeLists.txt), with AFTER a
# minute short of the suite's bound. A test that CTest ends at its timeout
# is killed with SIGKILL and leaves no word of where it stood; a hang on a
# loaded machine that does not come back alone could then not be told from
# a slow test. MIRVAK_TEST_STACKS_AFTER replaces AFTER (for a run with
# `ctest --timeout`). Listing a program's cases passes straight through.
set -uo pipefail
after="${MIRVAK_TEST_STACKS_AFTER:-$1}"
shift
for argument in "$@"; do
    if [[ "$argument" == --gtest_list_tests ]]; then
        exec "$@"
    fi
done

# The processes below `pid`, children before their own children.
descendants() {
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        echo "$child"
        descendants "$child"
    done
}

print_stacks() {
    local pid="$1"
    echo "==== process $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    if ! command -v gdb >/dev/null; then
        echo "(gdb is not installed; no stacks)"
        return
    fi
    # gdb stops the process while it reads it and lets it go on after; a
    # process stuck in the kernel is still read. The bound keeps a gdb that
    # cannot attach from using up the rest of the test's time.
    timeout 120 gdb -nx -batch -p "$pid" -ex 'set pagination off' -ex 'set print thread-events off' \
        -ex 'info threads' -ex 'thread apply all backtrace' </dev/null 2>&1 |
        grep -v -e '^\[New LWP' -e '^warning: ' -e '^Downloading ' -e '^\[Thread debugging' -e '^Using host libthread_db' \
            -e 'No such file or directory\.$'
}

# Standard input stays the test's (a command in the background would
# otherwise read /dev/null).
"$@" <&0 &
program=$!
sleep "$after" </dev/null >/dev/null 2>&1 &
timer=$!
ended=""
wait -n -p ended "$program" "$timer"
status=$?
if [[ "$ended" == "$program" ]]; then
    kill "$timer" 2>/dev/null
    wait "$timer" 2>/dev/null
    exit "$status"
fi

echo "stacks-on-timeout.sh: the test still runs after ${after} s; the stacks of its processes follow" >&2
processes=("$program" $(descendants "$program"))
for pid in "${processes[@]}"; do
    print_stacks "$pid" >&2
done
kill -KILL "${processes[@]}" 2>/dev/null
wait "$program" 2>/dev/null
echo "stacks-on-timeout.sh: ended the test after ${after} s" >&2
exit 124
