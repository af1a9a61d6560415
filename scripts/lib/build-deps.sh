# Cross-builds the libraries the Windows presets link, from Debian's sources, into
# $BRENVIK_CACHE/<triplet>/<name>-<key>, where the key changes with the source version
# and the build options. A finished build is marked with .complete and reused as is.
# Usage (sourced after fetch-source.sh): build_windows_deps TRIPLET

WX_SOURCE_PACKAGE=wxwidgets3.2
WX_SOURCE_VERSION=3.2.2+dfsg-2
# The version of Debian's libyaml-cpp-dev, so Linux and Windows read YAML alike.
YAML_CPP_SOURCE_PACKAGE=yaml-cpp
YAML_CPP_SOURCE_VERSION=0.7.0+dfsg-8

here_dir() { cd "$(dirname "${BASH_SOURCE[0]}")" && pwd; }
BRENVIK_TOP=$(cd "$(here_dir)/../.." && pwd)

cmake_jobs() { nproc; }

# Only what the program uses: base and core (with sockets, which wx's protocol classes need).
wx_options() {
    cat <<OPTIONS
-DwxBUILD_SHARED=OFF
-DwxBUILD_PRECOMP=OFF
-DwxBUILD_SAMPLES=OFF
-DwxBUILD_TESTS=OFF
-DwxBUILD_DEMOS=OFF
-DwxBUILD_INSTALL=ON
-DCMAKE_UNITY_BUILD=ON
-DCMAKE_UNITY_BUILD_BATCH_SIZE=16
-DwxUSE_LIBPNG=OFF
-DwxUSE_LIBJPEG=OFF
-DwxUSE_LIBTIFF=OFF
-DwxUSE_ZLIB=OFF
-DwxUSE_EXPAT=OFF
-DwxUSE_REGEX=OFF
-DwxUSE_NANOSVG=OFF
-DwxUSE_LIBLZMA=OFF
-DwxUSE_XML=OFF
-DwxUSE_HTML=OFF
-DwxUSE_XRC=OFF
-DwxUSE_AUI=OFF
-DwxUSE_PROPGRID=OFF
-DwxUSE_RIBBON=OFF
-DwxUSE_STC=OFF
-DwxUSE_MEDIACTRL=OFF
-DwxUSE_RICHTEXT=OFF
-DwxUSE_WEBVIEW=OFF
-DwxUSE_OPENGL=OFF
-DwxUSE_HELP=OFF
-DwxUSE_MS_HTML_HELP=OFF
-DwxUSE_WXHTML_HELP=OFF
-DwxUSE_SVG=OFF
-DwxUSE_ARTPROVIDER_TANGO=OFF
-DwxUSE_SOCKETS=ON
-DwxUSE_HOTKEY=ON
-DwxUSE_TIMER=ON
OPTIONS
}

options_key() {
    cat "$@" | sha256sum | cut -c1-12
}

# cmake_cross_build NAME SOURCE_DIR TRIPLET KEY [CMAKE OPTIONS...]
cmake_cross_build() {
    local name=$1 source=$2 triplet=$3 key=$4
    shift 4
    local prefix="$BRENVIK_CACHE/$triplet/$name-$key"
    if [ -f "$prefix/.complete" ]; then
        ln -sfn "$name-$key" "$BRENVIK_CACHE/$triplet/$name"
        echo "setup: $name for $triplet is ready in $prefix"
        return 0
    fi
    local build="$BRENVIK_CACHE/build/$triplet/$name-$key"
    echo "setup: building $name for $triplet (log: $build.log)"
    rm -rf "$build" "$prefix"
    mkdir -p "$build"
    local start=$SECONDS
    if ! {
        cmake -S "$source" -B "$build" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$BRENVIK_TOP/cmake/deps/mingw-toolchain.cmake" \
            -DBRENVIK_MINGW_TRIPLET="$triplet" \
            -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" \
            "$@" &&
        cmake --build "$build" -j "$(cmake_jobs)" &&
        cmake --install "$build"
    } >"$build.log" 2>&1; then
        tail -40 "$build.log" >&2
        echo "setup: building $name for $triplet failed; the whole log is $build.log" >&2
        return 1
    fi
    touch "$prefix/.complete"
    rm -rf "$build"
    ln -sfn "$name-$key" "$BRENVIK_CACHE/$triplet/$name"
    echo "setup: built $name for $triplet in $((SECONDS - start)) s"
}

build_wx() {
    local triplet=$1
    local source="$BRENVIK_CACHE/src/$WX_SOURCE_PACKAGE-$WX_SOURCE_VERSION"
    local exclusions="$BRENVIK_TOP/cmake/deps/wx-unity-exclusions.cmake"
    local key
    key=$(options_key <(echo "$WX_SOURCE_VERSION") <(wx_options) "$exclusions" \
        "$BRENVIK_TOP/cmake/deps/mingw-toolchain.cmake")
    fetch_debian_source "$WX_SOURCE_PACKAGE" "$WX_SOURCE_VERSION" "$source"
    # shellcheck disable=SC2046
    cmake_cross_build wxwidgets "$source" "$triplet" "$key" \
        -DCMAKE_PROJECT_INCLUDE="$exclusions" $(wx_options)
}

# The library alone, static (0.7 needs no define for that; its headers then export nothing).
yaml_cpp_options() {
    cat <<OPTIONS
-DYAML_BUILD_SHARED_LIBS=OFF
-DYAML_CPP_BUILD_TESTS=OFF
-DYAML_CPP_BUILD_TOOLS=OFF
-DYAML_CPP_BUILD_CONTRIB=OFF
-DBUILD_TESTING=OFF
OPTIONS
}

build_yaml_cpp() {
    local triplet=$1
    local source="$BRENVIK_CACHE/src/$YAML_CPP_SOURCE_PACKAGE-$YAML_CPP_SOURCE_VERSION"
    local key
    key=$(options_key <(echo "$YAML_CPP_SOURCE_VERSION") <(yaml_cpp_options) \
        "$BRENVIK_TOP/cmake/deps/mingw-toolchain.cmake")
    fetch_debian_source "$YAML_CPP_SOURCE_PACKAGE" "$YAML_CPP_SOURCE_VERSION" "$source"
    # shellcheck disable=SC2046
    cmake_cross_build yaml-cpp "$source" "$triplet" "$key" $(yaml_cpp_options)
}

# GoogleTest from the sources Debian's googletest package installs.
build_gtest() {
    local triplet=$1
    local version
    version=$(dpkg-query -W -f '${Version}' googletest)
    local key
    key=$(options_key <(echo "$version") "$BRENVIK_TOP/cmake/deps/mingw-toolchain.cmake")
    cmake_cross_build googletest /usr/src/googletest "$triplet" "$key" \
        -Dgtest_disable_pthreads=OFF
}

build_windows_deps() {
    local triplet=$1
    build_gtest "$triplet"
    build_wx "$triplet"
    build_yaml_cpp "$triplet"
}
