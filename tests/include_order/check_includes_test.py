#!/usr/bin/env python3
"""The include-order check names exactly the offending lines of a small tree with one fault of each kind."""

import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, "..", "..", "scripts", "check-includes.py")
tree = os.path.join(here, "bad_src")

strict = subprocess.run([sys.executable, script, tree], capture_output=True, text=True)
report = subprocess.run([sys.executable, script, "--report", tree], capture_output=True, text=True)
lines = sorted(l for l in strict.stdout.splitlines() if not l.startswith("check-includes:"))
expected = sorted([
    "player/player.h: belongs to the state catalogue but declares operations (rule 2)",
    'playlist/add.cpp:2: #include "player/transport.h": operations of \'player\' (rank 5) from \'playlist\' (rank 4) (rule 1)',
    "playlist/add.cpp:3: #include \"radio/station.h\": 'radio/station.h' is not pure and lies above or beside 'playlist' (rule 3)",
    "playlist/add.cpp:4: #include <QWidget>: the core includes the widgets (rule 6)",
    'refresh/refresh.cpp:1: #include "radio/connect.h": operations of \'radio\' (rank 7) from \'refresh\' (rank 7) (rule 1)',
])
failures = []
if strict.returncode != 1:
    failures.append(f"strict mode exit status {strict.returncode}, expected 1")
if report.returncode != 0:
    failures.append(f"report mode exit status {report.returncode}, expected 0")
if lines != expected:
    failures.append("offending lines differ:\n  got:\n    " + "\n    ".join(lines) +
                    "\n  expected:\n    " + "\n    ".join(expected))
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
