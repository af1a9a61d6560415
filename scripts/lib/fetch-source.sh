# Fetches and unpacks a Debian source package through a private apt configuration,
# leaving the machine's own sources and lists untouched.
# Usage (sourced): fetch_debian_source PACKAGE VERSION DESTDIR
# Afterwards DESTDIR holds the unpacked tree (with Debian's patches applied).

private_apt_dir() {
    echo "$BRENVIK_CACHE/apt"
}

# The archive the machine already installs from, for its own release (not -updates or -security).
machine_archive_uri() {
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' \
        | awk -v rel="$codename" '$2 == rel && $3 == "main" { print $1; exit }'
}

private_apt() {
    local dir
    dir=$(private_apt_dir)
    apt-get -q \
        -o Dir::Etc::SourceList=/dev/null \
        -o Dir::Etc::SourceParts="$dir/sources.list.d" \
        -o Dir::State::Lists="$dir/lists" \
        -o Dir::Cache="$dir/cache" \
        -o APT::Sandbox::User=root \
        "$@"
}

prepare_private_apt() {
    local dir uri codename
    dir=$(private_apt_dir)
    [ -f "$dir/.ready" ] && return 0
    uri=$(machine_archive_uri)
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    if [ -z "$uri" ]; then
        echo "setup: cannot find the Debian archive this machine uses for $codename" >&2
        return 1
    fi
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
    cat > "$dir/sources.list.d/source-packages.sources" <<SOURCES
Types: deb-src
URIs: $uri
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    private_apt update >/dev/null
    touch "$dir/.ready"
}

fetch_debian_source() {
    local package=$1 version=$2 dest=$3 work
    [ -f "$dest/.unpacked" ] && return 0
    prepare_private_apt
    work=$(mktemp -d "$BRENVIK_CACHE/fetch.XXXXXX")
    (cd "$work" && private_apt source --download-only "$package=$version" >/dev/null)
    (cd "$work" && dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
    rm -rf "$dest"
    mkdir -p "$(dirname "$dest")"
    mv "$work/unpacked" "$dest"
    rm -rf "$work"
    touch "$dest/.unpacked"
}
