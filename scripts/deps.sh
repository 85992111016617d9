# Installs the Debian packages the build and the tests need, when missing.
PW_PACKAGES="cmake ninja-build g++ pkg-config binutils qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev libfreexl-dev imagemagick python3-xlwt python3-xlrd qt6-image-formats-plugins"

pw_ensure_deps() {
    local missing=()
    for p in $PW_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
    fi
}
