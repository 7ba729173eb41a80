# Sourced by the scripts: installs the Debian packages a build needs.
# Usage: need_packages PKG...   (installs with apt-get when root, else says what to install)
need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" = 0 ]; then
        echo "Installing: ${missing[*]}"
        if [ -z "${SQZ_APT_UPDATED:-}" ]; then
            apt-get update -qq >/dev/null || return 1
            export SQZ_APT_UPDATED=1
        fi
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null || return 1
    else
        echo "Please install: sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}

# The packages of the native build and its tests.
BASE_PACKAGES=(cmake g++ make libgtest-dev libgmock-dev libcli11-dev zlib1g-dev liblnk-utils lhasa)
