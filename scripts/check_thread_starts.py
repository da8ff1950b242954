#!/usr/bin/env python3
"""Finds threads our programs and the tests' support code start anywhere but
platform/thread_start.cpp. Every start goes through platform::StartThread,
which ends a test outside the thread lane, so a start of its own would let a
threaded test slip out of the thread checker's lane unnoticed. Prints each
offending line and exits 1 when there is one; --self-test checks that every
form of start is found and that declarations are not."""
import os
import re
import sys

from check_layers import report, source_lines, source_root

# tests/support is linked into every test, whatever its lane, so a start
# there hides from the lane's pattern, which reads only the test's own file.
FOLDERS = ("platform", "engine", "authoring", "gui", "console", "tools", os.path.join("tests", "support"))
THE_PLACE = os.path.join("platform", "thread_start.cpp")
THREAD = r"std::j?thread"
# A thread object made with work to run: a temporary (paren or brace), a
# named one with its work ("std::thread t(fn);", "std::jthread t{fn};"), or
# one assigned a temporary. A bare declaration ("std::thread t;") makes
# none, and a function returning a thread declares its parameters with a
# type ("std::thread Start(std::function<void()> fn)").
STARTS = (
    re.compile(THREAD + r"\s*[({]"),
    re.compile(THREAD + r"\s+\w+\s*\{\s*[^}\s]"),
    re.compile(THREAD + r"\s+\w+\s*\((?!\s*\)|\s*(const\s+)?[\w:]+(<[^>]*>)?(\s+|\s*[&*]+\s*)\w+\s*[,)=])"),
    re.compile(r"\bstd::async\b|\bpthread_create\b|\bQThread::create\b|\bnew\s+QThread\b"),
    # A QThread subclass starts its run() with start().
    re.compile(r"\bclass\s+\w+\s*(final\s*)?:\s*(public|protected|private)?\s*QThread\b"),
)
# A container of threads, whose emplace_back makes the thread in place.
THREAD_CONTAINER = re.compile(r"<\s*" + THREAD + r"\s*>\s*&?\s*(\w+)")
STARTED_ELSEWHERE = re.compile(r"StartThread\s*\(")


def code_of(line):
    return line.split("//")[0]


def file_faults(rel, lines):
    faults = []
    containers = set()
    for number, line in lines:
        code = code_of(line)
        containers.update(THREAD_CONTAINER.findall(code))
    for number, line in lines:
        code = code_of(line)
        found = any(start.search(code) for start in STARTS)
        for name in containers:
            match = re.search(r"\b" + name + r"\s*(\.|->)\s*(emplace_back|emplace|emplace_front)\s*\(", code)
            if match and not STARTED_ELSEWHERE.search(code[match.end():]):
                found = True
        if found:
            faults.append(f"{rel}:{number}: {line.strip()}  (start it through platform::StartThread)")
    return faults


def main():
    root = source_root()
    by_file = {}
    for _, _, rel, number, line in source_lines(root, FOLDERS):
        if rel != THE_PLACE:
            by_file.setdefault(rel, []).append((number, line))
    faults = []
    for rel, lines in by_file.items():
        faults += file_faults(rel, lines)
    return report(faults)


# Each form of start, and each line that must pass.
STARTING = (
    "auto t = std::thread([] {});",
    "std::thread t(fn);",
    "std::thread t(&Worker::Run, this);",
    "std::jthread t{fn};",
    "std::jthread worker([&] { Run(); });",
    "threads.push_back(std::thread{fn});",
    "std::vector<std::thread> pool;\npool.emplace_back([] {});",
    "std::vector<std::jthread> &pool = Pool();\npool.emplace_back(fn);",
    "auto f = std::async(std::launch::async, fn);",
    "pthread_create(&id, nullptr, fn, nullptr);",
    "auto *t = QThread::create(fn);",
    "QThread *t = new QThread;",
    "class Loader : public QThread {",
)
PASSING = (
    "std::thread thread_;",
    "std::thread t;",
    "std::thread StartThread(std::function<void()> fn);",
    "std::thread MakeWorker(const Options &options, int count);",
    "std::vector<std::thread> pool;\npool.emplace_back(platform::StartThread(fn));",
    "thread_ = platform::StartThread([this] { Run(); });",
    "if (QThread::currentThread() == app->thread()) {",
    "// std::thread t(fn); in a comment",
)


def self_test():
    failed = 0
    for text, wanted in [(t, True) for t in STARTING] + [(t, False) for t in PASSING]:
        lines = list(enumerate(text.split("\n"), 1))
        found = bool(file_faults("engine/sample.cpp", lines))
        if found != wanted:
            print(f"{'missed' if wanted else 'wrongly reported'}: {text!r}")
            failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(self_test() if sys.argv[1:] == ["--self-test"] else main())
