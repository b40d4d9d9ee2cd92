#!/bin/bash
# no_widgets.sh PROGRAM...: fails when a program loads Qt's widget or graphics libraries.
set -u
status=0
for program in "$@"; do
    libraries=$(ldd "$program") || { echo "ldd failed on $program"; exit 1; }
    if grep -E 'libQt6(Widgets|Gui)\.so' <<<"$libraries"; then
        echo "$program loads a window library"
        status=1
    fi
done
exit $status
