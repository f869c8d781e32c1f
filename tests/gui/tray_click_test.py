#!/usr/bin/env python3
"""A click on the tray icon opens the window, as a StatusNotifierItem host sends it;
a tray that goes away leaves the window where it can be found.

Runs inside a private session bus (dbus-run-session) with a small
StatusNotifierWatcher of its own and a private X server: the program starts
into the tray on the simulated keyboard, registers its item with the watcher,
and Activate (what every such host sends for a single click) must map its
window. Started again, it must map its window once the watcher ends. Exit
status 77 skips the test.
"""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

WATCHER = r'''
import sys
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

IFACE = "org.kde.StatusNotifierWatcher"

class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.items = []

    @dbus.service.method(IFACE, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        path = "/StatusNotifierItem"
        if service.startswith("/"):
            service, path = sender, service
        self.items.append(service + path)
        print(service, path, flush=True)
        self.StatusNotifierItemRegistered(service + path)

    @dbus.service.method(IFACE, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(IFACE, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    def props(self):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0)}

    # Qt reads the properties through its introspection, so they are listed.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
    def Introspect(self):
        return """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
</interface><interface name="org.freedesktop.DBus.Properties">
<method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
<method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
</interface></node>"""

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props()[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props()

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName(IFACE, bus)
watcher = Watcher(bus)
print("ready", flush=True)
GLib.MainLoop().run()
'''


def fail(message):
    print("FAIL:", message, flush=True)
    sys.exit(1)


def read_line(pipe, seconds):
    """One line from a child's output, or "" when none comes in time."""
    ready, _, _ = select.select([pipe], [], [], seconds)
    return pipe.readline() if ready else ""


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def main():
    if os.environ.get("T740_SKIP_CHILDREN") == "1":
        print("starts the program as a child: runs outside ThreadSanitizer")
        return 77
    program = sys.argv[1]
    for tool in ("Xvfb", "xdotool", "gdbus"):
        if not shutil.which(tool):
            fail(tool + " is missing (scripts/packages installs it)")
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        fail("run me under dbus-run-session")

    folder = tempfile.mkdtemp(prefix="t740-trayclick-")
    children = []
    try:
        run = os.path.join(folder, "run")
        os.mkdir(run, 0o700)
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.update({"HOME": folder, "XDG_RUNTIME_DIR": run,
                    "XDG_CONFIG_HOME": os.path.join(folder, "config"),
                    "XDG_DATA_HOME": os.path.join(folder, "data"),
                    "T740LMX_SIM": "socket=off", "LC_ALL": "C", "QT_QPA_PLATFORM": "xcb"})

        # An X server on a display number nobody else uses.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                 "-screen", "0", "1400x900x24"], pass_fds=(write_end,),
                                stderr=subprocess.DEVNULL)
        children.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            display = f.readline().strip()
        if not display:
            fail("Xvfb did not start")
        env["DISPLAY"] = ":" + display

        watcher = subprocess.Popen([sys.executable, "-c", WATCHER], stdout=subprocess.PIPE,
                                   text=True, env=env)
        children.append(watcher)
        if read_line(watcher.stdout, 10).strip() != "ready":
            fail("the watcher did not start")

        app = subprocess.Popen([program, "--simulate", "/Start"], env=env,
                               stderr=subprocess.PIPE, text=True)
        children.append(app)
        line = read_line(watcher.stdout, 20).split()
        if len(line) != 2:
            fail("the program registered no tray item")
        service, path = line

        # The item shows a picture, at the small sizes trays draw.
        icons = subprocess.run(
            ["gdbus", "call", "--session", "--dest", service, "--object-path", path,
             "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem",
             "IconPixmap"], env=env, capture_output=True, text=True)
        sizes = {(int(w), int(h)) for w, h in
                 re.findall(r"\((\d+), (\d+), \[(?:byte )?0x", icons.stdout)}
        if icons.returncode != 0 or not {(16, 16), (22, 22)} <= sizes \
                or max(w for w, _ in sizes) > 64:
            fail("the tray item's pictures: %r" % (icons.stdout[:200] or icons.stderr))

        def window_shown():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                               env=env, capture_output=True, text=True)
            return r.returncode == 0 and r.stdout.strip() != ""

        # With a tray, the autostart's start stays in it.
        time.sleep(1.0)
        if window_shown():
            fail("the window opened by itself although a tray shows the icon")

        subprocess.run(["gdbus", "call", "--session", "--dest", service, "--object-path", path,
                        "--method", "org.kde.StatusNotifierItem.Activate", "100", "100"],
                       env=env, check=True, capture_output=True)
        if not wait_for(window_shown, 10):
            fail("a click on the tray icon (Activate) did not open the window")

        subprocess.run([program, "/Kill"], env=env, timeout=20, capture_output=True)
        try:
            app.wait(20)
        except subprocess.TimeoutExpired:
            fail("the program did not end on /Kill")
        if app.returncode != 0:
            fail("the program ended with %d: %s" % (app.returncode, app.stderr.read()))

        # The tray going away (its host ends) leaves the window on the taskbar.
        app = subprocess.Popen([program, "--simulate", "/Start"], env=env,
                               stderr=subprocess.PIPE, text=True)
        children.append(app)
        if len(read_line(watcher.stdout, 20).split()) != 2:
            fail("the program registered no tray item the second time")
        time.sleep(1.0)
        if window_shown():
            fail("the window opened by itself although a tray shows the icon")
        watcher.kill()
        watcher.wait()
        if not wait_for(window_shown, 10):
            fail("the tray went away and the window stayed hidden")
        subprocess.run([program, "/Kill"], env=env, timeout=20, capture_output=True)
        app.wait(20)
        print("ok: Activate opened the window; a tray that went away left it shown")
        return 0
    finally:
        for child in reversed(children):
            if child.poll() is None:
                child.kill()
                child.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
