#!/usr/bin/env python3
"""Reads the outputs that scripts/bench.sh collected in one folder and prints
one table: measurement, result, baseline of the same run, ratio, goal, verdict.

    bench_table.py FOLDER
"""
import json
import os
import re
import sys

folder = sys.argv[1]
rows = []


def read(name):
    try:
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def verdict(ok):
    return "met" if ok else "MISSED"


def row(area, what, result, baseline="", ratio="", goal="", ok=None):
    rows.append((area, what, result, baseline, ratio, goal, "" if ok is None else verdict(ok)))


def results(text):
    out = {}
    for m in re.finditer(r"^RESULT (\S+) (\S+)$", text, re.M):
        out[m.group(1)] = float(m.group(2))
    return out


# ---- bench/core (Google Benchmark JSON)
core = read("core.json")
if core.strip():
    try:
        data = json.loads(core[core.index("{"):])
        med = {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}

        def t(name):
            b = med.get(name)
            return (b["real_time"], b["time_unit"]) if b else (None, "")

        for name, base, label in [
            ("BM_FeedUtf8", "BM_FeedBaseline", "practice_session_feed_utf8 per keystroke"),
            ("BM_Load", "BM_LoadBaseline", "exercise_set_load, 8 MB file"),
            ("BM_Import", "BM_ImportBaseline", "exercise_file_import, 8 MB text"),
        ]:
            (a, ua), (b, ub) = t(name), t(base)
            if a is not None and b is not None and ua == ub:
                row("core", label, f"{a:.4g} {ua}", f"{b:.4g} {ub}", f"{a / b:.2f}")
    except (ValueError, KeyError):
        row("core", "core_bench", "unreadable output")
else:
    row("core", "core_bench", "not run (Google Benchmark missing?)")

# ---- bench/history
text = read("history.txt")
m = re.search(r"time ratio tapwise / CLI: CSV ([\d.]+), JSON ([\d.]+)", text)
if m:
    csv_t = re.search(r"tapwise CSV export\s+([\d.]+) s", text)
    json_t = re.search(r"tapwise JSON export\s+([\d.]+) s", text)
    csv_b = re.search(r"sqlite3 CLI .mode csv\s+([\d.]+) s", text)
    json_b = re.search(r"sqlite3 CLI .mode json\s+([\d.]+) s", text)
    row("history", "CSV export, 200,000 sessions", f"{csv_t.group(1)} s",
        f"{csv_b.group(1)} s (sqlite3 CLI)", m.group(1), "<= 1.00", float(m.group(1)) <= 1.0)
    row("history", "JSON export, 2,000,000 events", f"{json_t.group(1)} s",
        f"{json_b.group(1)} s (sqlite3 CLI)", m.group(2), "<= 1.00", float(m.group(2)) <= 1.0)
else:
    row("history", "bench_history_export", "no result")

# ---- bench/analysis
text = read("analysis.txt")
m1 = re.search(r"\(1\) all time, (\d+) rows: bare scan ([\d.]+) ms, analysis ([\d.]+) ms, ratio ([\d.]+)", text)
m2 = re.search(r"\(2\) 30 days, set \S+: \d+ rows on the large history ([\d.]+) ms; all time on the recent history, \d+ rows, ([\d.]+) ms; ratio ([\d.]+)", text)
if m1:
    row("analysis", "all-time analysis, 2,000,000 events", f"{m1.group(3)} ms",
        f"{m1.group(2)} ms (bare scan)", m1.group(4), "<= 1.3", float(m1.group(4)) <= 1.3)
if m2:
    row("analysis", "30 days of one set on the large history", f"{m2.group(1)} ms",
        f"{m2.group(2)} ms (recent history only)", m2.group(3), "<= 2", float(m2.group(3)) <= 2)
if not (m1 or m2):
    row("analysis", "analysis_bench", "no result")
m1s = re.search(r"\(1s\) all time from the summaries, (\d+) sessions, [\d.]+ MB: bare read ([\d.]+) ms, analysis ([\d.]+) ms, ratio ([\d.]+)", text)
if m1s:
    row("analysis", "all-time analysis from the summaries, 2,000,000 events", f"{m1s.group(3)} ms",
        f"{m1s.group(2)} ms (bare read of the summaries)", m1s.group(4))

# ---- bench/analysis growth_bench: every row carries its own goal.
for name, where in (("growth-native.txt", "native"), ("growth-wine.txt", "Wine")):
    text = read(name)
    found = False
    for m in re.finditer(r"^ROW (\S+)\s+(.+?)\s+([\d.]+) (\S+)  goal < ([\d.]+) \S+  (met|MISSED)$", text, re.M):
        found = True
        row("growth", f"{m.group(1)} events, {m.group(2)}, {where}", f"{m.group(3)} {m.group(4)}",
            goal=f"< {m.group(5)} {m.group(4)}", ok=m.group(6) == "met")
    if not found:
        row("growth", f"growth_bench ({where})", "no result")

# ---- bench/history bench_history_backup: the daily backup of the 50 M
# history in steps, against the backup in one step of the same run.
for name, where in (("backup-native.txt", "native"), ("backup-wine.txt", "Wine")):
    text = read(name)
    found = False
    for m in re.finditer(r"^ROW (.+?)\s+([\d.]+) ms\s+([\d.]+) ms  ratio ([\d.]+)  goal < ([\d.]+)  (met|MISSED)$", text, re.M):
        found = True
        row("history", f"daily backup of 50 M events, {m.group(1)}, {where}", f"{m.group(2)} ms",
            f"{m.group(3)} ms (backup in one step)", m.group(4), f"< {m.group(5)}", m.group(6) == "met")
    if not found:
        row("history", f"bench_history_backup ({where})", "no result")

# ---- bench/widgets
text = read("widgets.txt")
me = re.search(r"plain EDIT: WM_CHAR \+ UpdateWindow\s+([\d.]+)\s+([\d.]+)", text)
mw = re.search(r"widgets: WM_CHAR \+ 3 x UpdateWindow\s+([\d.]+)\s+([\d.]+)", text)
if me and mw:
    row("widgets", "keystroke to painted widgets, median", f"{float(mw.group(1)):.0f} us",
        f"{float(me.group(1)):.0f} us (EDIT)", f"{float(mw.group(1)) / float(me.group(1)):.2f}")
else:
    row("widgets", "widgets_bench", "no result")

# ---- bench/app: start-up
s = results(read("startup.txt"))
if s:
    r = s["startup_ratio"]
    row("app", "start-up to painted window, empty history", f"{s['startup_empty_ms']:.0f} ms",
        f"{s['startup_baseline_ms']:.0f} ms (minimal window)", f"{r:.2f}", "<= 1.5", r <= 1.5)
    r = s["startup_large_over_empty"]
    row("app", "start-up, 2,000,000 events against empty", "", "", f"{r:.2f}",
        "<= 1.00 (+-5 % noise)", r <= 1.05)
    if "startup_controls_ratio" in s:
        row("app", "  minimal window + 19 standard controls (no goal)",
            f"{s['startup_controls_ms']:.0f} ms", "", f"{s['startup_controls_ratio']:.2f}")
    e = s["startup_first_extra_ms"]
    row("app", "first start (creates the history) minus empty", f"{e:+.0f} ms", "", "",
        "< 200 ms", e < 200)
else:
    row("app", "startup_bench", "no result")

# ---- bench/app: in-process driver
a = {**results(read("app-empty.txt")), **results(read("app-large.txt")),
     **results(read("app-maximised.txt"))}
for v, label in (("empty", "empty history"), ("large", "2,000,000 events")):
    if f"{v}_startup_inprocess_ms" in a:
        row("app", f"app_startup in process, to painted, {label} (one sample)",
            f"{a[f'{v}_startup_inprocess_ms']:.0f} ms")
# The same keystrokes with the main window maximised at 144 DPI: a keystroke
# repaints what it changed, not the whole (larger) window.
for v, window in (("empty", ""), ("maximised", ", maximised at 144 DPI")):
    for kind in ("japanese", "ascii", "romaji"):
        k = f"{v}_{kind}_"
        if k + "key_p99_us" in a:
            med, emed = a[k + "key_median_us"], a[k + "edit_median_us"]
            p99, ep99 = a[k + "key_p99_us"], a[k + "edit_p99_us"]
            row("app", f"keystroke to painted, {kind}{window}, median", f"{med / 1000:.2f} ms",
                f"{emed / 1000:.2f} ms (EDIT)", f"{med / emed:.2f}", "<= 2.5", med / emed <= 2.5)
            row("app", f"keystroke to painted, {kind}{window}, p99", f"{p99 / 1000:.2f} ms",
                f"{ep99 / 1000:.2f} ms (EDIT)", f"{p99 / ep99:.2f}", "<= 3 and < 4 ms",
                p99 / ep99 <= 3 and p99 < 4000)
# The status line is refreshed by the practice tick (100 ms), not by the
# keystroke: its cost per keystroke is a refresh's times the ticks that fall
# in one keystroke's interval of the run (120 ms).
ticks = a.get("ticks_per_keystroke", 1.2)
for kind in ("japanese", "ascii", "romaji"):
    k = f"empty_{kind}_"
    if k + "status_figures_median_us" in a:
        fig, plain, key = (a[k + "status_figures_median_us"], a[k + "status_plain_median_us"],
                           a[k + "key_median_us"])
        share = (fig - plain) * ticks / key
        row("app", f"status line's live figures per keystroke, {kind}",
            f"{(fig - plain) * ticks:.0f} us", f"{key:.0f} us (keystroke)", f"{share:.3f}",
            "<= 0.10", share <= 0.10)
        row("app", f"  status line refresh per tick, with / without the figures, {kind}",
            f"{fig:.0f} / {plain:.0f} us", "", f"{fig * ticks / key:.2f} of a keystroke")
for v in ("empty", "large"):
    for kind in ("japanese", "ascii"):
        k = f"{v}_{kind}_finish_ms"
        if k in a:
            n = a.get(f"{v}_{kind}_events", 0)
            row("app", f"finish_practice, {int(n)} events, {kind}, {v} history",
                f"{a[k]:.1f} ms", "", "", "< 50 ms", a[k] < 50)
for key, label, goal in [
    ("history_open_ms", "history window open (shown again)", 300),
    ("history_open_first_ms", "history window open (first, creates it)", 300),
    ("history_period_ms", "history window period switch", 300),
    ("weak_open_ms", "weak spots window open (shown again)", 300),
    ("weak_open_first_ms", "weak spots window open (first, creates it)", 300),
    ("weak_start_ms", "weak-spots Start, set practised in 30 days", 100),
]:
    if "large_" + key in a:
        big, small = a["large_" + key], a.get("empty_" + key)
        row("app", label + ", 2,000,000 events", f"{big:.0f} ms",
            f"{small:.0f} ms (empty history)" if small is not None else "",
            f"{big / small:.2f}" if small else "", f"< {goal} ms", big < goal)
# ---- bench/app: the pictures through their windows, each to painted, on
# the 50,000,000-event growth history against the 100,000-event one
small, big = results(read("pictures-0.1M.txt")), results(read("pictures-50M.txt"))
for key, label in [
    ("pictures_history_open_first_ms", "history window open with its chart (first, creates it)"),
    ("pictures_all_records_chart_ms", "history window, all records' chart"),
    ("pictures_calendar_ms", "history window, the practice calendar shown"),
    ("pictures_day_chosen_ms", "history window, a day chosen on the calendar"),
    ("pictures_key_history_all_time_ms", "key history window, a key over all time, one category"),
    ("pictures_finish_with_run_graph_ms", "end of a run with its graph"),
]:
    if key in big:
        base = small.get(key)
        row("app", label + ", 50,000,000 events", f"{big[key]:.0f} ms",
            f"{base:.0f} ms (100,000 events)" if base is not None else "",
            f"{big[key] / base:.2f}" if base else "", "< 300 ms", big[key] < 300)
# ---- bench/app: the count start-up makes of sessions waiting for summaries
c = results(read("pending.txt"))
for key, label in (("default_cache", "SQLite's default page cache"), ("cache_64mb", "64 MB page cache"),
                   ("mmap", "memory-mapped reads")):
    if f"pending_count_{key}_1_ms" in c:
        row("app", f"count of sessions waiting for summaries, 2,000,000 events, {label}",
            f"{c[f'pending_count_{key}_1_ms']:.1f} / {c[f'pending_count_{key}_2_ms']:.1f} ms "
            "(first / second)")

# ---- bench/app: the idle summary steps against the keystroke's goal (p99 at
# most 3 times the EDIT's and under 4 ms): no step may take longer
st = results(read("steps.txt"))
if "steps_edit_p99_us" in st:
    edit = st["steps_edit_p99_us"]
    for key, label in (("large", "2,000,000 events, every session to summarise"),
                       ("hostile", "a 20 MB exercise text and a 300,000-event session")):
        if f"steps_{key}_max_us" in st:
            longest = st[f"steps_{key}_max_us"]
            row("app", f"longest idle summary step, {label} ({int(st[f'steps_{key}_count'])} steps)",
                f"{longest / 1000:.2f} ms", f"{edit / 1000:.2f} ms (EDIT keystroke, p99)",
                f"{longest / edit:.2f}", "<= 3 and < 4 ms", longest / edit <= 3 and longest < 4000)
            row("app", f"  idle summary step, p99, {key}", f"{st[f'steps_{key}_p99_us'] / 1000:.2f} ms")

# ---- bench/e2e: XTest key to the first damage of the typing window
e = results(read("e2e.txt"))
if "e2e_tapwise_median_ms" in e:
    base = e.get("e2e_tipp10_median_ms")
    tipp = f"{base:.2f} ms (TIPP10)" if base else "TIPP10 not run"
    for tag, label in (("tapwise", "Tapwise, ascii text"), ("tapwise_romaji", "Tapwise, romaji")):
        if f"e2e_{tag}_median_ms" not in e:
            continue
        med = e[f"e2e_{tag}_median_ms"]
        misses = int(e.get(f"e2e_{tag}_misses", 0))
        goal_row = tag == "tapwise"
        row("e2e", f"X key to first damage, {label}, median ({int(e[f'e2e_{tag}_keys'])} keys, "
            f"{misses} missed)", f"{med:.2f} ms", tipp, f"{med / base:.2f}" if base else "",
            "<= 1.00 (TIPP10)" if goal_row else "", (base is not None and med <= base)
            if goal_row else None)
        row("e2e", f"X key to first damage, {label}, p99", f"{e[f'e2e_{tag}_p99_ms']:.2f} ms",
            f"{e['e2e_tipp10_p99_ms']:.2f} ms (TIPP10)" if base else "")
    for tag, label in (("notepad", "Wine's notepad"), ("tipp10", "TIPP10 (native Qt)")):
        if f"e2e_{tag}_median_ms" in e:
            row("e2e", f"X key to first damage, {label}, median / p99",
                f"{e[f'e2e_{tag}_median_ms']:.2f} / {e[f'e2e_{tag}_p99_ms']:.2f} ms")
else:
    row("e2e", "keystroke_e2e", "no result")

# ---- bench/e2e: what the learner waits for in the tool windows, from the key
# (or click) to the window's last damage, beside the same on the empty history
w = results(read("window-e2e.txt"))
if w:
    def ms(key):
        return w.get(f"window_{key}_ms")

    empty_open = ms("empty_history_open_first")
    for label, size in (("50M", "50,000,000 events"), ("200k", "200,000 sessions")):
        value = ms(f"{label}_history_open_first")
        if value is not None:
            row("e2e", f"History window, first open, {size}, key to last damage", f"{value:.0f} ms",
                f"{empty_open:.0f} ms (empty history)" if empty_open else "",
                f"{value / empty_open:.2f}" if empty_open else "", "< 300 ms", value < 300)
    for key, what in (("history_all_records", "all records chosen (every session listed)"),
                      ("history_list_drag_end", "scroll thumb dragged to the list's end"),
                      ("history_list_end", "End: the last session chosen")):
        value = ms(f"200k_{key}")
        if value is not None:
            goal = "< 300 ms" if key == "history_all_records" else "< 100 ms"
            row("e2e", f"History window, 200,000 sessions, {what}", f"{value:.0f} ms", "", "", goal,
                value < (300 if key == "history_all_records" else 100))
    csv, cli = ms("200k_export_csv"), ms("200k_export_csv_cli")
    if csv is not None and cli:
        row("e2e", "CSV export, 200,000 sessions, Save As closed to the file in place", f"{csv:.0f} ms",
            f"{cli:.0f} ms (sqlite3 CLI)", f"{csv / cli:.2f}", "<= 1.00", csv <= cli)
    for label, size in (("50M", "50,000,000 events"), ("200k", "200,000 sessions")):
        for key, what in (("weak_all_categories", "all categories"), ("weak_all_time", "then all time")):
            value = ms(f"{label}_{key}")
            base = ms(f"empty_{key}")
            if value is not None:
                row("e2e", f"Weak Spots, {what}, {size}, key to last damage", f"{value:.0f} ms",
                    f"{base:.0f} ms (empty history)" if base else "", f"{value / base:.2f}" if base else "",
                    "< 300 ms", value < 300)
else:
    row("e2e", "window_e2e", "no result")

if s and a:
    rss = s["rss_tapwise_mib"]
    row("app", "memory after start-up (RSS of Tapwise.exe)", f"{rss:.1f} MiB",
        f"{s['rss_baseline_mib']:.1f} MiB (minimal window)",
        f"{rss / s['rss_baseline_mib']:.2f}", "<= 30 MiB", rss <= 30)
    own = rss - s["rss_baseline_mib"]
    row("app", "  of which above the minimal window (Tapwise's own)", f"{own:.1f} MiB", "", "",
        "<= 30 MiB", own <= 30)
    if "large_ws_all_windows_mib" in a:
        extra = a["large_ws_all_windows_mib"] - a["large_ws_started_mib"]
        total = s["rss_tapwise_large_mib"] + extra
        row("app", "memory, every window open, 2,000,000 events", f"{total:.1f} MiB",
            f"{s['rss_baseline_mib']:.1f} MiB (minimal window)",
            f"{total / s['rss_baseline_mib']:.2f}", "<= 60 MiB", total <= 60)
if "large_file_bytes" in a:
    per_event = a["large_file_bytes"] / a["large_events"]
    row("app", "history file bytes per event (large history)", f"{per_event:.1f} B")
    for kind in ("japanese", "ascii"):
        k = f"empty_{kind}_"
        if a.get(k + "events"):
            row("app", f"file growth per event, one {kind} run", f"{a[k + 'bytes'] / a[k + 'events']:.1f} B")

widths = [max(len(str(r[i])) for r in rows + [("area", "measurement", "result", "baseline (same run)", "ratio", "goal", "")]) for i in range(7)]
header = ("area", "measurement", "result", "baseline (same run)", "ratio", "goal", "")
print("| " + " | ".join(h.ljust(w) for h, w in zip(header, widths)) + " |")
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")
