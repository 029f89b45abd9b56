#!/usr/bin/env python3
"""The include check passes on the tree and fails on each kind of planted
fault: a file that includes a folder above it, core reaching into ui, ui
into the window module, a folder without a level, and SQL on the calendar
file outside core/store. Each fault is planted in a copy of src/.

    tests/scripts/check_includes_test.py <script> <src folder>
"""

import shutil
import subprocess
import sys
import tempfile
import os

script, src = sys.argv[1], sys.argv[2]


def run(root):
    return subprocess.run([sys.executable, script, root], capture_output=True, text=True)


failures = []
tree = run(src)
if tree.returncode != 0:
    failures.append("the tree itself fails:\n" + tree.stdout + tree.stderr)

PLANTED = [
    # (file, content, what the report must name)
    ("core/sky/planted.cpp", '#include "core/calendar/signart.h"\n', "core/sky (level 3) must not include core/calendar"),
    ("core/store/planted.h", '#include "core/recurrence/ruleseries.h"\n', "core/store (level 2) must not include core/recurrence"),
    ("core/alarms/planted.cpp", '#include "core/app/opencalendar.h"\n', "must not include core/app"),
    ("core/datetime/planted.cpp", '  #  include "ui/app/prompt.h"\n', "core/ must not include ui/"),
    ("ui/alarms/planted.cpp", '#include "ui/app/mainform.h"\n', "ui/alarms (level 2) must not include ui/app"),
    ("ui/controls/planted.cpp", '#include "window/windowentry.h"\n', "ui/ must not include window/"),
    ("core/newfolder/planted.cpp", '#include "core/db/sqlitedb.h"\n', "core/newfolder has no level"),
    ("core/sky/planted.cpp",
     'auto q = db.prepare(QStringLiteral("SELECT ID "\n                                   "FROM NOTES WHERE ID = ?"));\n',
     "SQL on the calendar file outside core/store"),
]

for rel, content, expected in PLANTED:
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "src")
        shutil.copytree(src, copy)
        path = os.path.join(copy, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "a", encoding="utf-8") as f:
            f.write(content)
        result = run(copy)
        if result.returncode != 1 or expected not in result.stdout or rel not in result.stdout:
            failures.append("%s planted in %s: exit %d, wanted a fault naming %r; got:\n%s%s"
                            % (content.strip(), rel, result.returncode, expected, result.stdout, result.stderr))

# A lower folder may be included, and a header of the folder itself.
with tempfile.TemporaryDirectory() as tmp:
    copy = os.path.join(tmp, "src")
    shutil.copytree(src, copy)
    with open(os.path.join(copy, "core/app/allowed.cpp"), "w", encoding="utf-8") as f:
        f.write('#include "core/app/opencalendar.h"\n#include "core/datetime/datetime.h"\n#include <QString>\n')
    result = run(copy)
    if result.returncode != 0:
        failures.append("an allowed include fails:\n" + result.stdout)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
