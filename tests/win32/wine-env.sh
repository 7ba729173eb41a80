# Sourced by the Wine test scripts: the environment of a throw-away 32-bit
# Wine prefix kept in a build folder, and the function that makes it.
#
#   wine_env DIR     sets WINEPREFIX=DIR/prefix and a private HOME/XDG folders
#                    under DIR, so Wine writes nothing outside DIR;
#   wine_prefix      makes the prefix once (wineboot), replacing its links into
#                    HOME by real folders, under a lock so parallel tests wait.
wine_env() {
    local dir=$1
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    export SQZ_WINE_DIR="$dir"
    export WINEPREFIX="$dir/prefix"
    export WINEARCH=win32
    export WINEDEBUG=-all
    # No Mono or Gecko prompt, and no menu entries written into the host.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export HOME="$dir/home" XDG_CACHE_HOME="$dir/home/.cache" XDG_CONFIG_HOME="$dir/home/.config"
    export XDG_DATA_HOME="$dir/home/.local/share"
    mkdir -p "$HOME"
}

wine_prefix() {
    (
        flock 9
        [ -f "$WINEPREFIX/.sqz-ready" ] && exit 0
        rm -rf "$WINEPREFIX"
        wineboot -i </dev/null >/dev/null 2>&1 9>&- || exit 1
        wineserver -w 9>&-
        # A new prefix links Desktop, Documents, ... to HOME: make them real
        # folders so shortcuts stay inside the prefix.
        local link
        for link in "$WINEPREFIX"/drive_c/users/*/*; do
            if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
        done
        touch "$WINEPREFIX/.sqz-ready"
    ) 9>"$SQZ_WINE_DIR/.prefix.lock"
}

# Starts the prefix's wineserver and Wine's own services if they are not up,
# detached from our output: a service started by a test program would inherit
# its output pipe and keep CTest waiting for as long as the service runs. The
# server stays up SECONDS after its last program (default 20) so that a run of
# many small test programs does not start it anew each time. Wine never gets
# the lock's descriptor, or a lingering server would hold the lock.
wine_warm() {
    local persist=${1:-20}
    (
        flock 9
        wineserver -p"$persist" </dev/null >/dev/null 2>&1 9>&- || true
        wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    ) 9>"$SQZ_WINE_DIR/.server.lock"
}
