#!/bin/sh
# A command pays only for core: the program itself must need no library of
# the window. Those come with the window module, loaded when the window starts.
# (QtDBus is not listed: QtGui itself needs it.)
prog=$1
libs=$(ldd "$prog") || { echo "FAIL: ldd $prog" >&2; exit 1; }
window=$(echo "$libs" | grep -E 'libQt6(Widgets|Network|PrintSupport|Multimedia)|libcups|keychain')
if [ -n "$window" ]; then
    echo "FAIL: the program loads the window's libraries:" >&2
    echo "$window" >&2
    exit 1
fi
echo "ok"
