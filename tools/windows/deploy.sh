#!/usr/bin/env bash
# Puts beside the Windows programs in BIN everything they load that Windows does not have: the
# Qt libraries they (and those libraries) link, the plugins Qt loads at run time (the windows
# and offscreen platforms, the style, the picture formats the program reads), and the
# compiler's runtime libraries. Nothing else of the build machine.
#   tools/windows/deploy.sh KIT BIN
set -euo pipefail
kit=$1
bin=$2
objdump=x86_64-w64-mingw32-objdump
runtime_dirs=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

mkdir -p "$bin/platforms" "$bin/styles" "$bin/imageformats"
cp -u "$kit/plugins/platforms/qwindows.dll" "$kit/plugins/platforms/qoffscreen.dll" "$bin/platforms/"
cp -u "$kit/plugins/styles/qwindowsvistastyle.dll" "$bin/styles/"
cp -u "$kit/plugins/imageformats/qico.dll" "$bin/imageformats/"

# The fonts the panels are laid out for (Windows has no DejaVu), with their licence.
mkdir -p "$bin/fonts"
for f in DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf DejaVuSansMono-Bold.ttf; do
  cp -u "/usr/share/fonts/truetype/dejavu/$f" "$bin/fonts/"
done
cp -u /usr/share/doc/fonts-dejavu-core/copyright "$bin/fonts/LICENSE.txt"

# The libraries each program and plugin names, followed until nothing new comes.
declare -A seen=()
queue=("$bin"/*.exe "$bin"/platforms/*.dll "$bin"/styles/*.dll "$bin"/imageformats/*.dll)
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    from=""
    for dir in "$kit/bin" "${runtime_dirs[@]}"; do
      [ -f "$dir/$dll" ] && { from="$dir/$dll"; break; }
    done
    [ -n "$from" ] || continue # a system library of Windows
    cp -u "$from" "$bin/"
    queue+=("$bin/$dll")
  done < <("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
