#!/usr/bin/env python3
"""Checks the include order of src/ and names every include line that breaks it.

Folders have ranks, lowest first. An operations header (one that takes an `Application` by reference or
pointer) may be included from its own folder or a higher rank, never from a folder of the same rank. The state
catalogue (app/application.h and the project headers it includes) holds no operations. A header included
upward must be pure (it never names `Application`); the one upward entry any folder may include is the
dispatcher, actions/execute_action.h. The core never includes the widgets (ui/, QtWidgets, QtGui).

Usage: check-includes.py [--report] [SRC_DIR]
  --report  print the offending lines but exit 0
"""

import os
import re
import sys

RANKS = {
    "base": 1,
    "config": 2,
    "sound": 3,
    "playlist": 4,
    "player": 5,
    "shell": 6,
    "ui_model": 6,
    "radio": 7,
    "refresh": 7,
    "timers": 7,
    "app": 8,
    "actions": 9,
    "ui": 10,
    "main.cpp": 11,
}
CATALOGUE = "app/application.h"
DISPATCHER = "actions/execute_action.h"
GUI_MODULES = ("QtGui", "QtWidgets", "QtSvg", "QtSvgWidgets", "QtOpenGL", "QtOpenGLWidgets")
QT_INCLUDE_ROOTS = ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6", "/usr/include/qt6")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
APPLICATION_USE = re.compile(r"\bApplication\s*[&*]")
APPLICATION_NAME = re.compile(r"\bApplication\b")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def folder_of(rel):
    if "/" not in rel:
        return rel
    return rel.split("/", 1)[0]


def gui_class_headers():
    names = set()
    for root in QT_INCLUDE_ROOTS:
        for module in GUI_MODULES:
            d = os.path.join(root, module)
            if os.path.isdir(d):
                names.update(n for n in os.listdir(d) if n.startswith("Q") and "." not in n)
    return names


def main(argv):
    report = "--report" in argv
    args = [a for a in argv[1:] if not a.startswith("--")]
    src = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src"))

    files = {}
    for dirpath, _, names in os.walk(src):
        for n in names:
            if n.endswith((".h", ".cpp", ".h.in")):
                path = os.path.join(dirpath, n)
                rel = os.path.relpath(path, src)
                with open(path, encoding="utf-8") as f:
                    files[rel] = f.read()

    code = {rel: strip_comments(text) for rel, text in files.items()}
    headers = {rel for rel in files if rel.endswith(".h")}
    operations = {h for h in headers if h != CATALOGUE and APPLICATION_USE.search(code[h])}
    pure = {h for h in headers if not APPLICATION_NAME.search(code[h])}

    def includes(rel):
        for number, line in enumerate(files[rel].splitlines(), 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)

    # The catalogue: application.h and every project header it reaches.
    catalogue = set()
    todo = [CATALOGUE] if CATALOGUE in files else []
    while todo:
        h = todo.pop()
        if h in catalogue:
            continue
        catalogue.add(h)
        todo.extend(inc for _, kind, inc in includes(h) if kind == '"' and inc in headers)

    gui = gui_class_headers()
    problems = []

    for rel in sorted(files):
        folder = folder_of(rel)
        rank = RANKS.get(folder)
        if rank is None:
            problems.append(f"{rel}: folder '{folder}' has no rank")
            continue
        core = rank < RANKS["ui"]
        if rel in catalogue and rel in operations:
            problems.append(f"{rel}: belongs to the state catalogue but declares operations (rule 2)")
        for number, kind, inc in includes(rel):
            where = f"{rel}:{number}: #include {'<' if kind == '<' else chr(34)}{inc}{'>' if kind == '<' else chr(34)}"
            if core:
                first = inc.split("/", 1)[0]
                if first == "ui" or first in GUI_MODULES or (kind == "<" and inc in gui):
                    problems.append(f"{where}: the core includes the widgets (rule 6)")
                    continue
            if kind != '"' or inc not in headers:
                continue
            target = folder_of(inc)
            if target == folder or inc == DISPATCHER or inc in catalogue:
                continue
            target_rank = RANKS.get(target, 0)
            if inc in operations:
                if target_rank >= rank:
                    problems.append(f"{where}: operations of '{target}' (rank {target_rank}) "
                                    f"from '{folder}' (rank {rank}) (rule 1)")
            elif target_rank >= rank and inc not in pure:
                problems.append(f"{where}: '{inc}' is not pure and lies above or beside '{folder}' (rule 3)")

    for p in problems:
        print(p)
    print(f"check-includes: {len(problems)} offending line(s) in {len(files)} files"
          + (" (report mode)" if report else ""))
    return 0 if report or not problems else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
