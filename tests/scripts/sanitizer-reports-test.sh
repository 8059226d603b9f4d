#!/usr/bin/env bash
# The launcher's sanitizer reports (tests/scripts/stacks-on-timeout.sh
# --sanitizer-reports): a report of any process the test starts, however
# deep, is printed and fails the test, even when the test itself passed;
# a warning is printed and fails nothing; a test with no report keeps its
# own status and output. `sanitizer-reports-test.sh [LOST_BLOCK_PROGRAM]`:
# in the sanitizer build, the program (tests/helpers/lost-block.cpp) leaks
# for real, below a shell that ends with 0.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
launcher="$root/tests/scripts/stacks-on-timeout.sh"
# The cases compare the launcher's output, which holding a case back for
# memory (scripts/test's share per test) would add its line to.
unset MIRVAK_TEST_MEMORY_MB
work="$(mktemp -d "${TMPDIR:-/tmp}/mirvak-reports-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Writes TEXT where a sanitized process named fake-child would: the folder
# and name the environment's log_path gives, ended by its name and pid.
# shellcheck disable=SC2016
write_report='
options="$1"; text="$2"
path="${options##*log_path=}"; path="${path%%:*}"
printf "%s\n" "$text" >"$path.fake-child.$BASHPID"'
error_report='==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010
SUMMARY: AddressSanitizer: heap-use-after-free main.cpp:12 in main'
runtime_error='main.cpp:7:5: runtime error: signed integer overflow: 2147483647 + 1
SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior main.cpp:7:5 in'
warning='==4242==WARNING: ASan is ignoring requested __asan_handle_no_return'

# Columns: name, the test program (a shell command; a report comes from
# a child it starts in the background and waits for), the status the
# launcher must end with, a line its output must hold.
cases=(
    "errorInAGrandchild|(bash -c \"\$write_report\" child \"\$ASAN_OPTIONS\" \"\$error_report\") & wait; exit 0|1|heap-use-after-free on address"
    "runtimeErrorThroughUbsan|(bash -c \"\$write_report\" child \"\$UBSAN_OPTIONS\" \"\$runtime_error\") & wait; exit 0|1|runtime error: signed integer overflow"
    "reportOfAFailingTest|(bash -c \"\$write_report\" child \"\$ASAN_OPTIONS\" \"\$error_report\") & wait; exit 3|3|==== sanitizer report of fake-child"
    "warningOnly|(bash -c \"\$write_report\" child \"\$ASAN_OPTIONS\" \"\$warning\") & wait; exit 0|0|ASan is ignoring requested"
    "noReport|echo passed; exit 0|0|passed"
)
export write_report error_report runtime_error warning
# The launcher's own temporary folders go into one of the test's.
mkdir "$work/tmp"
for row in "${cases[@]}"; do
    IFS='|' read -r name program expected line <<<"$row"
    status=0
    TMPDIR="$work/tmp" bash "$launcher" --sanitizer-reports 600 bash -c "$program" >"$work/$name" 2>&1 ||
        status=$?
    ((status == expected)) || fail "$name: the launcher ended with $status, not $expected: $(cat "$work/$name")"
    grep -qF -- "$line" "$work/$name" || fail "$name: no \"$line\" in its output: $(cat "$work/$name")"
done
[[ "$(cat "$work/noReport")" == passed ]] || fail "noReport: more than the test's own output: $(cat "$work/noReport")"
# The reports' folder goes with the test.
[[ -z "$(ls -A "$work/tmp")" ]] || fail "the launcher left report folders behind: $(ls -A "$work/tmp")"

# Without the option the launcher names no folder for reports.
status=0
bash "$launcher" 600 bash -c 'echo "${ASAN_OPTIONS:-none}"' >"$work/plain" 2>&1 || status=$?
[[ "$(cat "$work/plain")" == none ]] || fail "without --sanitizer-reports: ASAN_OPTIONS was $(cat "$work/plain")"

# A real leak in a sanitized program below a shell that ends well.
if (($# > 0)); then
    status=0
    bash "$launcher" --sanitizer-reports 600 bash -c '"$1"; exit 0' shell "$1" >"$work/leak" 2>&1 || status=$?
    ((status == 1)) || fail "a real leak: the launcher ended with $status, not 1: $(cat "$work/leak")"
    grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$work/leak" ||
        fail "a real leak: no leak report in the output: $(cat "$work/leak")"
    grep -q "==== sanitizer report of lost-block" "$work/leak" ||
        fail "a real leak: the report does not name its program: $(cat "$work/leak")"
fi

((failures == 0))
