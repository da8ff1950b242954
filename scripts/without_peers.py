#!/usr/bin/env python3
"""Runs a command with a PATH that holds none of the test peers.

The PATH is one folder of links to every program on the usual PATH except
the programs that the test packages of install-deps.sh install, so a test
that runs a peer it did not declare fails here. The quick lane must pass
this way:
    cd build/asan && ../../scripts/without_peers.py ctest -L unit -j 4
"""
import os
import subprocess
import sys
import tempfile


def peer_files(scripts):
    """The files of the test packages, links resolved: a program reached
    through a link of its own (mcopy -> mtools, /etc/alternatives) is a
    peer too."""
    packages = subprocess.run([os.path.join(scripts, "install-deps.sh"), "--list-test"],
                              check=True, capture_output=True, text=True).stdout.split()
    listing = subprocess.run(["dpkg", "-L", *packages], capture_output=True, text=True).stdout
    return {os.path.realpath(line) for line in listing.splitlines() if line.startswith("/")}


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: without_peers.py command [arguments]")
    peers = peer_files(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory(prefix="orvek-no-peers-") as bin_dir:
        for folder in os.environ.get("PATH", "").split(os.pathsep):
            if not os.path.isdir(folder):
                continue
            for name in sorted(os.listdir(folder)):
                real = os.path.realpath(os.path.join(folder, name))
                link = os.path.join(bin_dir, name)
                if real in peers or os.path.lexists(link):
                    continue
                if os.path.isfile(real) and os.access(real, os.X_OK):
                    os.symlink(real, link)
        env = dict(os.environ, PATH=bin_dir)
        sys.exit(subprocess.run(sys.argv[1:], env=env).returncode)


if __name__ == "__main__":
    main()
