#!/usr/bin/env python3
"""Interruptions at random moments, counted: what they leave beside the tables.

1. SIGNALS runs of "folva --all" over older tables of ENTRIES tiny entries,
   each ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE (the reader of its
   output going) at a random moment of its first half second; after each,
   every table must be the older one or the new one and no temporary file
   (.NAME.txt.XXXXXX) may be left.
2. KILLS runs of "folva 1" replacing the table of one entry of 2000 lines,
   each ended by SIGKILL at a random moment of its run; SIGKILL cannot be
   caught, so a temporary file may be left, but the next run that writes
   the table must remove it: after each killed run, one more run, and then
   no temporary file may be left.

Usage: interruptions.py FOLVA [UNNAMED_SHIM]
  UNNAMED_SHIM: the test library that hides /proc/self/fd/ (preloaded, so
  that the temporary files are named from the start).
  SIGNALS=N (default 200), KILLS=N (default 600), ENTRIES=N (default 20000).
Prints the counts; exits 1 when a table was torn or a temporary file
outlived the next run.
"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def index_bytes(names, start, end, step):
    def pair(thousandths):
        high, low = thousandths >> 16, thousandths & 0xFFFF
        return bytes([high & 0xFF, high >> 8, low & 0xFF, low >> 8])

    header = bytearray(128)
    header[0:2] = (len(names) + 1).to_bytes(2, "little")
    records = [bytes(header)]
    for name in names:
        record = bytearray(128)
        record[0:8] = name.encode().ljust(8, b" ")
        record[18:22] = pair(start)
        record[22:26] = pair(end)
        record[30:34] = pair(step)
        records.append(bytes(record))
    return b"".join(records)


def samples(n):
    return b"".join(((i * 37) % 65536).to_bytes(2, "little") for i in range(n))


def temporaries(directory):
    return [name for name in os.listdir(directory) if name.startswith(".")]


def environment(shim):
    env = dict(os.environ)
    if shim:
        env["LD_PRELOAD"] = shim
    return env


def default_signals():
    # The program starts with the signals at their defaults, whatever this
    # script's parent ignores.
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
        signal.signal(number, signal.SIG_DFL)


def signals_during_all(folva, shim, rounds, entries):
    old = b"an older table\r\n"
    failures = 0
    left = 0
    statuses = {}
    with tempfile.TemporaryDirectory(prefix="folva-interrupt-") as directory:
        names = ["E%d" % i for i in range(1, entries + 1)]
        with open(os.path.join(directory, "INDEX"), "wb") as f:
            f.write(index_bytes(names, 10000, 10100, 20))
        data = samples(5)
        for name in names:
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        subprocess.run([folva, "1"], cwd=directory, env=environment(shim), check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(directory, "E1.txt"), "rb") as f:
            new = f.read()
        choices = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE]
        for round_number in range(rounds):
            for name in names:
                with open(os.path.join(directory, name + ".txt"), "wb") as f:
                    f.write(old)
            number = choices[round_number % len(choices)]
            process = subprocess.Popen([folva, "--all"], cwd=directory, env=environment(shim),
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       preexec_fn=default_signals)
            time.sleep(random.uniform(0, 0.5))
            if number == signal.SIGPIPE:
                process.stdout.close()
            else:
                process.send_signal(number)
                process.stdout.read()
                process.stdout.close()
            status = process.wait()
            statuses[status] = statuses.get(status, 0) + 1
            found = temporaries(directory)
            left += len(found)
            torn = 0
            for name in names:
                with open(os.path.join(directory, name + ".txt"), "rb") as f:
                    table = f.read()
                torn += table not in (old, new)
            if found or torn:
                failures += 1
                print("  round %d, signal %d: %d temporary files, %d torn tables"
                      % (round_number, number, len(found), torn))
                for name in found:
                    os.remove(os.path.join(directory, name))
    print("%d signals during --all over %d older tables: %d temporary files left, "
          "%d rounds failed; statuses %s" % (rounds, entries, left, failures, statuses))
    return failures == 0


def kills_of_a_replacement(folva, shim, rounds):
    left_by_kill = 0
    left_after_next = 0
    killed = 0
    with tempfile.TemporaryDirectory(prefix="folva-kill-") as directory:
        with open(os.path.join(directory, "INDEX"), "wb") as f:
            f.write(index_bytes(["D"], 10000, 10000 + 20 * 2000, 20))
        with open(os.path.join(directory, "D"), "wb") as f:
            f.write(samples(2000))
        env = environment(shim)
        start = time.monotonic()
        subprocess.run([folva, "1"], cwd=directory, env=env, check=True, stdout=subprocess.DEVNULL)
        span = time.monotonic() - start
        for _ in range(rounds):
            process = subprocess.Popen([folva, "1"], cwd=directory, env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(random.uniform(0, span))
            process.kill()
            killed += process.wait() == -signal.SIGKILL
            left_by_kill += len(temporaries(directory))
            subprocess.run([folva, "1"], cwd=directory, env=env, check=True,
                           stdout=subprocess.DEVNULL)
            after = temporaries(directory)
            left_after_next += len(after)
            for name in after:
                os.remove(os.path.join(directory, name))
    print("%d SIGKILLs of a replacement (%.1f ms a run, %d ended by the kill): %d temporary "
          "files left, %d of them outliving the next run" % (rounds, span * 1000, killed,
                                                              left_by_kill, left_after_next))
    return left_after_next == 0


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().split("\n\n")[2], file=sys.stderr)
        return 2
    folva = os.path.realpath(sys.argv[1])
    shim = os.path.realpath(sys.argv[2]) if len(sys.argv) == 3 else ""
    print("temporary files: %s" % ("named (shim)" if shim else "as the system gives them"))
    ok = signals_during_all(folva, shim, int(os.environ.get("SIGNALS", "200")),
                            int(os.environ.get("ENTRIES", "20000")))
    ok = kills_of_a_replacement(folva, shim, int(os.environ.get("KILLS", "600"))) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
