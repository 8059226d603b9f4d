#!/usr/bin/env bash
# Runs one test program and, should it still run after `after` seconds,
# prints the stack of every thread of it and of every process it started,
# then ends them: `stacks-on-timeout.sh [--sanitizer-reports] AFTER PROGRAM
# ARGUMENTS...`.
#
# CTest starts every test through it (tests/CMakeLists.txt), with AFTER a
# minute short of the suite's bound. A test that CTest ends at its timeout
# is killed with SIGKILL and leaves no word of where it stood; a hang on a
# loaded machine that does not come back alone could then not be told from
# a slow test. MIRVAK_TEST_STACKS_AFTER replaces AFTER (for a run with
# `ctest --timeout`). Listing a program's cases passes straight through.
#
# With --sanitizer-reports (the sanitizer build), every process the test
# starts writes its sanitizer reports into a folder of the test's own
# (ASAN_OPTIONS and UBSAN_OPTIONS log_path, with the executable's name):
# a report of a child, which the test may never read (the log of an
# application it ended, a worker whose exit code nobody checks), would
# otherwise be lost. Once the program has ended, the reports are printed,
# and a report of an error (a sanitizer's ERROR or SUMMARY line, or a
# runtime error) fails the test even when the program passed.
#
# MIRVAK_TEST_MEMORY_MB (scripts/test sets it to a test's share) holds a
# test back while less memory than that is available, for at most
# two minutes, which are then taken from AFTER: the suite's parallel tests
# are chosen from the memory available when it starts, and this keeps
# further tests from starting into memory that a build or another suite
# beside it has taken since.
set -uo pipefail
reports=""
if [[ "${1:-}" == --sanitizer-reports ]]; then
    reports=yes
    shift
fi
after="${MIRVAK_TEST_STACKS_AFTER:-$1}"
shift
for argument in "$@"; do
    if [[ "$argument" == --gtest_list_tests ]]; then
        exec "$@"
    fi
done

available_mb() {
    awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo
}
if [[ -n "${MIRVAK_TEST_MEMORY_MB:-}" ]]; then
    started=$SECONDS
    # Counted only when the test was held back: SECONDS can pass a whole
    # second while the first reading alone runs on a loaded machine.
    held=""
    while (($(available_mb) < MIRVAK_TEST_MEMORY_MB && SECONDS - started < 120)); do
        held=yes
        sleep 1
    done
    waited=$((SECONDS - started))
    if [[ -n "$held" ]]; then
        echo "stacks-on-timeout.sh: waited ${waited} s for ${MIRVAK_TEST_MEMORY_MB} MB of memory" \
            "($(available_mb) MB available now)" >&2
        after=$((after > waited ? after - waited : 1))
    fi
fi

if [[ -n "$reports" ]]; then
    report_folder="$(mktemp -d "${TMPDIR:-/tmp}/mirvak-sanitizer.XXXXXX")"
    # Reports end up in report.EXECUTABLE.PID; the leak checker's table of
    # suppressions used (printed even without a leak) is left out.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$report_folder/report:log_exe_name=1"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$report_folder/report:log_exe_name=1"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
fi

# Prints the reports written so far; fails when one tells of an error.
print_reports() {
    [[ -n "$reports" ]] || return 0
    local file found=0
    for file in "$report_folder"/report.*; do
        [[ -s "$file" ]] || continue
        local name="${file##*/report.}"
        echo "==== sanitizer report of ${name%.*} (process ${name##*.}):"
        cat "$file"
        if grep -qE '^==[0-9]+==ERROR: |runtime error: |^SUMMARY: [A-Za-z]+Sanitizer' "$file"; then
            found=1
        fi
    done
    if ((found)); then
        echo "stacks-on-timeout.sh: a process of the test reported an error to the sanitizers (above)"
        return 1
    fi
    return 0
}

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
# The reports' folder goes when this script ends, and only then: a trap
# set before the two jobs above started would be inherited by their
# subshells until they run their programs, and the timer, killed before
# it had started sleep, ran it and took the folder with the program's
# reports before they were read.
if [[ -n "$reports" ]]; then
    trap 'rm -rf "$report_folder"' EXIT
fi
ended=""
wait -n -p ended "$program" "$timer"
status=$?
if [[ "$ended" == "$program" ]]; then
    kill "$timer" 2>/dev/null
    wait "$timer" 2>/dev/null
    if ! print_reports >&2 && ((status == 0)); then
        status=1
    fi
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
print_reports >&2
exit 124
