#!/usr/bin/env python3
"""What the learner waits for in the tool windows, seen from the X server:
from the key (or click) that asks for something to the last repaint of the
window that shows it, for Tapwise.exe under Wine on histories of several
sizes, in rotating rounds, each beside its floor measured in the same run.

    window_e2e.py --tapwise EXE --history LABEL=FILE [--history ...]
                  [--rounds N] [--quiet MS] [--shots DIR]

Each round starts Tapwise once on every history (the order rotated every
round; "empty" is a history a first start makes) and, on each:

- opens the History window (Ctrl+Y): key to its last damage (the window
  created and filled);
- on the largest history by sessions, the session list's end: a click on
  the list, then End: key to the last damage of the window; and a CSV
  export: the Export CSV button, the Save As dialog given a new file's path,
  then from the Enter that closes it to the file put in its place (its
  rename seen by inotify); beside the sqlite3 command-line tool writing the
  same rows of a copy of the same file into a file of the same folder
  (spawn to exit), alternating which goes first;
- opens the Weak Spots window (Ctrl+J), chooses "All categories" (Tab, Home)
  and then "All time" (Tab, End): each from its key to the last damage of the
  window; then "Last 14 days" and "All time" once more (the analysis read
  once already).

A measurement ends when the window has been quiet (no damage) for --quiet
milliseconds; the time is that of its last damage. Damage the window makes
on its own (a caret's blink) is found first by watching it idle and left out.

The windows run under a window manager (openbox, started here for the run
and stopped after it), as on a learner's desktop: without one, Wine waits up
to two seconds whenever a window it hid (a closed Save As dialog) should be
confirmed as withdrawn, which a window manager does at once.

The data folder is the prefix's roaming Mirelane folder, pointed at each
history's own folder (bench/app/startup_bench.py's DataFolder); each history
is copied there once per run, so the files given are not written. RESULT
lines at the end (medians over the rounds).
"""
import argparse
import ctypes
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
from keystroke_e2e import X, Run, descends, inside, kill, now  # noqa: E402
from startup_bench import DataFolder  # noqa: E402

CREATE_NOTIFY, MAP_NOTIFY = 16, 19
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
libc = ctypes.CDLL("libc.so.6", use_errno=True)
vp, ul, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
x11.XGetGeometry.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(c_int),
                             ctypes.POINTER(c_int), ctypes.POINTER(ctypes.c_uint),
                             ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                             ctypes.POINTER(ctypes.c_uint)]
x11.XTranslateCoordinates.argtypes = [vp, ul, ul, c_int, c_int, ctypes.POINTER(c_int),
                                      ctypes.POINTER(c_int), ctypes.POINTER(ul)]
x11.XFlush.argtypes = [vp]
x11.XFree.argtypes = [vp]
x11.XInternAtom.restype = ul
x11.XInternAtom.argtypes = [vp, ctypes.c_char_p, c_int]
x11.XGetWindowProperty.argtypes = [
    vp, ul, ul, ctypes.c_long, ctypes.c_long, c_int, ul, ctypes.POINTER(ul),
    ctypes.POINTER(c_int), ctypes.POINTER(ul), ctypes.POINTER(ul), ctypes.POINTER(vp)]
x11.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
STRUCTURE_NOTIFY_MASK = 1 << 17
xtst.XTestFakeMotionEvent.argtypes = [vp, c_int, c_int, c_int, ul]
xtst.XTestFakeButtonEvent.argtypes = [vp, ctypes.c_uint, c_int, ul]
xdamage = ctypes.CDLL("libXdamage.so.1")
xdamage.XDamageCreate.restype = ul
xdamage.XDamageCreate.argtypes = [vp, ul, c_int]

IN_MOVED_TO, IN_CLOSE_WRITE, IN_NONBLOCK = 0x80, 0x08, 0o4000

# The columns the export writes, for the command-line tool (its local time
# as SQLite works it out; Tapwise writes the same text).
CLI_QUERY = (
    "SELECT id, strftime('%Y-%m-%d %H:%M:%S', started_at, 'localtime'), started_at, set_id, "
    "set_version, genre, practice, judge, input_method, time_limit_ms, elapsed_ms, "
    "correct_chars, attempts, correct_attempts, misses, corrections, completed, "
    "CASE WHEN elapsed_ms > 0 THEN printf('%.1f', correct_chars * 60000.0 / elapsed_ms) "
    "ELSE '' END, CASE WHEN attempts > 0 THEN printf('%.1f', correct_attempts * 100.0 / "
    "attempts) ELSE '' END, platform, app_version FROM sessions ORDER BY id;")

# Characters of a Windows path typed with XTest: key name and Shift.
TYPED = {":": ("colon", True), "\\": ("backslash", False), "-": ("minus", False),
         ".": ("period", False), "_": ("underscore", True), "/": ("slash", False)}


class Watcher(X):
    """The display, with new top-level windows of a process and the damage
    of the windows being watched."""

    def geometry(self, window):
        root, x, y = ul(), c_int(), c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        x11.XGetGeometry(self.dpy, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                         ctypes.byref(w), ctypes.byref(h), ctypes.byref(border),
                         ctypes.byref(depth))
        ax, ay, child = c_int(), c_int(), ul()
        x11.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(ax),
                                  ctypes.byref(ay), ctypes.byref(child))
        return ax.value, ay.value, w.value, h.value

    def window_property(self, window, atom):
        """The first 32-bit value of a window's property, or None."""
        actual_type, fmt = ul(), c_int()
        n, after, data = ul(), ul(), vp()
        ok = x11.XGetWindowProperty(self.dpy, window, atom, 0, 1, 0, 0,  # AnyPropertyType
                                    ctypes.byref(actual_type), ctypes.byref(fmt),
                                    ctypes.byref(n), ctypes.byref(after), ctypes.byref(data))
        value = None
        if ok == 0 and data.value and n.value == 1:
            value = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0]
        if data.value:
            x11.XFree(data)
        return value

    def press(self, x, y):
        xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        x11.XFlush(self.dpy)

    def move(self, x, y):
        xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        x11.XFlush(self.dpy)

    def release(self):
        xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        x11.XFlush(self.dpy)

    def click(self, x, y):
        xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        x11.XFlush(self.dpy)

    def type_text(self, text):
        for c in text:
            name, shift = TYPED.get(c, (c, c.isupper()))
            self.tap(name, "Shift_L" if shift else None)


class Inotify:
    """Tells when a file of one folder is put in place (renamed into it or
    closed after writing)."""

    def __init__(self, folder):
        self.fd = libc.inotify_init1(IN_NONBLOCK)
        if self.fd < 0:
            sys.exit("window_e2e: inotify_init1 failed")
        libc.inotify_add_watch(self.fd, folder.encode(), IN_MOVED_TO | IN_CLOSE_WRITE)

    def wait_for(self, name, deadline):
        """The time `name` arrived, or None at the deadline."""
        import select
        while True:
            left = deadline - now()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            when = now()
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            offset = 0
            while offset + 16 <= len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, offset)
                found = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
                offset += 16 + length
                if found == name:
                    return when

    def close(self):
        os.close(self.fd)


class Bench:
    def __init__(self, args):
        self.args = args
        self.x = Watcher()
        self.run = Run(self.x, argparse.Namespace(quiet=args.quiet, verbose=False, trace=0))
        self.results = {}  # (history, what) -> [ms]
        self.shot = 0

    def record(self, label, what, value):
        self.results.setdefault((label, what), []).append(value)
        if self.args.verbose:
            print(f"  {label}: {what} {value:.1f} ms", flush=True)

    def screenshot(self, name):
        if not self.args.shots:
            return
        self.shot += 1
        path = os.path.join(self.args.shots, f"{self.shot:03d}-{name}.png")
        subprocess.run(["import", "-window", "root", path], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def until_quiet(self, t0, windows, ignore=(), limit=60.0):
        """Reads damage of `windows` until they are quiet for --quiet ms;
        returns (first, last) damage times after t0 in ms (None when none)."""
        quiet = self.args.quiet / 1000
        first = last = None
        end = t0 + limit
        while True:
            deadline = min(end, (last if last else now()) + quiet)
            if last is None:
                deadline = min(end, max(deadline, t0 + 15.0))  # the first damage may be slow
            got = False
            for when, kind, raw in self.x.events(deadline):
                if kind == self.x.damage_event:
                    rect = self.x.damage_rect(raw)
                    if rect and not inside(rect, ignore):
                        first = first or when
                        last = when
                        got = True
                        if self.args.trace:
                            damage = int.from_bytes(raw[40:48], "little")
                            print(f"    +{(when - t0) * 1000:8.1f} ms {rect} (damage {damage})")
                        break
            if not got:
                break
        ms = lambda t: (t - t0) * 1000 if t else None  # noqa: E731
        return ms(first), ms(last)

    def new_window(self, pid, t0, limit=30.0, command=None):
        """The first top-level window of the process mapped after t0 (its
        damage watched from its creation). A window manager maps its own
        frame around it, so each new window reports its own mapping. With
        `command`, the process is started first and is the one looked for."""
        proc = None
        if command:
            env = dict(os.environ, WINEDEBUG="-all")
            proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, env=env, start_new_session=True)
        sizes = {}
        for _, kind, raw in self.x.events(t0 + limit):
            if kind == CREATE_NOTIFY:
                window = int.from_bytes(raw[40:48], "little")
                sizes[window] = (int.from_bytes(raw[56:60], "little", signed=True),
                                 int.from_bytes(raw[60:64], "little", signed=True))
                x11.XSelectInput(self.x.dpy, window, STRUCTURE_NOTIFY_MASK)
                damage = xdamage.XDamageCreate(self.x.dpy, window, 0)  # raw rectangles
                self.x.damages[damage] = (0, 0)
            elif kind == MAP_NOTIFY:
                window = int.from_bytes(raw[40:48], "little")
                w, h = sizes.get(window, (0, 0))
                owner = self.x.window_pid(window)
                if w >= 200 and h >= 150 and owner is not None and (
                        owner == pid or (proc and descends(owner, proc.pid))):
                    return (proc, window) if command else window
        if proc:
            kill(proc)
        return (None, None) if command else None

    def launch(self, command):
        self.x.unwatch()
        proc, window = self.new_window(None, now(), 60, command)
        if window is None:
            sys.exit(f"window_e2e: no window from {command[1]}")
        proc.window_pid = self.x.window_pid(window)
        return proc, window

    def open_tool(self, label, what, pid, key, modifier):
        """Opens a tool window by its accelerator: key to its last damage."""
        self.x.unwatch()
        t0 = now()
        self.x.tap(key, modifier)
        window = self.new_window(pid, t0)
        if window is None:
            sys.exit(f"window_e2e: no {what} window on {label}")
        first, last = self.until_quiet(t0, [window])
        self.record(label, what, last)
        return window

    def choose(self, label, what, keys, ignore=()):
        """Presses keys (the last one timed) in the watched window."""
        for name, modifier in keys[:-1]:
            self.x.tap(name, modifier)
            self.run.wait_quiet(0.3, 5, ignore)
        t0 = now()
        self.x.tap(*keys[-1])
        first, last = self.until_quiet(t0, None, ignore)
        if last is None:
            print(f"  {label}: {what}: no damage", flush=True)
            return
        self.record(label, what, last)

    def history_window(self, label, pid, big):
        window = self.open_tool(label, "history_open_first", pid, "y", "Control_L")
        self.x.watch(window)
        ignore = self.idle_damage(label)
        self.screenshot(f"{label}-history")
        if big:
            # The filter has the focus: its first entry, all records (every
            # session in the list, a line per filter in the chart).
            self.choose(label, "history_all_records", [("Home", None)], ignore)
            x, y, w, h = self.x.geometry(window)
            if self.args.verbose:
                print(f"  {label}: History window at {x},{y} {w}x{h}", flush=True)
            # The session list's scroll bar: its thumb (8 px high, under the
            # up arrow, 368 px down the client area of the window as it
            # opens at 96 DPI) dragged to the bottom, the list's end shown.
            self.x.press(x + w - 31, y + 368)
            self.run.wait_quiet(0.3, 5, ignore)
            t0 = now()
            self.x.move(x + w - 31, y + h - 80)
            first, last = self.until_quiet(t0, None, ignore)
            self.x.release()
            self.run.wait_quiet(0.5, 5, ignore)
            if last is not None:
                self.record(label, "history_list_drag_end", last)
            self.screenshot(f"{label}-history-dragged")
            # A row of the list chosen, then End: the last of every session
            # chosen (which a list view under Wine does row by row).
            self.x.click(x + w // 2, y + 380)
            self.run.wait_quiet(0.5, 5, ignore)
            self.choose(label, "history_list_end", [("End", None)], ignore)
            self.screenshot(f"{label}-history-end")
            if "export" in self.args.only:
                self.export(label, window, ignore)
        # The window stays: under a bare X server (no window manager) Wine
        # waits up to two seconds for a hidden window's withdrawal, which a
        # desktop's window manager confirms at once; the accelerator of the
        # next window works from this one.

    def export(self, label, window, ignore):
        out_dir = os.path.join(self.work, "exports")
        os.makedirs(out_dir, exist_ok=True)
        self.exports += 1
        name = f"tapwise-{self.exports}.csv"
        x, y, w, h = self.x.geometry(window)
        watch = Inotify(out_dir)
        try:
            self.x.unwatch()
            # The Export CSV button, bottom left (96 DPI).
            t0 = now()
            self.x.click(x + 60, y + h - 48)
            dialog = self.new_window(self.pid, t0)
            if dialog is None:
                sys.exit("window_e2e: no Save As dialog")
            self.x.watch(dialog)
            self.run.wait_quiet(0.5, 10)
            self.x.tap("End")
            self.x.tap("Home", "Shift_L")
            self.x.type_text(self.windows_path(os.path.join(out_dir, name)))
            self.run.wait_quiet(0.3, 5)
            self.screenshot(f"{label}-save-as")
            t0 = now()
            self.x.tap("Return")
            done = watch.wait_for(name, t0 + 120)
            if done is None:
                sys.exit("window_e2e: the export did not arrive")
            self.record(label, "export_csv", (done - t0) * 1000)
        finally:
            watch.close()
        self.x.watch(window)
        self.run.wait_quiet(0.5, 10)
        self.screenshot(f"{label}-exported")
        # The command-line tool on the same rows.
        script = os.path.join(self.work, "cli.sql")
        target = os.path.join(out_dir, f"cli-{self.exports}.csv")
        with open(script, "w") as f:
            f.write(f".headers on\n.mode csv\n.output {target}\n{CLI_QUERY}\n")
        with open(script) as stdin:
            t0 = now()
            subprocess.run(["sqlite3", "-batch", self.copies[label]], stdin=stdin,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            self.record(label, "export_csv_cli", (now() - t0) * 1000)
        for f in os.listdir(out_dir):
            os.unlink(os.path.join(out_dir, f))

    def windows_path(self, path):
        return "Z:" + path.replace("/", "\\")

    def idle_damage(self, label):
        """What the watched window draws on its own (a caret's blink): small
        rectangles only, so that a late repaint of the whole window is not
        taken for one."""
        seen = self.run.wait_quiet(1.0, 1.0)
        ignore = [r for r in seen if r[2] * r[3] <= 64 * 64]
        if self.args.verbose and seen:
            print(f"  {label}: idle damage {seen}, left out {ignore}", flush=True)
        return ignore

    def weak_window(self, label, pid):
        window = self.open_tool(label, "weak_open_first", pid, "j", "Control_L")
        self.x.watch(window)
        ignore = self.idle_damage(label)
        # The category list gets the focus, then its first entry.
        self.choose(label, "weak_all_categories", [("Tab", None), ("Home", None)], ignore)
        self.choose(label, "weak_all_time", [("Tab", None), ("End", None)], ignore)
        self.screenshot(f"{label}-weak-all-time")
        self.choose(label, "weak_all_time_again", [("Home", None), ("End", None)], ignore)

    def one(self, label, folder, big):
        self.folders.point(folder)
        command = [self.args.wine, self.args.tapwise, "--lang=en"]
        proc, top = self.launch(command)
        self.top = top
        self.pid = self.x.window_pid(top)
        self.x.watch(top)
        self.run.wait_quiet(0.5, 20)
        self.x.focus(top)
        try:
            if "history" in self.args.only:
                self.history_window(label, self.pid, big)
            if "weak" in self.args.only:
                self.weak_window(label, self.pid)
        finally:
            self.x.unwatch()
            self.run.close(proc, top)
            for _ in self.x.events(now() + 0.2):
                pass

    def start_window_manager(self):
        if not self.args.window_manager or not shutil.which(self.args.window_manager):
            print(f"window_e2e: no window manager ({self.args.window_manager or 'none asked for'})")
            return None
        manager = subprocess.Popen([self.args.window_manager], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Managing once it has put its check window on the root.
        check = x11.XInternAtom(self.x.dpy, b"_NET_SUPPORTING_WM_CHECK", 0)
        for _ in range(100):
            if self.x.window_property(self.x.root, check) is not None:
                break
            time.sleep(0.05)
        return manager

    def main(self):
        args = self.args
        manager = self.start_window_manager()
        try:
            self.rounds()
        finally:
            if manager:
                manager.terminate()
                manager.wait()

    def rounds(self):
        args = self.args
        prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
        self.folders = DataFolder(prefix)
        self.work = tempfile.mkdtemp(prefix="window-e2e-")
        self.exports = 0
        self.copies = {}
        variants = []
        try:
            # A first start makes the empty history.
            empty = os.path.join(self.work, "empty")
            self.folders.point(None)
            proc, top = self.launch([args.wine, args.tapwise, "--lang=en"])
            self.run.wait_quiet(0.5, 20)
            self.run.close(proc, top)
            shutil.move(self.folders.link, empty)
            variants.append(("empty", empty, False))
            for item in args.history:
                label, _, path = item.partition("=")
                folder = os.path.join(self.work, label)
                os.makedirs(folder)
                copy = os.path.join(folder, "history.sqlite3")
                shutil.copyfile(path, copy)
                self.copies[label] = copy
                variants.append((label, folder, label == args.export_on))
            for r in range(args.rounds):
                order = variants[r % len(variants):] + variants[:r % len(variants)]
                for label, folder, big in order:
                    self.one(label, folder, big)
                print(f"round {r + 1} of {args.rounds} done", flush=True)
        finally:
            self.folders.restore()
            shutil.rmtree(self.work, ignore_errors=True)

        print(f"window_e2e: {args.rounds} rounds, histories in rotating order, quiet "
              f"{args.quiet:.0f} ms")
        for (label, what), values in sorted(self.results.items()):
            print(f"{label:10} {what:24} median {statistics.median(values):9.1f} ms  "
                  f"min {min(values):9.1f}  max {max(values):9.1f}  ({len(values)})")
        for (label, what), values in sorted(self.results.items()):
            print(f"RESULT window_{label}_{what}_ms {statistics.median(values):.1f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tapwise", required=True)
    parser.add_argument("--history", action="append", default=[],
                        help="LABEL=FILE: a history to measure on (copied first)")
    parser.add_argument("--export-on", default="200k",
                        help="the history the session list's end and the export are timed on")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--quiet", type=float, default=1000,
                        help="ms without damage that end a measurement")
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--window-manager", default="openbox",
                        help="the window manager to run the windows under ('' for none)")
    parser.add_argument("--shots", help="folder for screenshots along the way")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--only", default="history,export,weak",
                        help="what to measure: history, export, weak")
    parser.add_argument("--trace", action="store_true", help="every damaged rectangle, timed")
    Bench(parser.parse_args()).main()


if __name__ == "__main__":
    main()
