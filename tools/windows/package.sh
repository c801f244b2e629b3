#!/usr/bin/env bash
# Makes, from what tools/windows/build.sh and deploy.sh put in BUILD/bin, the setup program
# BUILD/tvk-setup-<version>.exe (NSIS, script tools/windows/tvk.nsi) and the portable zip
# BUILD/tvk-<version>-windows.zip (everything in one top folder tvk-<version>/). Both hold the
# same files: tvk.exe, tvk-cli.exe, tvk-sim.exe, the DLLs and Qt plugins they load,
# language.ini, the pictures and the user manuals. The test programs, the build's own tools
# and the DLLs only they need stay out.
#   tools/windows/package.sh BUILD
set -euo pipefail
me=tools/windows/package.sh
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

[ $# -eq 1 ] || { echo "usage: $me BUILD   (BUILD: the build-windows folder)" >&2; exit 2; }
[ -d "$1/bin" ] || { echo "$me: no programs in $1/bin: build them first with tools/windows/build.sh" >&2; exit 2; }
out=$(cd "$1" && pwd)
bin=$out/bin
for f in tvk.exe tvk-cli.exe tvk-sim.exe language.ini; do
  [ -s "$bin/$f" ] || { echo "$me: $bin/$f is missing: build with tools/windows/build.sh first" >&2; exit 2; }
done
for d in platforms styles imageformats; do
  compgen -G "$bin/$d/*.dll" >/dev/null ||
    { echo "$me: no Qt plugins in $bin/$d: tools/windows/deploy.sh did not run" >&2; exit 2; }
done

version=$(sed -n 's/^project(tvk VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "$me: no 'project(tvk VERSION x.y ...)' in $root/CMakeLists.txt" >&2; exit 2; }
# Windows' file version has four numbers.
IFS=. read -r v1 v2 v3 v4 <<<"$version"
version4=${v1:-0}.${v2:-0}.${v3:-0}.${v4:-0}

source "$root/tools/setup.sh"
tvk_install_missing nsis zip binutils-mingw-w64-x86-64
objdump=x86_64-w64-mingw32-objdump

shopt -s nullglob nocaseglob
programs=(tvk.exe tvk-cli.exe tvk-sim.exe)
plugins=()
for f in "$bin"/{platforms,styles,imageformats}/*.dll; do plugins+=("${f#"$bin"/}"); done

# The DLLs beside the programs (lower-case name -> file name), and the ones a set of files loads,
# followed through the DLLs until nothing new comes.
declare -A dll_file=()
for f in "$bin"/*.dll; do n=${f##*/}; dll_file[${n,,}]=$n; done
closure() { # closure NAME FILE...: fills the associative array NAME
  local -n found=$1; shift
  local queue=("$@") file dll key
  while ((${#queue[@]})); do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
      key=${dll,,}
      if [ -z "${dll_file[$key]:-}" ] || [ -n "${found[$key]:-}" ]; then continue; fi
      found["$key"]=1
      queue+=("$bin/${dll_file[$key]}")
    done < <("$objdump" -p "$file" 2>/dev/null | sed -n 's/^\s*DLL Name: //p' || true)
  done
}
declare -A ours=() others=()
closure ours "${programs[@]/#/$bin/}" "${plugins[@]/#/$bin/}"
other_exes=()
for f in "$bin"/*.exe; do
  case "${f##*/}" in tvk.exe|tvk-cli.exe|tvk-sim.exe) ;; *) other_exes+=("$f") ;; esac
done
((${#other_exes[@]})) && closure others "${other_exes[@]}"
# Every DLL deploy.sh put there, so that one Qt loads by name at run time comes along too,
# except those only the left-out programs (the tests) load.
dlls=()
for key in "${!dll_file[@]}"; do
  [ -n "${others[$key]:-}" ] && [ -z "${ours[$key]:-}" ] && continue
  dlls+=("${dll_file[$key]}")
done

data=(language.ini)
for f in "$bin"/*.ico "$bin"/*.png "$bin"/*.pdf; do data+=("${f##*/}"); done
# The fonts the panels are laid out for, with their licence, in a folder of their own.
fonts=()
for f in "$bin"/fonts/*; do fonts+=("${f#"$bin"/}"); done
shopt -u nocaseglob

# Those beside the programs first, then the plugin and font folders'.
mapfile -t files < <(printf '%s\n' "${programs[@]}" "${dlls[@]}" "${data[@]}" | LC_ALL=C sort
                     printf '%s\n' "${plugins[@]}" "${fonts[@]}" | LC_ALL=C sort)
for f in "${files[@]}"; do
  case "$f" in *'"'*|*'`'*) echo "$me: cannot package a file whose name holds a quote: $f" >&2; exit 2 ;; esac
done

# One folder with exactly those files: the zip's top folder and the setup program's source.
work=$(mktemp -d "${TMPDIR:-/tmp}/tvk-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/tvk-$version
mkdir -p "$stage"
for f in "${files[@]}"; do
  mkdir -p "$stage/$(dirname "$f")"
  cp -p "$bin/$f" "$stage/$f"
done

# The setup program's lists of files to install and to remove again, from the same folder.
nsis_text() { printf '%s' "${1//\$/\$\$}"; }             # a $ stands for itself
win_path() { local s; s=$(nsis_text "$1"); printf '%s' "${s//\//\\}"; } # and \ between folders
{
  echo "; Made by $me: the files of TVK $version, into \$INSTDIR."
  dir=.
  for f in "${files[@]}"; do
    d=$(dirname "$f")
    if [ "$d" != "$dir" ]; then
      echo "SetOutPath \"\$INSTDIR\\$(win_path "$d")\""
      dir=$d
    fi
    echo "File \"$(nsis_text "$stage/$f")\""
  done
  [ "$dir" = . ] || echo "SetOutPath \"\$INSTDIR\""
} >"$work/install-files.nsh"
{
  echo "; Made by $me: the files of TVK $version."
  for f in "${files[@]}"; do echo "Delete \"\$INSTDIR\\$(win_path "$f")\""; done
  printf '%s\n' "${plugins[@]%/*}" fonts | sort -u | while read -r d; do echo "RMDir \"\$INSTDIR\\$(win_path "$d")\""; done
} >"$work/uninstall-files.nsh"

setup=$out/tvk-setup-$version.exe
rm -f "$setup"
if ! log=$(makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" \
    -DFILES="$work" -DICON="$root/resources/windows/tvk.ico" -DOUTFILE="$setup" \
    "$root/tools/windows/tvk.nsi" 2>&1); then
  echo "$log" >&2
  echo "$me: makensis failed" >&2
  exit 1
fi

zipfile=$out/tvk-$version-windows.zip
rm -f "$zipfile"
(cd "$work" && find "tvk-$version" | LC_ALL=C sort | zip -q -X "$zipfile" -@)
