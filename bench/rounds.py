#!/usr/bin/env python3
"""Runs several commands in interleaved rounds and compares them with ours.

    rounds.py [--runs N] [--warmup N] [--before CMD] [--version NAME=CMD ...]
              [--ratio A/B ...] [--aside NAME ...] [--own-time NAME=WORD ...] [--label TEXT]
              NAME COMMAND [NAME COMMAND ...]

One NAME must be "ours". Each round runs every command once, in an order
that turns by one place from round to round, so a busy moment of the machine
falls on all of them alike. --before runs (untimed) before every command,
for instance to remove an output and sync. For each command: the median wall
time, the median processor time (user + system) and the largest peak
memory; for each peer: the median over the rounds of ours/peer taken within
the same round, with the lowest and highest of those ratios. The header
names the date, the machine's load before and after, and the peers' versions
(--version NAME=COMMAND, its first output line).

--ratio A/B adds a same-round ratio between any two figures, each side a
NAME or NAME-NAME (the first's figure less the second's in the same round):
for instance what two programs cost beyond a trivial input,
--ratio window-window-tiny/console-console-tiny (and the same of the
largest peaks). --aside NAME runs a command in the rounds for such ratios
without comparing ours with it directly.

--own-time NAME=WORD takes NAME's wall time from its own report, a line
"WORD SECONDS s" on its standard output, for a program whose start-up is
not what is measured (a window program that times its burn from the click
to the end); its processor time and peak remain those of the whole run.
"""
import argparse
import atexit
import os
import shutil
import tempfile
import statistics
import subprocess
import sys
import time


def run_once(command, before, record, own_word=None):
    if before:
        subprocess.run(before, shell=True, check=True)
    # GNU time gives the peak memory of the command alone (a child forked
    # from this script would count the script's own memory in its peak).
    # The wall and processor times come from the shell's time keyword, to
    # the millisecond and around the command only: timed from here they
    # took in starting GNU time and the shell, tens of milliseconds on a
    # busy machine, which drowned the ratios of short runs.
    out = '"$0.out"' if own_word else "/dev/null"
    script = 'TIMEFORMAT="%%3R %%3U %%3S"; { time { %s\n} >%s 2>"$0.err"; } 2>"$0.times"' % (command, out)
    status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", record, "bash", "-c", script, record],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    with open(record + ".err", errors="replace") as errors:
        said = errors.read().strip().splitlines()
    os.remove(record + ".err")
    if status != 0:
        # What the command said last tells a full disk from a fault.
        sys.exit("failed (%d): %s%s" % (status, command, "".join("\n  " + line for line in said[-5:])))
    with open(record) as figures:
        peak = figures.read().split()[-1]
    with open(record + ".times") as figures:
        wall, user, system = figures.read().split()[-3:]
    os.remove(record + ".times")
    if own_word:
        with open(record + ".out", errors="replace") as report:
            own = [line.split() for line in report if line.startswith(own_word + " ")]
        os.remove(record + ".out")
        if not own or len(own[-1]) != 3 or own[-1][2] != "s":
            sys.exit('no "%s SECONDS s" line from: %s' % (own_word, command))
        return float(own[-1][1]), float(user) + float(system), int(peak), float(wall)
    return float(wall), float(user) + float(system), int(peak), float(wall)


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
    parser.add_argument("--ratio", dest="ratios", action="append", default=[])
    parser.add_argument("--aside", action="append", default=[])
    parser.add_argument("--own-time", dest="own_times", action="append", default=[])
    parser.add_argument("--label", default="")
    parser.add_argument("pairs", nargs="+")
    args = parser.parse_args()
    if len(args.pairs) % 2:
        sys.exit("NAME COMMAND pairs expected")
    commands = list(zip(args.pairs[0::2], args.pairs[1::2]))
    names = [name for name, _ in commands]
    if "ours" not in names:
        sys.exit('one command must be named "ours"')
    def term(side):
        # Names may hold dashes themselves: the side is split where both
        # halves name commands.
        if side in names:
            return [side]
        for at in range(len(side)):
            if side[at] == "-" and side[:at] in names and side[at + 1:] in names:
                return [side[:at], side[at + 1:]]
        return None

    extra = []
    for text in args.ratios:
        sides = [term(side) for side in text.split("/")]
        if len(sides) != 2 or None in sides:
            sys.exit("--ratio %s: A/B expected, each a NAME or NAME-NAME of the commands" % text)
        extra.append((text, sides))

    if any(name not in names or name == "ours" for name in args.aside):
        sys.exit("--aside NAME expected, NAME one of the commands but ours")
    own_words = dict(item.partition("=")[::2] for item in args.own_times)
    if any(name not in names or not word for name, word in own_words.items()):
        sys.exit("--own-time NAME=WORD expected, NAME one of the commands")
    scratch = tempfile.mkdtemp(prefix="rounds-")
    atexit.register(shutil.rmtree, scratch, True)  # also when a command fails
    record = os.path.join(scratch, "time.out")
    load_before = os.getloadavg()
    for _ in range(args.warmup):
        for name, command in commands:
            run_once(command, args.before, record, own_words.get(name))
    rows = {name: [] for name in names}
    for round_number in range(args.runs):
        turn = round_number % len(commands)
        for name, command in commands[turn:] + commands[:turn]:
            rows[name].append(run_once(command, args.before, record, own_words.get(name)))
    load_after = os.getloadavg()

    print("%s%s, %d interleaved rounds, load %.1f before, %.1f after (%d cores)" % (
        args.label + ": " if args.label else "", time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        args.runs, load_before[0], load_after[0], os.cpu_count()))
    for item in args.versions:
        name, _, command = item.partition("=")
        print("  %s: %s" % (name, version_line(command)))
    for name in names:
        r = rows[name]
        print("  %-14s %s %8.3f s  cpu %8.3f s  peak %8d KB%s" % (
            name, "own " if name in own_words else "wall", statistics.median(x[0] for x in r),
            statistics.median(x[1] for x in r), max(x[2] for x in r),
            "  (whole run %.3f s)" % statistics.median(x[3] for x in r) if name in own_words else ""))
    ours = rows["ours"]
    for name in names:
        if name == "ours" or name in args.aside:
            continue
        for label, i in (("wall", 0), ("cpu", 1)):
            ratios = [o[i] / p[i] for o, p in zip(ours, rows[name]) if p[i] > 0]
            if ratios:
                print("  ours/%-9s %-4s median %.2f  (rounds %.2f-%.2f)" % (
                    name, label, statistics.median(ratios), min(ratios), max(ratios)))

    def figure(side, round_number, i):
        value = rows[side[0]][round_number][i]
        return value - rows[side[1]][round_number][i] if len(side) == 2 else value

    for text, (top, bottom) in extra:
        for label, i in (("wall", 0), ("cpu", 1)):
            pairs = [(figure(top, r, i), figure(bottom, r, i)) for r in range(args.runs)]
            print("  %s %-4s median %.3f s / %.3f s" % (text, label, statistics.median(a for a, _ in pairs),
                                                       statistics.median(b for _, b in pairs)), end="")
            shares = [a / b for a, b in pairs if b > 0]
            print(", ratio median %.2f  (rounds %.2f-%.2f)" % (statistics.median(shares), min(shares), max(shares))
                  if shares else ", no ratio (the second is not above 0)")
        # Peaks are the largest of all rounds, so their sides are taken whole.
        peaks = [max(x[2] for x in rows[side[0]]) - (max(x[2] for x in rows[side[1]]) if len(side) == 2 else 0)
                 for side in (top, bottom)]
        print("  %s peak %d KB / %d KB%s" % (text, peaks[0], peaks[1],
                                             ", ratio %.2f" % (peaks[0] / peaks[1]) if peaks[1] > 0 else ""))


main()
