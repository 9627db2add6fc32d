#!/usr/bin/env bash
# The build installed into a temporary prefix as `cmake --install` lays it out: the programs,
# the manual and the picture under share/intercom-tools, the menu entry and its icon, the manual
# pages and bash completion; the installed intercomctl reports its version, finds its manual and
# keeps its directory in the user's data folder (HOME pointed at a temporary folder).
#   test_install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/intercomctl bin/intercom-tools \
    share/intercom-tools/help.pdf share/intercom-tools/loading.gif \
    share/applications/intercom-tools.desktop \
    share/icons/hicolor/scalable/apps/intercom-tools.svg \
    share/man/man1/intercomctl.1 share/man/man1/intercom-tools.1 \
    share/bash-completion/completions/intercomctl; do
    [[ -e $prefix/$file ]] || fail "$file is not installed"
done
grep -q '^Exec=intercom-tools$' "$prefix/share/applications/intercom-tools.desktop" ||
    fail "the menu entry does not start intercom-tools"
bash -n "$prefix/share/bash-completion/completions/intercomctl" || fail "completion is not bash"

export HOME=$work/home XDG_DATA_HOME=
mkdir -p "$HOME"
version=$("$prefix/bin/intercomctl" --version)
echo "$version"
grep -q '^intercomctl [0-9]' <<<"$version" || fail "no version"
data=$HOME/.local/share/intercom-tools
grep -qx "home: $data/" <<<"$version" || fail "the home is not the user's data folder"
grep -qx "manual: $prefix/share/intercom-tools/help.pdf" <<<"$version" ||
    fail "the manual is not found where it is installed"

"$prefix/bin/intercomctl" add-community 1 "Green Park" >/dev/null
[[ -f $data/database/indoorphone.mdb ]] || fail "the directory is not made in the user's folder"
[[ ! -e $prefix/bin/database ]] || fail "the directory was made beside the program"

# A copy that carries database/ beside it keeps its data there (portable).
mkdir -p "$work/stick/database"
cp "$prefix/bin/intercomctl" "$work/stick/"
"$work/stick/intercomctl" --version | grep -qx "home: $work/stick/" || fail "portable copy"
echo "install layout, version, manual and home: ok"
