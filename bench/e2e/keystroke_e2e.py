#!/usr/bin/env python3
"""Keystroke to screen as the learner feels it: from an X key event (XTest)
to the first X damage of the typing window, for Tapwise (a running practice
under Wine), Wine's own notepad and TIPP10 (Debian's native Qt typing tutor,
in a lesson of its own), in the same run with the order rotated every round.

Each program is started fresh in each round, brought to its typing state
with its own keys (Tapwise: Enter presses Start; TIPP10: Alt+S starts the
lesson, Space its dictation), warmed up with a few keys, and then typed into
one key at a time: the key is pressed, the driver waits for the window's
first damage that is not one the program also makes on its own (the caret's
blink, the clock of a status line: found by watching the idle window before
measuring), releases the key, and waits until the window is quiet before the
next one. A key without damage within the timeout counts as a miss. There is
no fixed sleep in the measurement path: every wait ends on an X event or on
its timeout.

    keystroke_e2e.py --tapwise EXE [--keys N] [--rounds R] [--programs LIST]
                     [--compare LABEL=EXE ...]

Runs under a display with a running wineserver (scripts/bench.sh provides
both); TIPP10 is skipped when it is not installed. RESULT lines at the end.
"""
import argparse
import ctypes
import os
import select
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
# The prefix's data folder, pointed per run, and the display connection with
# its atoms, window owners and closing.
from startup_bench import DataFolder, Display  # noqa: E402

MAP_NOTIFY = 19
X_DAMAGE_REPORT_RAW_RECTANGLES = 0

x11 = ctypes.CDLL("libX11.so.6")
xdamage = ctypes.CDLL("libXdamage.so.1")
xtst = ctypes.CDLL("libXtst.so.6")
vp, ul, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
x11.XPending.argtypes = [vp]
x11.XNextEvent.argtypes = [vp, vp]
x11.XFlush.argtypes = [vp]
x11.XSync.argtypes = [vp, c_int]
x11.XFree.argtypes = [vp]
x11.XStringToKeysym.restype = ul
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [vp, ul]
x11.XSetInputFocus.argtypes = [vp, ul, c_int, ul]
x11.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul),
                           ctypes.POINTER(ctypes.POINTER(ul)), ctypes.POINTER(ctypes.c_uint)]
x11.XTranslateCoordinates.argtypes = [vp, ul, ul, c_int, c_int, ctypes.POINTER(c_int),
                                      ctypes.POINTER(c_int), ctypes.POINTER(ul)]
xdamage.XDamageCreate.restype = ul
xdamage.XDamageCreate.argtypes = [vp, ul, c_int]
xdamage.XDamageDestroy.argtypes = [vp, ul]
xtst.XTestQueryExtension.argtypes = [vp, ctypes.POINTER(c_int), ctypes.POINTER(c_int),
                                     ctypes.POINTER(c_int), ctypes.POINTER(c_int)]
xtst.XTestFakeKeyEvent.argtypes = [vp, ctypes.c_uint, c_int, ul]


# One line of the exercise, as typed in all three programs (60 characters, the
# length of the in-process benchmark's exercises); a romaji line for Tapwise's
# key input, with the keys that spell it.
LINE = "the quick brown fox jumps over the lazy dog home row keys ok"
KANA = [("か", "ka"), ("さ", "sa"), ("た", "ta"), ("な", "na"), ("は", "ha"), ("ま", "ma"),
        ("や", "ya"), ("ら", "ra"), ("わ", "wa"), ("き", "ki"), ("に", "ni"), ("み", "mi"),
        ("り", "ri"), ("く", "ku"), ("す", "su"), ("む", "mu"), ("ゆ", "yu"), ("る", "ru"),
        ("け", "ke"), ("せ", "se"), ("て", "te"), ("ね", "ne"), ("め", "me"), ("れ", "re"),
        ("こ", "ko"), ("そ", "so"), ("と", "to"), ("の", "no"), ("も", "mo"), ("よ", "yo")]
KANA_LINE = "".join(k for k, _ in KANA)
KANA_KEYS = "".join(r for _, r in KANA)


def now():
    return time.perf_counter()


class X(Display):
    def __init__(self):
        super().__init__()
        if self.damage_event is None:
            sys.exit("keystroke_e2e: the display has no DAMAGE extension")
        base, err, major, minor = c_int(), c_int(), c_int(), c_int()
        if not xtst.XTestQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(err),
                                        ctypes.byref(major), ctypes.byref(minor)):
            sys.exit("keystroke_e2e: the display has no XTEST extension")
        self.codes = {}
        self.damages = {}  # damage id -> offset of its drawable in the watched top-level

    def keycode(self, name):
        if name not in self.codes:
            code = x11.XKeysymToKeycode(self.dpy, x11.XStringToKeysym(name.encode()))
            if not code:
                sys.exit(f"keystroke_e2e: no key code for {name}")
            self.codes[name] = code
        return self.codes[name]

    def key(self, name, press):
        xtst.XTestFakeKeyEvent(self.dpy, self.keycode(name), 1 if press else 0, 0)
        x11.XFlush(self.dpy)

    def tap(self, name, modifier=None):
        if modifier:
            self.key(modifier, True)
        self.key(name, True)
        self.key(name, False)
        if modifier:
            self.key(modifier, False)

    def focus(self, window):
        x11.XSetInputFocus(self.dpy, window, 1, 0)  # RevertToPointerRoot, CurrentTime
        x11.XFlush(self.dpy)

    def descendants(self, window):
        root, parent = ul(), ul()
        children, count = ctypes.POINTER(ul)(), ctypes.c_uint()
        out = [window]
        if x11.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
            kids = [children[i] for i in range(count.value)]
            if children:
                x11.XFree(children)
            for kid in kids:
                out += self.descendants(kid)
        return out

    def watch(self, top):
        """Reports the damage of `top` and of every X window inside it."""
        self.unwatch()
        for window in self.descendants(top):
            x, y, child = c_int(), c_int(), ul()
            x11.XTranslateCoordinates(self.dpy, window, top, 0, 0, ctypes.byref(x),
                                      ctypes.byref(y), ctypes.byref(child))
            damage = xdamage.XDamageCreate(self.dpy, window, X_DAMAGE_REPORT_RAW_RECTANGLES)
            self.damages[damage] = (x.value, y.value)
        x11.XSync(self.dpy, 0)

    def unwatch(self):
        for damage in self.damages:
            xdamage.XDamageDestroy(self.dpy, damage)
        self.damages = {}
        x11.XFlush(self.dpy)

    def events(self, deadline):
        """Yields (time, kind, raw event) until the deadline."""
        while True:
            while x11.XPending(self.dpy):
                x11.XNextEvent(self.dpy, self.event)
                raw = self.event.raw
                yield now(), int.from_bytes(raw[0:4], "little") & 0x7F, raw
            left = deadline - now()
            if left <= 0:
                return
            select.select([self.fd], [], [], left)

    def damage_rect(self, raw):
        """The damaged rectangle of a damage event in top-level coordinates, or None."""
        damage = int.from_bytes(raw[40:48], "little")
        offset = self.damages.get(damage)
        if offset is None:
            return None
        x = int.from_bytes(raw[64:66], "little", signed=True) + offset[0]
        y = int.from_bytes(raw[66:68], "little", signed=True) + offset[1]
        w = int.from_bytes(raw[68:70], "little")
        h = int.from_bytes(raw[70:72], "little")
        return (x, y, w, h)


def descends(pid, ancestor):
    """True when process `pid` is `ancestor` or one of its descendants (wine
    may start the Windows program as a child of the process it was given)."""
    for _ in range(8):
        if pid is None or pid <= 1:
            return False
        if pid == ancestor:
            return True
        try:
            with open(f"/proc/{pid}/stat") as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            return False
    return False


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except (OSError, TypeError):
        return None


def kill(proc):
    """Kills a program this driver started: its process group and the
    process that owns its window."""
    owner = getattr(proc, "window_pid", None)
    if owner and owner != proc.pid:
        try:
            os.kill(owner, signal.SIGKILL)
        except OSError:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:
        pass
    proc.wait()


def inside(rect, boxes, slack=2):
    x, y, w, h = rect
    for bx, by, bw, bh in boxes:
        if (x >= bx - slack and y >= by - slack and x + w <= bx + bw + slack and
                y + h <= by + bh + slack):
            return True
    return False


class Program:
    """One program under measurement: how it starts, reaches its typing state
    and what its keys are."""

    def __init__(self, name, command, keys, env=None, prepare=None, ready=None, cleanup=None,
                 closes=False, owner=None):
        self.name = name
        self.command = command
        self.keys = keys          # key names to type, in order, cycled
        self.env = env or {}
        self.prepare = prepare    # before the start (files, folders)
        self.ready = ready        # brings the shown window to its typing state
        self.cleanup = cleanup
        self.closes = closes      # ends through its close box (else it is killed)
        self.owner = owner        # the name of the process that shows the window, if not a child
        self.latencies = []
        self.misses = 0
        self.round = 0
        self.tag = name.lower().replace(" ", "_").replace("(", "").replace(")", "")


def key_names(text):
    names = {" ": "space", "\n": "Return", ";": "semicolon", ",": "comma", ".": "period"}
    return [names.get(c, c) for c in text]


class Run:
    def __init__(self, x, args):
        self.x = x
        self.args = args

    def wait_quiet(self, quiet, limit, ignore=()):
        """Reads events until no counted damage came for `quiet` seconds (or
        `limit` seconds passed); returns the rectangles seen."""
        end = now() + limit
        last = now()
        seen = []
        while True:
            deadline = min(end, last + quiet)
            if now() >= deadline:
                return seen
            for when, kind, raw in self.x.events(deadline):
                if kind == self.x.damage_event:
                    rect = self.x.damage_rect(raw)
                    if rect and not inside(rect, ignore):
                        seen.append(rect)
                        last = when
                        break

    def trace_until_quiet(self, ignore):
        """Every counted rectangle until the window is quiet, with its time."""
        out = []
        end = now() + 1.0
        last = now()
        while now() < min(end, last + self.args.quiet / 1000):
            for when, kind, raw in self.x.events(min(end, last + self.args.quiet / 1000)):
                if kind == self.x.damage_event:
                    rect = self.x.damage_rect(raw)
                    if rect and not inside(rect, ignore):
                        out.append((rect, when))
                        last = when
                        break
        return out

    def launch(self, command, env, owner=None):
        """Starts a program; returns its process and its first mapped
        top-level window of a typing window's size."""
        env = dict(os.environ, WINEDEBUG="-all", **env)
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=env, start_new_session=True)
        sizes = {}
        for _, kind, raw in self.x.events(now() + 60):
            if kind == 16:  # CreateNotify
                window = int.from_bytes(raw[40:48], "little")
                sizes[window] = (int.from_bytes(raw[56:60], "little", signed=True),
                                 int.from_bytes(raw[60:64], "little", signed=True))
            elif kind == MAP_NOTIFY:
                window = int.from_bytes(raw[40:48], "little")
                w, h = sizes.get(window, (0, 0))
                pid = self.x.window_pid(window)
                if w >= 300 and h >= 200 and (descends(pid, proc.pid) or
                                              (owner and process_name(pid) == owner)):
                    proc.window_pid = self.x.window_pid(window)
                    return proc, window
        kill(proc)
        sys.exit(f"keystroke_e2e: no window from {command[-1]}")

    def start(self, program):
        if program.prepare:
            program.prepare(self)
        proc, top = self.launch(program.command, program.env, program.owner)
        self.x.watch(top)
        self.wait_quiet(0.5, 15)
        self.x.focus(top)
        if program.ready:
            program.ready(self, top)
        self.x.watch(top)  # windows made on the way to typing
        self.wait_quiet(0.5, 10)
        return proc, top

    def close(self, proc, top):
        """Closes a window through WM_DELETE_WINDOW, as its close box does,
        and waits for the program to end (killed after 20 s)."""
        self.x.close_window(top)
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            pass
        kill(proc)

    def stop(self, proc, program, top=None):
        self.x.unwatch()
        if program.closes and top:
            self.close(proc, top)
        else:
            kill(proc)
        for _ in self.x.events(now() + 0.1):
            pass
        if program.cleanup:
            program.cleanup()

    def type_block(self, program, count, position, measure, ignore=()):
        """Types `count` keys of the program's sequence from `position`; with
        `measure`, keeps each key's time to its first damage."""
        keys = program.keys
        for i in range(count):
            name = keys[(position + i) % len(keys)]
            self.wait_quiet(self.args.quiet / 1000, 2.0, ignore)
            t0 = now()
            self.x.key(name, True)
            first = None
            for when, kind, raw in self.x.events(t0 + self.args.timeout / 1000):
                if kind == self.x.damage_event:
                    rect = self.x.damage_rect(raw)
                    if rect and not inside(rect, ignore):
                        first = when
                        if measure and self.args.verbose:
                            print(f"  {program.name} key {name!r}: {(when - t0) * 1000:.2f} ms, "
                                  f"first rectangle {rect}")
                        break
            self.x.key(name, False)
            if measure and self.args.trace and i < self.args.trace:
                for rect, when in self.trace_until_quiet(ignore):
                    print(f"    {program.name} key {name!r} +{(when - t0) * 1000:.2f} ms {rect}")
            if measure:
                if first is None:
                    program.misses += 1
                else:
                    program.latencies.append((first - t0) * 1000)
        return position + count

    def round(self, program, count):
        proc, top = self.start(program)
        try:
            position = self.type_block(program, self.args.warmup, 0, False)
            self.wait_quiet(0.3, 3)
            # What the window draws on its own while the learner waits: the
            # caret's blink, a clock in a status line.
            ignore = self.wait_quiet(self.args.calibrate / 1000, self.args.calibrate / 1000)
            self.type_block(program, count, position, True, ignore)
            if self.args.verbose:
                print(f"  {program.name}: left out {ignore}")
            if self.args.shots:
                self.wait_quiet(0.3, 3)
                shot = os.path.join(self.args.shots, f"{program.tag}-{program.round}.png")
                program.round += 1
                subprocess.run(["import", "-window", "root", shot], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return len(ignore)
        finally:
            self.stop(proc, program, top)


def tapwise_program(args, folders, work, romaji=False, exe=None, label=None):
    exe = exe or args.tapwise
    data = os.path.join(work, label or ("tapwise-romaji" if romaji else "tapwise"))
    problems = os.path.join(data, "problems")

    def prepare(run):
        if os.path.isdir(data):
            shutil.rmtree(data)
        os.makedirs(problems)
        # Every exercise the same line, whatever order the run takes them in.
        with open(os.path.join(problems, "e2e.txt"), "w", encoding="utf-8") as f:
            f.write("\ufeff" + ((KANA_LINE if romaji else LINE) + "\n") * 40)
        folders.point(data)
        if romaji:
            # The input method is the learner's setting: a first start makes
            # the history, which then gets the choice of romaji.
            proc, top = run.launch(command, {})
            run.close(proc, top)
            con = sqlite3.connect(os.path.join(data, "history.sqlite3"))
            con.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('input_method', 'romaji')")
            con.commit()
            con.close()

    def ready(run, top):
        # The benchmark's category is the learner's own, the last of the
        # list: its access key, End, and Enter for Start.
        run.x.tap("c", "Alt_L")
        run.wait_quiet(0.3, 5)
        run.x.tap("End")
        run.wait_quiet(0.3, 5)
        run.x.tap("Return")

    command = [args.wine, exe, "--lang=ja"]
    keys = key_names(KANA_KEYS if romaji else LINE)
    return Program(label or ("Tapwise (romaji)" if romaji else "Tapwise"), command, keys,
                   prepare=prepare, ready=ready, cleanup=lambda: folders.point(None),
                   closes=True)


def notepad_program(args):
    keys = key_names(LINE + "\n")
    # Wine runs notepad in a process of its own, not a child of the command.
    return Program("notepad", [args.wine, "notepad"], keys, owner="notepad.exe")


def tipp10_program(args, work):
    home = os.path.join(work, "tipp10-home")

    def prepare(run):
        if os.path.isdir(home):
            shutil.rmtree(home)
        config = os.path.join(home, ".config", "TIPP10")
        os.makedirs(config)
        # A lesson of its own, dictated line by line (no intelligence, the
        # whole lesson), the ticker standing still (its own setting: a
        # moving ticker draws all the time), the introduction not shown.
        with open(os.path.join(config, "TIPP10.conf"), "w") as f:
            f.write("[main]\ncheck_illustration=false\nlanguage_layout=us_qwerty_win\n"
                    "language_lesson=en_us_qwerty\n"
                    "[lesson]\ntab_current=2\nlist_own=3\n"
                    "[duration]\nradio_lesson=true\nradio_time=false\nradio_token=false\n"
                    "[error]\ncheck_beep=false\ncheck_correct=false\ncheck_stop=true\n"
                    "check_intelligence=false\n"
                    "[settings]\nticker_speed=0\n")
        data = os.path.join(home, ".local", "share", "TIPP10", "TIPP10")
        os.makedirs(data)
        db = os.path.join(data, "tipp10v2.db")
        shutil.copy(args.tipp10_template, db)
        con = sqlite3.connect(db)
        con.execute("INSERT INTO own_list(own_id, own_name, own_description, own_unit) "
                    "VALUES(3, 'Keystroke benchmark', 'One line again and again', 0)")
        con.executemany("INSERT INTO own_content(content_text, content_lesson) VALUES(?, 3)",
                        [(LINE,)] * 60)
        con.commit()
        con.close()

    def ready(run, top):
        run.x.tap("s", "Alt_L")  # Start Training
        run.wait_quiet(0.5, 10)
        run.x.watch(top)
        run.x.tap("space")  # "Press space bar to start"

    env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
           "XDG_RUNTIME_DIR": home, "QT_QPA_PLATFORM": "xcb"}
    return Program("TIPP10", [args.tipp10], key_names(LINE + "\n"), env=env, prepare=prepare,
                   ready=ready)


def summary(values, p):
    if not values:
        return 0.0
    v = sorted(values)
    return v[min(len(v) - 1, int(p * len(v)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tapwise", required=True)
    parser.add_argument("--keys", type=int, default=300, help="measured keys per program")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--programs", default="tapwise,romaji,notepad,tipp10")
    parser.add_argument("--warmup", type=int, default=20)
    parser.add_argument("--calibrate", type=float, default=1500, help="ms of idle watching")
    parser.add_argument("--quiet", type=float, default=40, help="ms without damage between keys")
    parser.add_argument("--timeout", type=float, default=500, help="ms until a key is a miss")
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--compare", action="append", default=[],
                        help="LABEL=EXE: another build of Tapwise.exe, typed like the first")
    parser.add_argument("--verbose", action="store_true", help="each key's first rectangle")
    parser.add_argument("--trace", type=int, default=0,
                        help="print every rectangle of the first N keys of each block")
    parser.add_argument("--shots", help="folder for a screenshot after each block")
    parser.add_argument("--tipp10", default=shutil.which("tipp10") or "")
    parser.add_argument("--tipp10-template", default="/usr/share/tipp10/tipp10v2.template")
    args = parser.parse_args()

    x = X()
    run = Run(x, args)
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    folders = DataFolder(prefix)
    work = tempfile.mkdtemp(prefix="keystroke-e2e-")
    programs = []
    wanted = args.programs.split(",")
    if "tapwise" in wanted:
        programs.append(tapwise_program(args, folders, work))
    if "romaji" in wanted:
        programs.append(tapwise_program(args, folders, work, romaji=True))
    for item in args.compare:
        label, _, exe = item.partition("=")
        programs.append(tapwise_program(args, folders, work, exe=exe, label=label))
    if "notepad" in wanted:
        programs.append(notepad_program(args))
    if "tipp10" in wanted:
        if args.tipp10 and os.path.exists(args.tipp10_template):
            programs.append(tipp10_program(args, work))
        else:
            print("keystroke_e2e: TIPP10 is not installed; its rows are left out")
    try:
        per_round = [args.keys // args.rounds + (1 if r < args.keys % args.rounds else 0)
                     for r in range(args.rounds)]
        for r in range(args.rounds):
            order = programs[r % len(programs):] + programs[:r % len(programs)]
            for program in order:
                ignored = run.round(program, per_round[r])
                print(f"round {r + 1}: {program.name}: {per_round[r]} keys, "
                      f"{ignored} rectangles drawn while idle left out", flush=True)
    finally:
        folders.restore()
        shutil.rmtree(work, ignore_errors=True)

    print(f"keystroke_e2e: {args.keys} keys per program over {args.rounds} rounds, rotating order")
    print(f"{'':20} {'median ms':>10} {'p99 ms':>8} {'min':>6} {'max':>7} {'misses':>7}")
    for p in programs:
        lat = p.latencies
        print(f"{p.name:20} {statistics.median(lat) if lat else 0:10.2f} {summary(lat, 0.99):8.2f} "
              f"{min(lat) if lat else 0:6.2f} {max(lat) if lat else 0:7.2f} {p.misses:7d}")
    for p in programs:
        tag = p.tag
        lat = p.latencies
        print(f"RESULT e2e_{tag}_median_ms {statistics.median(lat) if lat else 0:.3f}")
        print(f"RESULT e2e_{tag}_p99_ms {summary(lat, 0.99):.3f}")
        print(f"RESULT e2e_{tag}_keys {len(lat)}")
        print(f"RESULT e2e_{tag}_misses {p.misses}")


if __name__ == "__main__":
    main()
