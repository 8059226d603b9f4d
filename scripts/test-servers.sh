# Starts the servers the test suite talks to and proves that the suite then
# talks to them and to no other. Sourced by scripts/test, by the launcher
# that gives one test a desktop of its own (tests/scripts/own-desktop.sh)
# and by the test of these functions; each function prints what went wrong
# to standard error and returns non-zero, and the caller stops. Every
# server started here is listed in `test_server_pids`, which
# `test_stop_servers` ends.
#
# A display number is never picked by looking for lock files: where /tmp
# is private to a container or namespace, another server can hold the same
# number through its abstract socket, and a client would then reach that
# other server. The X server picks a free number itself (-displayfd), and
# every socket of that number must belong to the process started here.

test_server_pids=()

# Ends every server started here, newest first, and waits for each.
test_stop_servers() {
    local index
    for ((index = ${#test_server_pids[@]} - 1; index >= 0; index--)); do
        kill "${test_server_pids[index]}" 2>/dev/null || true
    done
    for ((index = ${#test_server_pids[@]} - 1; index >= 0; index--)); do
        wait "${test_server_pids[index]}" 2>/dev/null || true
    done
    test_server_pids=()
}

# Points HOME, the XDG folders and the runtime folder into `runtime` and
# makes them, so that nothing started afterwards touches the user's files.
test_private_home() {
    local runtime="$1"
    export HOME="$runtime/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_DATA_HOME="$HOME/.local/share"
    export XDG_CACHE_HOME="$HOME/.cache"
    export XDG_STATE_HOME="$HOME/.local/state"
    export XDG_RUNTIME_DIR="$runtime/run"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# The process IDs listening on the Unix socket `name` (a path, or an
# abstract name written with a leading "@"), one per line; a socket whose
# owner this user cannot see gives "?".
test_socket_listeners() {
    ss -xlpnH 2>/dev/null | awk -v name="$1" '$5 == name {
        if (match($0, /pid=[0-9]+/)) { print substr($0, RSTART + 4, RLENGTH - 4) } else { print "?" }
    }'
}

# Succeeds when `pid` holds every listening socket called `name` and at
# least one socket of that name exists; otherwise says who else holds it.
test_require_listener() {
    local what="$1" name="$2" pid="$3" listeners
    listeners="$(test_socket_listeners "$name")"
    if [[ -z "$listeners" ]]; then
        echo "test: no $what listens on $name" >&2
        return 1
    fi
    if grep -qvx "$pid" <<<"$listeners"; then
        echo "test: $name is held by process $(tr '\n' ' ' <<<"$listeners")and not by the $what started here" \
            "(process $pid); the suite would talk to another server" >&2
        return 1
    fi
}

# Succeeds when display `number` is served by process `pid` alone: its
# abstract socket (which clients try first) and its socket file, where
# present.
test_require_display_server() {
    local number="$1" pid="$2"
    test_require_listener "X server" "@/tmp/.X11-unix/X$number" "$pid" || return 1
    if [[ -e "/tmp/.X11-unix/X$number" ]]; then
        test_require_listener "X server" "/tmp/.X11-unix/X$number" "$pid" || return 1
    fi
}

# Runs `condition ...` every 50 ms until it succeeds. Fails, saying that
# `what` did not start and showing `log`, once process `pid` has ended or a
# minute has passed.
test_await() {
    local what="$1" pid="$2" log="$3" deadline=$((SECONDS + 60))
    shift 3
    until "$@"; do
        if ! kill -0 "$pid" 2>/dev/null || ((SECONDS > deadline)); then
            echo "test: $what did not start" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.05
    done
}

# Xvfb writes the number and a line feed into `report` once it accepts
# connections; sets `test_display_number` then.
test_display_reported() {
    { read -r test_display_number <"$1" && [[ -n "$test_display_number" ]]; } 2>/dev/null
}

# Starts Xvfb with the extensions capture needs in `runtime` (its log goes
# there) and waits until it reports the display number it took. Sets
# `test_display_number` and `test_display_pid`; exports DISPLAY only once
# the server is proven to be the one that answers there.
test_start_display() {
    local runtime="$1" report="$1/xvfb.display"
    : >"$report"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension Composite +extension DAMAGE \
        +extension XFIXES -nolisten tcp -noreset 3>"$report" >"$runtime/xvfb.log" 2>&1 &
    test_display_pid=$!
    test_server_pids+=("$test_display_pid")
    test_await Xvfb "$test_display_pid" "$runtime/xvfb.log" test_display_reported "$report" || return 1
    test_require_display_server "$test_display_number" "$test_display_pid" || return 1
    export DISPLAY=":$test_display_number"
    if ! xdpyinfo >/dev/null 2>&1; then
        echo "test: the X server on $DISPLAY does not answer" >&2
        cat "$runtime/xvfb.log" >&2
        return 1
    fi
}

# Starts openbox on the display and waits until it has announced itself,
# so that the first test's windows are managed like every later one's.
test_start_window_manager() {
    local runtime="$1"
    openbox --sm-disable >"$runtime/openbox.log" 2>&1 &
    test_server_pids+=("$!")
    test_await_window_manager "$!" "$runtime/openbox.log"
}

# Starts PulseAudio with its socket in the runtime folder: a null sink
# "speakers" as the default output, and a null sink "mic_feed" whose
# monitor is remapped into the source "test_mic", which the tests use as a
# microphone by playing into "mic_feed". Exports PULSE_SERVER once the
# server answers there.
test_start_sound_server() {
    local runtime="$1" socket="$XDG_RUNTIME_DIR/pulse/native"
    mkdir -p "$XDG_RUNTIME_DIR/pulse"
    cat >"$runtime/pulse.pa" <<PA
load-module module-native-protocol-unix socket=$socket auth-anonymous=1
load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers
load-module module-null-sink sink_name=mic_feed sink_properties=device.description=Microphone-Feed
load-module module-remap-source master=mic_feed.monitor source_name=test_mic source_properties=device.description=Test-Microphone
set-default-sink speakers
set-default-source test_mic
PA
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit=yes \
        --use-pid-file=no --system=no -F "$runtime/pulse.pa" \
        >"$runtime/pulse.log" 2>&1 &
    test_server_pids+=("$!")
    test_await_sound_server "$socket" "$!" "$runtime/pulse.log" || return 1
    export PULSE_SERVER="unix:$socket"
}

# Whether a session bus answers on the socket file `socket`.
test_session_bus_answers() {
    [[ -S "$1" ]] && dbus-send --bus="unix:path=$1" --dest=org.freedesktop.DBus --type=method_call \
        --print-reply / org.freedesktop.DBus.GetId >/dev/null 2>&1
}

# Starts a session bus with its socket in the runtime folder; the services
# it starts on demand (the accessibility bus among them) get the
# environment set so far. Exports DBUS_SESSION_BUS_ADDRESS once the bus
# answers there.
test_start_session_bus() {
    local runtime="$1" socket="$XDG_RUNTIME_DIR/bus"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" >"$runtime/bus.log" 2>&1 &
    test_server_pids+=("$!")
    test_await "the session bus" "$!" "$runtime/bus.log" test_session_bus_answers "$socket" || return 1
    test_require_listener "session bus" "$socket" "$!" || return 1
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket"
}

# Whether a sound server answers on the socket file `socket`.
test_sound_server_answers() {
    [[ -S "$1" ]] && pactl --server="unix:$1" info >/dev/null 2>&1
}

# Waits until process `pid` listens on the socket file `socket` and the
# sound server answers there. The socket lies in the suite's private
# folder, so only this process can hold it; the check still tells a daemon
# that failed to load its configuration from one that never started.
test_await_sound_server() {
    local socket="$1" pid="$2" log="$3"
    test_await pulseaudio "$pid" "$log" test_sound_server_answers "$socket" || return 1
    test_require_listener "sound server" "$socket" "$pid"
}

# Whether a window manager has announced itself on the display.
test_window_manager_announced() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# Waits until a window manager has announced itself on the display, so that
# the first test's windows are managed like every later one's.
test_await_window_manager() {
    test_await "the window manager" "$1" "$2" test_window_manager_announced
}
