#!/usr/bin/env python3
"""Runs several commands in interleaved rounds and compares them with ours.

    rounds.py [--runs N] [--warmup N] [--before CMD] [--version NAME=CMD ...]
              [--label TEXT] NAME COMMAND [NAME COMMAND ...]

One NAME must be "ours". Each round runs every command once, in an order
that turns by one place from round to round, so a busy moment of the machine
falls on all of them alike. --before runs (untimed) before every command,
for instance to remove an output and sync. For each command: the median wall
time, the median processor time (user + system) and the largest peak
memory; for each peer: the median over the rounds of ours/peer taken within
the same round, with the lowest and highest of those ratios. The header
names the date, the machine's load before and after, and the peers' versions
(--version NAME=COMMAND, its first output line).
"""
import argparse
import os
import tempfile
import statistics
import subprocess
import sys
import time


def run_once(command, before, record):
    if before:
        subprocess.run(before, shell=True, check=True)
    # GNU time measures the command alone: a child forked from this script
    # would count the script's own memory in its peak.
    status = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", "-o", record, "sh", "-c", command],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if status != 0:
        sys.exit("failed (%d): %s" % (status, command))
    with open(record) as figures:
        wall, user, system, peak = figures.read().split()[-4:]
    return float(wall), float(user) + float(system), int(peak)


def version_line(command):
    try:
        out = subprocess.run(command, shell=True, capture_output=True, text=True, timeout=30)
        text = (out.stdout + out.stderr).strip().splitlines()
        return text[0].strip() if text else "?"
    except Exception:  # a peer that says nothing about itself
        return "?"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--before", default="")
    parser.add_argument("--version", dest="versions", action="append", default=[])
    parser.add_argument("--label", default="")
    parser.add_argument("pairs", nargs="+")
    args = parser.parse_args()
    if len(args.pairs) % 2:
        sys.exit("NAME COMMAND pairs expected")
    commands = list(zip(args.pairs[0::2], args.pairs[1::2]))
    names = [name for name, _ in commands]
    if "ours" not in names:
        sys.exit('one command must be named "ours"')

    record = os.path.join(tempfile.mkdtemp(prefix="rounds-"), "time.out")
    load_before = os.getloadavg()
    for _ in range(args.warmup):
        for _, command in commands:
            run_once(command, args.before, record)
    rows = {name: [] for name in names}
    for round_number in range(args.runs):
        turn = round_number % len(commands)
        for name, command in commands[turn:] + commands[:turn]:
            rows[name].append(run_once(command, args.before, record))
    load_after = os.getloadavg()
    os.remove(record)
    os.rmdir(os.path.dirname(record))

    print("%s%s, %d interleaved rounds, load %.1f before, %.1f after (%d cores)" % (
        args.label + ": " if args.label else "", time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        args.runs, load_before[0], load_after[0], os.cpu_count()))
    for item in args.versions:
        name, _, command = item.partition("=")
        print("  %s: %s" % (name, version_line(command)))
    for name in names:
        r = rows[name]
        print("  %-14s wall %8.3f s  cpu %8.3f s  peak %8d KB" % (
            name, statistics.median(x[0] for x in r), statistics.median(x[1] for x in r), max(x[2] for x in r)))
    ours = rows["ours"]
    for name in names:
        if name == "ours":
            continue
        for label, i in (("wall", 0), ("cpu", 1)):
            ratios = [o[i] / p[i] for o, p in zip(ours, rows[name]) if p[i] > 0]
            if ratios:
                print("  ours/%-9s %-4s median %.2f  (rounds %.2f-%.2f)" % (
                    name, label, statistics.median(ratios), min(ratios), max(ratios)))


main()
