#!/usr/bin/env python3
"""Finds threads our programs start anywhere but platform/thread_start.cpp.
Every start goes through platform::StartThread, which ends a test outside
the thread lane, so a start of its own would let a threaded test slip out
of the thread checker's lane unnoticed. Prints each offending line and
exits 1 when there is one."""
import os
import re
import sys

from check_layers import report, source_lines, source_root

FOLDERS = ("platform", "engine", "authoring", "gui", "console", "tools")
THE_PLACE = os.path.join("platform", "thread_start.cpp")
# A thread object made with work to run (a bare member declaration makes
# none), or the other ways a thread begins.
START = re.compile(r"std::j?thread\s*[({]|std::async\b|pthread_create\b|QThread::create\b|new\s+QThread\b")


def main():
    root = source_root()
    faults = []
    for _, _, rel, number, line in source_lines(root, FOLDERS):
        if rel != THE_PLACE and START.search(line.split("//")[0]):
            faults.append(f"{rel}:{number}: {line.strip()}  (start it through platform::StartThread)")
    return report(faults)


if __name__ == "__main__":
    sys.exit(main())
