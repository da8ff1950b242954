#!/usr/bin/env python3
"""Checks the include lines of our sources against the layer rule: a layer
includes only itself and the layers below it (inside gui/, GUI_FORBIDDEN
names what a folder may not include), and the folders named in QUALIFIED
write their includes from the source root. Prints each offending
line and exits 1 when there is one."""
import os
import re
import sys

# Lower rank = lower layer. The programs share a rank but never include
# each other.
RANKS = {"platform": 0, "resources": 0, "engine": 1, "authoring": 2, "console": 3, "tools": 3, "gui": 3}
# Inside the windowed program: the class-library layer stands under every
# form, and the dialogs and burn forms report back through its interfaces instead of
# including the main window, so a dialog builds and is tested without it.
GUI_FORBIDDEN = {
    "gui/vcl": ("gui/dialogs", "gui/burn", "gui/main"),
    "gui/dialogs": ("gui/main",),
    "gui/burn": ("gui/main",),
}
# Folders whose includes must name the header from the source root.
QUALIFIED = ("platform", "engine", "console", "tools", "gui")
# Folders a bare include may still be found in (the engine's include paths).
SEARCH = ("engine/image", "engine/writer", "engine/containers", "engine/device")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def resolve(root, source_dir, name):
    for base in (source_dir, root) + tuple(os.path.join(root, d) for d in SEARCH):
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(path):
            return os.path.relpath(path, root)
    return None


def source_root():
    return os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))


def source_lines(root, tops):
    """Yields (top folder, folder, path from the root, line number, line) for
    every line of the C++ sources under the given top folders."""
    for top in tops:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, file)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        yield top, folder, rel, number, line


def report(faults):
    """Prints each fault on a line; the exit status: 1 when there is one."""
    for fault in faults:
        print(fault)
    return 1 if faults else 0


def main():
    root = source_root()
    faults = []
    for top, folder, rel, number, line in source_lines(root, RANKS):
        match = INCLUDE.match(line)
        if not match:
            continue
        target = resolve(root, folder, match.group(1))
        if target is None:
            continue  # generated or a system header
        layer = target.split(os.sep)[0]
        if layer not in RANKS:
            continue
        where = f"{rel}:{number}: {line.strip()}"
        if RANKS[layer] > RANKS[top] or (RANKS[layer] == RANKS[top] and layer != top and RANKS[top] == 3):
            faults.append(f"{where}  ({top}/ may not include {layer}/)")
        elif any(
            rel.startswith(folder + "/") and target.startswith(banned + os.sep)
            for folder, banned_list in GUI_FORBIDDEN.items()
            for banned in banned_list
        ):
            faults.append(f"{where}  ({os.path.dirname(rel)}/ may not include {os.path.dirname(target)}/)")
        elif top in QUALIFIED and match.group(1) != target.replace(os.sep, "/"):
            faults.append(f"{where}  (write it as \"{target}\")")
    return report(faults)


def self_test():
    """Each include the windowed program's folders must not make, put in a
    scratch tree, is reported."""
    import subprocess
    import tempfile

    failed = 0
    pairs = (("gui/burn", "gui/main"), ("gui/dialogs", "gui/main"), ("gui/vcl", "gui/main"),
             ("gui/vcl", "gui/dialogs"), ("gui/vcl", "gui/burn"))
    for folder, banned in pairs:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in ((f"{banned}/target.h", "#pragma once\n"),
                              (f"{folder}/source.cpp", f'#include "{banned}/target.h"\n')):
                os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w", encoding="utf-8") as out:
                    out.write(text)
            run = subprocess.run([sys.executable, __file__, root], capture_output=True, text=True)
            if run.returncode != 1 or f"{folder}/ may not include {banned}/" not in run.stdout:
                print(f"an include from {folder}/ into {banned}/ passed: {run.stdout!r}")
                failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(self_test() if sys.argv[1:] == ["--self-test"] else main())
