# Sourced by the Windows scripts: installs the cross tools and wine, builds the Qt-free
# dependencies once into a cache keyed by their versions and the recipe (VELMORO_WINDOWS_CACHE
# chooses the cache folder, default ~/.cache/velmoro-windows), and sets up a quiet wine prefix.
# Leaves cache_root set and VELMORO_WINDOWS_PREFIX, WINEPREFIX and WINEDEBUG exported.

tools/install-deps.sh
tools/install-deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    wine wine64 dpkg-dev python3 xz-utils

cache_root="${VELMORO_WINDOWS_CACHE:-$HOME/.cache/velmoro-windows}"
versions=$(dpkg-query -W -f='${Version} ' g++-mingw-w64-x86-64-posix libicu-dev googletest \
    nlohmann-json3-dev libcpp-httplib-dev 2>/dev/null || true)
key=$( (echo "$versions"; cat tools/windows/build-deps.sh tools/windows/apt-source.sh \
    cmake/toolchain-mingw64.cmake) | sha256sum | cut -c1-16)
prefix="$cache_root/$key/prefix"
if [ ! -f "$prefix/.complete" ]; then
    echo "== building the Windows dependencies into $prefix (once)"
    rm -rf "$cache_root/$key"
    tools/windows/build-deps.sh "$prefix" "$cache_root/$key/work"
    rm -rf "$cache_root/$key/work"
    touch "$prefix/.complete"
fi
export VELMORO_WINDOWS_PREFIX="$prefix"

# A wine prefix of our own, made once, quiet.
export WINEPREFIX="$cache_root/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1 || true
