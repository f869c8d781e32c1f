#!/usr/bin/python3
"""Runs COMMAND with a tray to hide in: a StatusNotifierWatcher on the session
bus (start it inside `dbus-run-session`). Without a tray the program minimises
instead of hiding, so the figures of the hidden window need one.

Usage: dbus-run-session -- /usr/bin/python3 bench/gui/with_tray.py COMMAND [ARG...]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "gui"))
import tray_click_test  # noqa: E402  (the test's watcher, one copy of it)


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    watcher = subprocess.Popen(["/usr/bin/python3", "-c", tray_click_test.WATCHER],
                               stdout=subprocess.PIPE, text=True)
    try:
        if watcher.stdout.readline().strip() != "ready":
            print("with_tray: the watcher did not start", file=sys.stderr)
            return 1
        return subprocess.call(sys.argv[1:])
    finally:
        watcher.terminate()
        watcher.wait()


if __name__ == "__main__":
    sys.exit(main())
