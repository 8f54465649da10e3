#!/usr/bin/env python3
"""Start-up of Tapwise.exe against a minimal window program, seen from the X server.

Runs under a display with a running wineserver (scripts/bench.sh provides
both). Each variant is started in turn, round after round, with the order
rotated every round. A run is timed from just before the process is spawned
to the first X damage (Wine copying painted pixels) on its first mapped
top-level window of the process (found through _NET_WM_PID); the map itself
is reported too. The window is then closed through WM_DELETE_WINDOW, as the
close box does, and the process's resident memory is read from /proc just
before.

    startup_bench.py --tapwise EXE --baseline EXE --large HISTORY [--rounds N]
                     [--compare LABEL=EXE ...]

The data folder is the roaming folder of the current Wine prefix:
Mirelane is pointed (symlink) at a folder per variant, or removed for the
first-start variant, and restored to what it was at the end. A fifth variant,
the baseline with as many standard controls as the main window, shows what
creating those costs alone. Each --compare adds another build of Tapwise.exe
(on the empty and the large history) to the same rotation, for trying a
change against the build it changes.
"""
import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CREATE_NOTIFY, DESTROY_NOTIFY, MAP_NOTIFY, CLIENT_MESSAGE = 16, 17, 19, 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

x11 = ctypes.CDLL("libX11.so.6")
xdamage = ctypes.CDLL("libXdamage.so.1")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XSetErrorHandler.restype = ctypes.c_void_p
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

# Windows vanish between an event and the requests about them: ignore X errors.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)


class Display:
    def __init__(self):
        self.dpy = x11.XOpenDisplay(None)
        if not self.dpy:
            sys.exit(f"{os.path.basename(sys.argv[0])}: cannot open the display")
        x11.XSetErrorHandler(ERROR_HANDLER)
        self.root = x11.XDefaultRootWindow(self.dpy)
        x11.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        base, err = ctypes.c_int(), ctypes.c_int()
        self.damage_event = None
        if xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(err)):
            self.damage_event = base.value  # XDamageNotify is 0
        self.pid_atom = x11.XInternAtom(self.dpy, b"_NET_WM_PID", 0)
        self.protocols = x11.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.delete_window = x11.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        self.fd = x11.XConnectionNumber(self.dpy)
        self.event = ctypes.create_string_buffer(192)
        x11.XSync(self.dpy, 0)

    def window_pid(self, window):
        actual_type, fmt = ctypes.c_ulong(), ctypes.c_int()
        n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        ok = x11.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, 6,  # XA_CARDINAL
                                    ctypes.byref(actual_type), ctypes.byref(fmt), ctypes.byref(n),
                                    ctypes.byref(after), ctypes.byref(data))
        pid = None
        if ok == 0 and data.value and n.value == 1:
            pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0]
        if data.value:
            x11.XFree(data)
        return pid

    def events(self, deadline):
        """Yields (monotonic time, raw event buffer) until the deadline."""
        while True:
            while x11.XPending(self.dpy):
                x11.XNextEvent(self.dpy, self.event)
                yield time.monotonic(), self.event.raw
            left = deadline - time.monotonic()
            if left <= 0:
                return
            select.select([self.fd], [], [], left)

    def close_window(self, window):
        event = ctypes.create_string_buffer(192)
        ints = (ctypes.c_long * 24).from_buffer(event)
        ctypes.c_int.from_buffer(event, 0).value = CLIENT_MESSAGE
        ints[4] = window           # window
        ints[5] = self.protocols   # message_type
        ctypes.c_int.from_buffer(event, 48).value = 32  # format
        ints[7] = self.delete_window
        ints[8] = 0                # CurrentTime
        x11.XSendEvent(self.dpy, window, 0, 0, event)
        x11.XFlush(self.dpy)


def long_at(raw, offset):
    return int.from_bytes(raw[offset:offset + 8], "little")


def int_at(raw, offset):
    return int.from_bytes(raw[offset:offset + 4], "little", signed=True)


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def run_once(display, command, quiet_after_paint=0.3, timeout=30.0):
    """Returns (ms to map, ms to first damage after map, RSS KiB) of one start."""
    env = dict(os.environ, WINEDEBUG="-all")
    t0 = time.monotonic()
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    deadline = t0 + timeout
    candidates = {}  # window -> (width, height) of the process's top-levels
    main = None
    mapped = painted = None
    for when, raw in display.events(deadline):
        kind = int_at(raw, 0) & 0x7F
        if kind == CREATE_NOTIFY:
            window = long_at(raw, 40)
            candidates[window] = (int_at(raw, 56), int_at(raw, 60))
            if display.damage_event is not None:
                xdamage.XDamageCreate(display.dpy, window, 3)  # XDamageReportNonEmpty
        elif kind == MAP_NOTIFY and main is None:
            window = long_at(raw, 40)
            width, height = candidates.get(window, (0, 0))
            if width >= 200 and height >= 200 and display.window_pid(window) == proc.pid:
                main, mapped = window, when
                if display.damage_event is None:
                    break
        elif display.damage_event is not None and kind == display.damage_event:
            if main is not None and long_at(raw, 32) == main:
                painted = when
                break
    rss = None
    if main is not None:
        time.sleep(quiet_after_paint)
        rss = rss_kib(proc.pid)
        display.close_window(main)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGKILL)
        proc.wait()
    for _ in display.events(time.monotonic() + 0.05):
        pass
    if mapped is None:
        return None
    return ((mapped - t0) * 1000, ((painted or mapped) - t0) * 1000, rss)


class DataFolder:
    """Points the prefix's Mirelane folder at one variant's folder."""

    def __init__(self, prefix):
        users = os.path.join(prefix, "drive_c", "users")
        import pwd
        user = os.environ.get("USER") or pwd.getpwuid(os.getuid()).pw_name
        if not os.path.isdir(os.path.join(users, user)):
            user = next(u for u in os.listdir(users) if u != "Public")
        roaming = os.path.join(users, user, "AppData", "Roaming")
        os.makedirs(roaming, exist_ok=True)
        self.link = os.path.join(roaming, "Mirelane")
        self.saved = None
        if os.path.lexists(self.link):
            self.saved = self.link + ".startup-bench-saved"
            os.rename(self.link, self.saved)

    def point(self, folder):
        self.clear()
        if folder:
            os.symlink(folder, self.link)

    def clear(self):
        if os.path.islink(self.link):
            os.unlink(self.link)
        elif os.path.isdir(self.link):
            shutil.rmtree(self.link)

    def restore(self):
        self.clear()
        if self.saved:
            os.rename(self.saved, self.link)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tapwise", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--large", required=True, help="history file with the large history")
    parser.add_argument("--rounds", type=int, default=12)
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--compare", action="append", default=[],
                        help="LABEL=EXE: another build in the same rotation")
    args = parser.parse_args()

    display = Display()
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    folders = DataFolder(prefix)
    work = tempfile.mkdtemp(prefix="startup-bench-")
    empty_dir = os.path.join(work, "empty")
    large_dir = os.path.join(work, "large")
    os.makedirs(large_dir)
    os.link(args.large, os.path.join(large_dir, "history.sqlite3")) if os.stat(
        args.large).st_dev == os.stat(large_dir).st_dev else shutil.copy(
            args.large, os.path.join(large_dir, "history.sqlite3"))
    tapwise = [args.wine, args.tapwise, "--lang=ja"]
    variants = {
        "baseline": (lambda: folders.point(None), [args.wine, args.baseline]),
        "Tapwise, empty history": (lambda: folders.point(empty_dir), tapwise),
        "Tapwise, 2,000,000 events": (lambda: folders.point(large_dir), tapwise),
        "Tapwise, first start": (lambda: folders.point(None), tapwise),
        # Not a goal: what the main window's number of controls costs alone.
        "baseline + 19 controls": (lambda: folders.point(None),
                                   [args.wine, args.baseline, "--controls"]),
    }
    for item in args.compare:
        label, _, exe = item.partition("=")
        other = [args.wine, exe, "--lang=ja"]
        variants[f"{label}, empty history"] = (lambda: folders.point(empty_dir), other)
        variants[f"{label}, 2,000,000 events"] = (lambda: folders.point(large_dir), other)
    try:
        # The empty history is the one a first start leaves; one start of each
        # variant warms the file cache before anything is counted.
        folders.point(None)
        run_once(display, tapwise)
        shutil.move(folders.link, empty_dir)
        for prepare, command in variants.values():
            prepare()
            run_once(display, command)
        results = {name: [] for name in variants}
        names = list(variants)
        for r in range(args.rounds):
            order = names[r % len(names):] + names[:r % len(names)]
            for name in order:
                prepare, command = variants[name]
                prepare()
                result = run_once(display, command)
                if result is None:
                    sys.exit(f"startup_bench: no window from {name}")
                results[name].append(result)
    finally:
        folders.restore()
        shutil.rmtree(work, ignore_errors=True)

    base = results["baseline"]
    print(f"startup_bench: {args.rounds} rounds, variants in rotating order; "
          f"damage events: {'yes' if display.damage_event is not None else 'no (map only)'}")
    width = max(30, max(len(name) for name in results))
    print(f"{'':{width}} {'map ms':>8} {'paint ms':>9} {'min':>7} {'max':>7} {'ratio':>6} {'RSS MiB':>8}")
    base_paint = statistics.median(p for _, p, _ in base)
    for name, runs in results.items():
        maps = [m for m, _, _ in runs]
        paints = [p for _, p, _ in runs]
        rss = [s for _, _, s in runs if s]
        # The ratio of medians over the pairs of the same round.
        ratios = [p / b for (_, p, _), (_, b, _) in zip(runs, base)]
        print(f"{name:{width}} {statistics.median(maps):8.1f} {statistics.median(paints):9.1f} "
              f"{min(paints):7.1f} {max(paints):7.1f} {statistics.median(ratios):6.2f} "
              f"{(statistics.median(rss) / 1024 if rss else 0):8.1f}")
    empty = statistics.median(p for _, p, _ in results["Tapwise, empty history"])
    large = statistics.median(p for _, p, _ in results["Tapwise, 2,000,000 events"])
    first = statistics.median(p for _, p, _ in results["Tapwise, first start"])
    print(f"RESULT startup_ratio {statistics.median([p / b for (_, p, _), (_, b, _) in zip(results['Tapwise, empty history'], base)]):.2f}")
    print(f"RESULT startup_baseline_ms {base_paint:.1f}")
    print(f"RESULT startup_empty_ms {empty:.1f}")
    print(f"RESULT startup_large_over_empty {large / empty:.2f}")
    print(f"RESULT startup_first_extra_ms {first - empty:.1f}")
    controls = statistics.median(p for _, p, _ in results["baseline + 19 controls"])
    print(f"RESULT startup_controls_ratio "
          f"{statistics.median([p / b for (_, p, _), (_, b, _) in zip(results['baseline + 19 controls'], base)]):.2f}")
    print(f"RESULT startup_controls_ms {controls:.1f}")
    print(f"RESULT rss_baseline_mib {statistics.median(s for _, _, s in base if s) / 1024:.1f}")
    print(f"RESULT rss_tapwise_mib "
          f"{statistics.median(s for _, _, s in results['Tapwise, empty history'] if s) / 1024:.1f}")
    print(f"RESULT rss_tapwise_large_mib "
          f"{statistics.median(s for _, _, s in results['Tapwise, 2,000,000 events'] if s) / 1024:.1f}")


if __name__ == "__main__":
    main()
