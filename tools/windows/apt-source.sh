#!/usr/bin/env bash
# Fetches Debian source packages through a private source list derived from this machine's own
# apt configuration (its "deb" entries, as "deb-src"), so the machine's apt set-up is not changed.
# Usage: tools/windows/apt-source.sh WORKDIR PACKAGE...   (sources land in WORKDIR/src)
set -euo pipefail
work="$1"
shift
state="$work/apt"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$work/src"
list="$state/sources.list"
: >"$list"

# One-line format: /etc/apt/sources.list and *.list
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$list"
done
# deb822 format: *.sources
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && uris != "") {
                n = split(uris, u, " "); m = split(suites, s, " ")
                opt = signed != "" ? "[signed-by=" signed "] " : ""
                for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
                    print "deb-src " opt u[i] " " s[j] " " comps
            }
            types = uris = suites = comps = signed = ""
        }
        /^[[:space:]]*$/ { flush(); next }
        /^#/ { next }
        {
            key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ /, "")
            if (key == "Types") types = $0
            else if (key == "URIs") uris = $0
            else if (key == "Suites") suites = $0
            else if (key == "Components") comps = $0
            else if (key == "Signed-By") signed = $0
        }
        END { flush() }' "$f" >>"$list"
done

opts=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=-"
      -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache"
      -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root" -o "DPkg::Lock::Timeout=600")
apt-get "${opts[@]}" -qq update
cd "$work/src"
apt-get "${opts[@]}" -qq --download-only source "$@"
for dsc in *.dsc; do
    dir=$(basename "$dsc" .dsc)
    [ -d "$dir" ] || dpkg-source -x --no-check "$dsc" "$dir" >/dev/null
done
