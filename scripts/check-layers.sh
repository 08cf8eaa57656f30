#!/bin/sh
# Fails on an include from a lower folder of src/ into a higher one. The
# folders stand in layers, lowest first: the platform's calls, the user's
# folders, the profiles, the file list, the conversion engine, the preview
# player, the widgets the windows share, the per-file settings dialog, the
# main window, and the program's start. A folder includes its own files and
# those of folders below it only. A new folder has to be given its place.
# Usage: check-layers.sh [SOURCE_ROOT] (default: this checkout)
set -eu
cd "${1:-$(dirname "$0")/..}"

layers="platform folders profiles filelist conversion player widgets settingsdialog mainwindow app"
# Folders that hold no code of their own.
unlayered="forms resources"

layer() {
    position=0
    for name in $layers; do
        if [ "$name" = "$1" ]; then
            echo "$position"
            return
        fi
        position=$((position + 1))
    done
    echo -1
}

failed=0
for folder in src/*/; do
    folder=$(basename "$folder")
    case " $unlayered " in *" $folder "*) continue ;; esac
    if [ "$(layer "$folder")" -lt 0 ]; then
        echo "check-layers: src/$folder has no place among the layers ($layers)" >&2
        failed=1
    fi
done

# Every '#include "folder/..."' of src, as FILE:LINE:FOLDER.
includes=$(find src -name '*.h' -o -name '*.cpp' | sort |
    xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_]*/' |
    sed 's|^\([^:]*\):\([0-9]*\):.*include[[:space:]]*"\([A-Za-z0-9_]*\)/.*|\1:\2:\3|' || true)

while IFS=: read -r file line target; do
    [ -n "$file" ] || continue
    folder=$(echo "$file" | cut -d/ -f2)
    [ "$folder" = "$target" ] && continue
    own=$(layer "$folder")
    theirs=$(layer "$target")
    if [ "$theirs" -lt 0 ]; then
        echo "check-layers: $file:$line: $target/ is no folder of src" >&2
        failed=1
    elif [ "$own" -ge 0 ] && [ "$theirs" -ge "$own" ]; then
        echo "check-layers: $file:$line: src/$folder includes src/$target, which lies above it" >&2
        failed=1
    fi
done <<EOF
$includes
EOF

exit "$failed"
