# Sourced by run.sh and test.sh: installs what the build needs, only when something is missing.

pixtrel_need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

PIXTREL_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev zlib1g-dev
                        libbenchmark-dev)
PIXTREL_TEST_PACKAGES=(clang grfcodec nml libclang-rt-14-dev imagemagick netpbm xvfb xauth fonts-dejavu-core)
# The Debian package: dpkg-shlibdeps (dpkg-dev) works out its dependencies; the validators
# check its desktop entry and AppStream metadata, lintian the rest; xdg-mime (xdg-utils, which
# answers through libfile-mimeinfo-perl without a desktop session) and gio (libglib2.0-bin)
# tell which MIME type the installed package gives NFO files.
PIXTREL_PACKAGE_PACKAGES=(dpkg-dev desktop-file-utils appstream lintian libxml2-utils
                          shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin)
