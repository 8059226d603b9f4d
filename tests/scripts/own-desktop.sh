#!/usr/bin/env bash
# Runs one test program on a desktop of its own: `own-desktop.sh PROGRAM
# ARGUMENTS...`. CTest starts the tests of the folders labelled
# "own-desktop" through it (tests/CMakeLists.txt), since what they check
# is what the rest of the suite would change beside them: the processes of
# this user, the windows, focus and key grabs of the display, the names on
# the session bus, the streams and devices of the sound server.
#
# The program runs in a process namespace of its own, where this user's
# processes are the ones the test started, with its own X server (with the
# window manager), session bus and PulseAudio daemon, and HOME, the XDG
# folders and the runtime folder in a private folder; scripts/test-servers.sh
# starts them as scripts/test starts the suite's. When the program ends,
# or CTest ends it at its timeout, every process of the namespace ends with
# it and the private folder is removed once the last of them has gone.
#
# /tmp of the namespace, where TMPDIR points there too, is a folder inside
# the private folder, so that whatever the test and its servers leave in
# /tmp (its temporary libraries, the X server's socket and lock, the
# sockets of session buses it starts) goes with that folder. A test ended
# at its timeout cannot clean up after itself: CTest kills the process it
# started and every descendant it finds with SIGKILL. So the removal is
# left to a process that is no descendant (started in a session of its
# own by a shell that has already ended), waiting on a lock that only the
# namespace's processes hold, which the kernel lets go when the last of
# them ends however it ends.
#
# Listing a program's cases (--gtest_list_tests) needs none of this.
set -euo pipefail
for argument in "$@"; do
    if [[ "$argument" == --gtest_list_tests ]]; then
        exec "$@"
    fi
done
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

if [[ -z "${MIRVAK_OWN_DESKTOP:-}" ]]; then
    runtime="$(mktemp -d "${TMPDIR:-/tmp}/mirvak-desktop.XXXXXX")"
    chmod 700 "$runtime"
    # Every process started from here on holds this lock on the folder
    # (descriptor 9 is inherited); a remover outside this process tree,
    # which a timeout's kill of the tree does not reach, takes the lock once
    # the last of them has ended and removes the folder.
    exec 9<"$runtime"
    flock -x 9
    (setsid bash -c 'flock -x "$1" true && rm -rf "$1"' remover "$runtime" </dev/null >/dev/null 2>&1 9<&- &)
    export MIRVAK_OWN_DESKTOP="$runtime"
    # The first process of the namespace is this script again, below; when
    # it ends, or unshare is killed, the kernel ends every other one. A
    # user other than root maps itself into a user namespace to be allowed
    # the process namespace.
    namespace=(--pid --fork --mount-proc --kill-child)
    if ((EUID != 0)); then
        namespace=(--user --map-current-user "${namespace[@]}")
    fi
    exec unshare "${namespace[@]}" bash "${BASH_SOURCE[0]}" "$@"
fi

# The namespace's /tmp. The mount is the namespace's alone (unshare makes
# its mounts private) and ends with it. A checkout or a build below /tmp
# would be hidden by it, so there /tmp stays shared.
# The program may come after a launcher of its own, so every argument that
# names a file counts.
shared_tmp() {
    local path argument
    for argument in "$root" "$@"; do
        [[ "$argument" == "$root" || -e "$argument" ]] || continue
        path="$(realpath -m -- "$argument")"
        [[ "$path" == /tmp || "$path" == /tmp/* ]] && return 0
    done
    return 1
}
if shared_tmp "$@"; then
    echo "own-desktop.sh: the test lies below /tmp, so /tmp stays shared" >&2
    runtime="$MIRVAK_OWN_DESKTOP"
else
    mkdir -m 1777 "$MIRVAK_OWN_DESKTOP/tmp"
    mount --bind "$MIRVAK_OWN_DESKTOP/tmp" /tmp
    export TMPDIR=/tmp
    runtime="$(mktemp -d /tmp/mirvak-desktop.XXXXXX)"
fi
unset MIRVAK_OWN_DESKTOP WAYLAND_DISPLAY DISPLAY DBUS_SESSION_BUS_ADDRESS PULSE_SERVER AT_SPI_BUS_ADDRESS
source "$root/scripts/test-servers.sh"
trap test_stop_servers EXIT

test_private_home "$runtime"
test_start_display "$runtime"
test_start_window_manager "$runtime"
test_start_sound_server "$runtime"
# Last, so that the services it starts on demand find the display and the
# sound server.
test_start_session_bus "$runtime"

status=0
"$@" 9<&- || status=$?
exit "$status"
