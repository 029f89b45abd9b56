#!/usr/bin/env python3
"""Fails on a forbidden include between source folders, or on SQL on the
calendar file's tables outside core/store.

    scripts/check-includes.py [source root]        (default: the tree's src/)

Run by the build (the default target) and as the test `check_includes`.
Prints one line per fault, "file:line: what", and exits 1 when there is any.

The rules (docs/architecture.md, "Which folder may include which"):

1. core never includes ui or window; ui never includes window.
2. Inside core, a folder includes only folders on a lower level of
   CORE_LEVELS; inside ui the same with UI_LEVELS (ui/app on top). A folder
   may include itself; ui may include any core folder.
3. Only core/store prepares SQL on the tables of the calendar file (NOTES,
   ALARMS, REPEAT, REPEAT_EXCEPTIONS, SNOOZE, TASKS, LAYERS); the schema table in core/db holds
   their CREATE statements.

A new folder must be given a level before it can be included. EXCEPTIONS and
SQL_MOVING list what is known to break a rule today; each entry is to go.
"""

import os
import re
import sys

# ------------------------------------------------------------------ rules

# Level of each core folder: a folder includes only folders of a lower level.
CORE_LEVELS = {
    "datetime": 0,   # date values, formats, text helpers
    "style": 0,      # the look the sign art and the sky share
    "rtf": 0,        # RTF <-> QTextDocument
    "db": 1,         # SQLite wrapper, schema table, TResult
    "settings": 2,
    "store": 2,      # the calendar file's rows
    "calendar": 3,   # definitions, sign periods, the grid model
    "sky": 3,        # the ephemeris file (through db)
    "recurrence": 3, # rules and the loaded day lists (on store)
    "scribble": 3,
    "alarms": 4,
    "printing": 4,
    "exchange": 4,
    "external": 5,   # mirrors the provider through exchange's formats
    "sync": 5,       # two-way sync with CalDAV collections (QtNetwork, its own library)
    "app": 6,        # the open calendar: owner of all of the above
}

# The same for ui; ui/app is the shell and holds every other part.
UI_LEVELS = {
    "controls": 0,
    "calendar": 1,
    "dialogs": 1,
    "alarms": 2,
    "sky": 2,
    "store": 2,
    "scribble": 2,
    "printing": 2,
    "exchange": 2,
    "external": 3,
    "sync": 3,
    "app": 4,
}

# Top folders of src and what each may include (beside itself); a file
# directly in src (main.cpp) is the program.
TOP_RULES = {
    "core": {"core", "otlimp"},          # otlimp: the provider's plain C interface
    "ui": {"ui", "core", "otlimp"},
    "window": {"window", "ui", "core"},
    "otlimp": {"otlimp", "core"},
    "sync": {"sync", "core", "otlimp"},  # the module of the command `sync`
    "": {"core", "window", "sync"},
}

# Includes that break the levels today: (including file, included header).
EXCEPTIONS = {
    # The command line's version text; the command line belongs to app.
    ("core/exchange/commandline.cpp", "core/app/productinfo.h"),
    # Message boxes and drawn icons sit in ui/app but serve every window.
    ("ui/exchange/exchangecontroller.cpp", "ui/app/prompt.h"),
    ("ui/external/outlookcontroller.cpp", "ui/app/prompt.h"),
    ("ui/printing/printcontroller.cpp", "ui/app/prompt.h"),
    ("ui/scribble/scribblepad.cpp", "ui/app/prompt.h"),
    ("ui/store/taskicons.cpp", "ui/app/icons.h"),
}

# The calendar file's tables, and where SQL on them may be.
CALENDAR_TABLES = ("NOTES", "ALARMS", "REPEAT_EXCEPTIONS", "REPEAT", "SNOOZE", "TASKS", "LAYERS", "SYNC_LINKS",
                   "SYNC_ITEMS", "SYNC_JOURNAL")
SQL_HOME = ("core/store/",)
SQL_ALWAYS_ALLOWED = {"core/db/zodiacschema.cpp"}  # the CREATE statements
# Files that run SQL on those tables today while it moves into core/store.
# Emptied as the moves land.
SQL_MOVING = set()

# ------------------------------------------------------------------ check

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
SQL_VERB = re.compile(r"\b(SELECT|INSERT|UPDATE|DELETE|REPLACE|CREATE|ALTER|DROP)\b")
SQL_TABLE = re.compile(r"\b(FROM|INTO|UPDATE|JOIN|TABLE|EXISTS)\s+(%s)\b" % "|".join(CALENDAR_TABLES))


USED_EXCEPTIONS = set()


def folder_of(rel):
    """("core", "store") for core/store/x.h; ("", "") for main.cpp."""
    parts = rel.split("/")
    if len(parts) == 1:
        return "", ""
    if parts[0] in ("core", "ui") and len(parts) > 2:
        return parts[0], parts[1]
    return parts[0], ""


def include_fault(rel, header):
    top, sub = folder_of(rel)
    htop, hsub = folder_of(header)
    if htop not in TOP_RULES:
        return None  # a system or generated header
    if htop != top and htop not in TOP_RULES.get(top, set()):
        return "%s/ must not include %s/" % (top or "the program", htop)
    if top == htop and top in ("core", "ui") and sub != hsub:
        levels = CORE_LEVELS if top == "core" else UI_LEVELS
        for name in (sub, hsub):
            if name not in levels:
                return "%s/%s has no level in scripts/check-includes.py" % (top, name)
        if levels[hsub] >= levels[sub]:
            if (rel, header) in EXCEPTIONS:
                USED_EXCEPTIONS.add((rel, header))
                return None
            return "%s/%s (level %d) must not include %s/%s (level %d)" % (
                top, sub, levels[sub], top, hsub, levels[hsub])
    return None


def joined_strings(text):
    """String literals with adjacent ones joined, each with its line."""
    out = []
    last_end = -1
    for m in STRING.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        between = text[last_end:m.start()] if last_end >= 0 else None
        # Adjacent literals ("SELECT ... " "FROM NOTES"), possibly across lines.
        if out and between is not None and between.strip() == "":
            out[-1] = (out[-1][0], out[-1][1] + m.group(1))
        else:
            out.append((line, m.group(1)))
        last_end = m.end()
    return out


def sql_faults(rel, text):
    if rel.startswith(SQL_HOME) or rel in SQL_ALWAYS_ALLOWED or rel in SQL_MOVING:
        return []
    faults = []
    for line, literal in joined_strings(text):
        if SQL_VERB.search(literal) and SQL_TABLE.search(literal):
            faults.append((line, "SQL on the calendar file outside core/store: %s" % literal.strip()[:60]))
    return faults


def stale_entries(root, used_exceptions):
    """Allow-list entries that nothing needs any more: each can go."""
    notes = []
    for rel, header in sorted(EXCEPTIONS - used_exceptions):
        notes.append("note: %s no longer needs the exception for %s" % (rel, header))
    for rel in sorted(SQL_MOVING):
        path = os.path.join(root, rel)
        text = open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""
        if not any(SQL_VERB.search(lit) and SQL_TABLE.search(lit) for _, lit in joined_strings(text)):
            notes.append("note: %s runs no SQL on the calendar file now; take it off SQL_MOVING" % rel)
    return notes


def check(root):
    faults = []
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for number, line in enumerate(text.splitlines(), 1):
                m = INCLUDE.match(line)
                if m:
                    what = include_fault(rel, m.group(1))
                    if what:
                        faults.append("%s:%d: %s (%s)" % (path, number, what, m.group(1)))
            faults += ["%s:%d: %s" % (path, line, what) for line, what in sql_faults(rel, text)]
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    if not os.path.isdir(root):
        print("check-includes: no folder %s" % root, file=sys.stderr)
        return 2
    faults = check(root)
    for note in stale_entries(root, USED_EXCEPTIONS):
        print(note)
    for fault in faults:
        print(fault)
    if faults:
        print("check-includes: %d forbidden include(s) or SQL outside core/store" % len(faults), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
