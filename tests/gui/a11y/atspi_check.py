#!/usr/bin/python3
"""The desktop program as a screen reader meets it, through AT-SPI.

names: every visible control of the main window and of each dialog (the key
       editor, the profile manager, the firmware update dialog, the about
       box) has a name; prints the unnamed ones per window and fails on any.
tab:   real Tab, arrow and Space presses (xdotool) move the focus through
       the main window's controls and over the keyboard picture, and Space
       opens the editor of the key that has the focus.

Each run has its own session bus (dbus-run-session), accessibility bus, X
server (Xvfb picks a free display), folders and simulated keyboard.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77  # ctest's SKIP_RETURN_CODE
TIMEOUT = 45.0  # generous: CI runs many tests at once

# The roles a user acts on; labels and pictures say what they show.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "slider",
    "spin button", "text", "entry", "password text", "list", "list box", "table",
    "tree table", "tree", "menu item", "check menu item", "radio menu item", "page tab",
    "scroll bar", "link",
}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # the tree changes under the walk: look again
            found = None
        if found:
            return found
        time.sleep(0.1)
    fail("timed out waiting for " + what)


class Session:
    """Xvfb, the accessibility bus and the program on the simulated keyboard."""

    def __init__(self, program):
        self.program = program
        self.home = tempfile.mkdtemp(prefix="t740-a11y-")
        self.children = []
        display = self.start_display()
        run = os.path.join(self.home, "run")
        os.mkdir(run, 0o700)
        self.env = dict(os.environ, DISPLAY=":" + display, HOME=self.home, XDG_RUNTIME_DIR=run,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_DATA_HOME=os.path.join(self.home, "data"),
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        QT_ACCESSIBILITY="1", LC_ALL="C.UTF-8", LANG="C.UTF-8",
                        T740LMX_SIM="socket=off")
        os.environ.update(DISPLAY=self.env["DISPLAY"])
        # The accessibility bus, which the program and pyatspi find on the
        # session bus.
        self.children.append(subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
            stderr=subprocess.DEVNULL))
        import pyatspi  # after the bus is there
        self.atspi = pyatspi
        # A start that finds no display (a loaded machine has been seen to
        # refuse the first connection) ends at once: start it again.
        for _ in range(3):
            self.app_process = self.start([])
            wait_for("the program on the accessibility bus",
                     lambda: self.application() is not None or self.app_process.poll() is not None)
            if self.app_process.poll() is None:
                break
            time.sleep(1)

    def start_display(self):
        """A display of our own, at a number picked at random so that tests
        running side by side miss each other; Xvfb refuses a number in use,
        and one that exits has lost it."""
        rng = random.Random(os.getpid() ^ int(time.time() * 1000))
        for _ in range(10):
            display = str(rng.randrange(200, 2000))
            if os.path.exists("/tmp/.X%s-lock" % display):
                continue
            with open(os.path.join(self.home, "xvfb.log"), "ab") as log:
                # No auto-repeat: a key held by a slow machine stays one press.
                xvfb = subprocess.Popen(["Xvfb", ":" + display, "-screen", "0", "1400x900x24",
                                         "-nolisten", "tcp", "-ardelay", "100000"], stderr=log)
            env = dict(os.environ, DISPLAY=":" + display)
            deadline = time.monotonic() + 10
            while xvfb.poll() is None and time.monotonic() < deadline:
                if subprocess.run(["xdotool", "getdisplaygeometry"], env=env,
                                  capture_output=True).returncode == 0:
                    break
                time.sleep(0.1)
            time.sleep(0.3)
            if xvfb.poll() is None:  # still ours
                self.children.append(xvfb)
                return display
            xvfb.wait()
        fail("Xvfb did not start")

    def start(self, args, accessible=True):
        env = dict(self.env)
        if not accessible:
            # A start that only hands its request to the running one.
            del env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"], env["QT_ACCESSIBILITY"]
        with open(os.path.join(self.home, "program.log"), "ab") as log:
            p = subprocess.Popen([self.program, "--simulate"] + args, env=env,
                                 stdout=subprocess.DEVNULL, stderr=log)
        self.children.append(p)
        return p

    def close(self):
        for p in reversed(self.children):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def application(self):
        desktop = self.atspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "t740lmx":
                return app
        return None

    def window(self, pattern):
        """The shown top-level window whose title matches."""
        app = self.application()
        if app is None:
            return None
        for w in app:
            if w is not None and re.search(pattern, w.name or "") and self.showing(w) and \
                    w.childCount > 0:
                return w
        return None

    def ready(self, window):
        """The window takes input: the cover it wears while the keyboard's
        first reads run has gone."""
        box = window.queryComponent().getExtents(0)
        for i in range(window.childCount):
            child = window.getChildAtIndex(i)
            if child is not None and self.showing(child) and \
                    child.getRoleName() not in CONTROL_ROLES:
                e = child.queryComponent().getExtents(0)
                if (e.width, e.height) == (box.width, box.height):
                    return False
        return True

    def focus_window(self, window):
        """Without a window manager a window mapped late may miss the
        keyboard: give it the input focus, as a desktop would."""
        if window.getState().contains(self.atspi.STATE_ACTIVE):
            return
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % window.name,
                        "windowfocus"], env=self.env, capture_output=True)
        wait_for("the window's keyboard focus",
                 lambda: window.getState().contains(self.atspi.STATE_ACTIVE))

    def showing(self, acc):
        return acc.getState().contains(self.atspi.STATE_SHOWING)

    def walk(self, acc):
        """Every shown accessible under acc."""
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is None or not self.showing(child):
                continue
            yield child
            yield from self.walk(child)

    def find(self, root, role, pattern):
        for acc in self.walk(root):
            if acc.getRoleName() == role and re.search(pattern, acc.name or "", re.I):
                return acc
        return None

    def press(self, acc):
        action = acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        index = names.index("press") if "press" in names else 0
        action.doAction(index)

    def focused(self, root):
        for acc in self.walk(root):
            if acc.getState().contains(self.atspi.STATE_FOCUSED):
                return acc
        return None

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), env=self.env, check=True)


def describe(acc):
    return "%s at %s" % (acc.getRoleName(), acc.queryComponent().getExtents(0))


def unnamed_controls(session, window):
    return [acc for acc in session.walk(window)
            if acc.getRoleName() in CONTROL_ROLES and not (acc.name or "").strip()]


MAIN = r"^T740LMX Mechanical Keyboard$"


def check_names(session):
    counts = {}
    failures = []

    def survey(label, window):
        # The window paints in steps: wait until its controls stop appearing.
        previous = -1
        for _ in range(20):
            shown = sum(1 for _ in session.walk(window))
            if shown == previous:
                break
            previous = shown
            time.sleep(0.15)
        missing = unnamed_controls(session, window)
        total = sum(1 for a in session.walk(window) if a.getRoleName() in CONTROL_ROLES)
        counts[label] = (len(missing), total)
        for acc in missing:
            failures.append("%s: unnamed %s" % (label, describe(acc)))

    main = wait_for("the main window", lambda: session.window(MAIN))
    wait_for("the keyboard's buttons", lambda: session.find(main, "push button", r"^Profile 1$"))
    wait_for("the window to take input", lambda: session.ready(main))
    session.focus_window(main)
    survey("main window", main)

    # The lighting view shows its own controls.
    switch = wait_for("the lighting switch", lambda: session.find(main, "push button",
                                                                  r"^Lighting view$"))
    session.press(switch)
    wait_for("the lighting controls", lambda: session.find(main, "slider", r"^Brightness$"))
    survey("main window, lighting view", main)
    session.press(switch)
    wait_for("the key view", lambda: session.find(main, "slider", r"^Brightness$") is None)

    key = wait_for("a key button", lambda: session.find(main, "push button", r"^A, "))
    session.press(key)
    editor = wait_for("the key editor", lambda: session.window(r"^Choose a new function"))
    survey("key editor", editor)
    for page in ("Macro", "Multimedia", "Function"):
        session.press(wait_for(page, lambda: session.find(editor, "push button", "^%s$" % page)))
        time.sleep(0.3)
        survey("key editor, %s page" % page, editor)
    session.press(session.find(editor, "push button", r"^Cancel$"))
    wait_for("the editor to close", lambda: session.window(r"^Choose a new function") is None)

    manager = wait_for("the profile manager button",
                       lambda: next((a for a in session.walk(main)
                                     if a.getRoleName() == "push button" and
                                     a.description.startswith("Current profile")), None))
    session.press(manager)
    # It bears the main window's title: it is the window with the list.
    def manager_window():
        return next((w for w in session.application() if session.showing(w) and
                     session.find(w, "tree", ".")), None)
    dialog = wait_for("the profile manager", manager_window)
    survey("profile manager", dialog)
    session.press(session.find(dialog, "push button", r"^Cancel$"))
    wait_for("the profile manager to close", lambda: manager_window() is None)

    update = session.start(["--firmware-update"], accessible=False)
    if update.wait(TIMEOUT) != 0:
        fail("the second start with --firmware-update failed")
    dialog = wait_for("the firmware update dialog", lambda: session.window(r"^Firmware Update$"))
    survey("firmware update dialog", dialog)
    session.press(session.find(dialog, "push button", r"^Cancel$"))

    # Qt keeps popup menus out of the tree: About is the one above Quit, the last.
    session.press(wait_for("the menu button", lambda: session.find(main, "push button", r"^Menu$")))
    time.sleep(0.5)
    session.key("Up", "Up", "Return")
    box = wait_for("the about box", lambda: session.window(r"^About$"))
    survey("about box", box)

    for label, (missing, total) in counts.items():
        print("%-32s %3d unnamed of %3d controls" % (label, missing, total))
    if failures:
        fail("controls without a name:\n  " + "\n  ".join(failures))


def check_tab(session):
    main = wait_for("the main window", lambda: session.window(MAIN))
    wait_for("the keyboard's buttons", lambda: session.find(main, "push button", r"^Profile 1$"))
    wait_for("the window to take input", lambda: session.ready(main))
    session.focus_window(main)

    def where(acc):
        e = acc.queryComponent().getExtents(0)
        return (acc.name, e.x, e.y, e.width, e.height)

    def focus_after(*keys):
        before = session.focused(main)
        before_at = where(before) if before else None
        session.key(*keys)
        return wait_for("the focus to move with %s from %r (window %s)" % (
            " ".join(keys), before_at,
            "active" if main.getState().contains(session.atspi.STATE_ACTIVE) else "inactive"),
            lambda: (lambda f: f if f is not None and where(f) != before_at else None)(
                session.focused(main)))

    # Tab goes round the window to the first profile (where it starts
    # depends on what had the focus when the window opened) ...
    for _ in range(60):
        if focus_after("Tab").name == "Profile 1":
            break
    else:
        fail("Tab never reached Profile 1")
    # ... then meets the other profiles, then the keyboard picture.
    seen = [focus_after("Tab").name for _ in range(2)]
    if seen != ["Profile 2", "Profile 3"]:
        fail("Tab went from Profile 1 through %s, not the other profiles" % seen)
    first_key = focus_after("Tab")
    if not re.search(r", (not )?assigned", first_key.name):
        fail("after the profiles Tab reached %r, not a key" % first_key.name)
    # The picture is one stop: the arrows walk it, and Tab leaves it.
    right = focus_after("Right")
    if right.name == first_key.name or not re.search(r", (not )?assigned", right.name):
        fail("Right went from %r to %r" % (first_key.name, right.name))
    back = focus_after("Left")
    if back.name != first_key.name:
        fail("Left after Right came to %r, not %r" % (back.name, first_key.name))
    down = focus_after("Down")
    if not re.search(r", (not )?assigned", down.name):
        fail("Down left the keyboard for %r" % down.name)
    after = focus_after("Tab")
    if re.search(r", (not )?assigned", after.name):
        fail("Tab stayed on the keyboard (%r)" % after.name)
    # Shift+Tab comes back to the key that had the focus.
    if focus_after("shift+Tab").name != down.name:
        fail("Shift+Tab did not return to %r" % down.name)

    # Space on a key opens its editor, whose key box takes the focus and
    # lets Tab go on to the next control.
    key_name = down.name.split(",")[0]
    session.key("space")
    editor = wait_for("the editor of %s" % key_name,
                      lambda: session.window(r"^Choose a new function"))
    box = wait_for("the key box's focus", lambda: (
        lambda f: f if f is not None and f.name == "New key" else None)(session.focused(editor)))
    session.key("Tab")
    moved = wait_for("the focus to leave the key box", lambda: (
        lambda f: f if f is not None and f.name != box.name else None)(session.focused(editor)))
    print("Tab: profiles, %r, Right %r, Down %r, out to %r; in the editor %r -> %r" % (
        first_key.name, right.name, down.name, after.name, box.name, moved.name))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["names", "tab"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--skip", action="store_true", help="skip (a build that cannot run it)")
    args = parser.parse_args()
    if args.skip:
        print("skipped: the program runs as a child outside ThreadSanitizer")
        return SKIP
    for tool in ("Xvfb", "xdotool", "dbus-run-session"):
        if shutil.which(tool) is None:
            fail(tool + " is missing (scripts/packages)")
    if os.environ.get("T740_A11Y_BUS") != "private":
        env = dict(os.environ, T740_A11Y_BUS="private")
        return subprocess.call(["dbus-run-session", "--", sys.executable] + sys.argv, env=env)
    session = Session(args.program)
    try:
        (check_names if args.mode == "names" else check_tab)(session)
    except SystemExit:
        # What the program said, for the failure's reader.
        for name in ("program.log", "xvfb.log"):
            with open(os.path.join(session.home, name), errors="replace") as log:
                print("%s:\n%s" % (name, log.read()[-3000:]), file=sys.stderr)
        print("Xvfb %s" % ("running" if session.children[0].poll() is None else
                           "ended with %s" % session.children[0].returncode), file=sys.stderr)
        raise
    finally:
        session.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
