# The game in the window, measured as a child plays it, beside a bare SDL program on the same
# display: Xvfb at 1080 x 1920, OpenGL on llvmpipe, a fresh data folder and a fixed seed.
#
#   python3 bench/window_harness.py [--build build] [--runs 3] [--idle-only] [--out DIR]
#   python3 bench/window_harness.py --merge DIR...   # one table of runs made apart (interleaved binaries)
#
# One run (about 3.5 minutes; --idle-only about 1):
#  - idle on the oven: the bare program (bench/window/bare_sdl.c) and the game's scene "Cake1"
#    standing on the oven, 660 frames each, then both again pinned to two cores (taskset -c 0,1);
#    the first 60 frames (the start) are left out of the frame figures and the CPU;
#  - three whole orders, played by replayed touches: the first three orders of
#    tests/scripts/serve/thirty_five_orders_in_the_game.txt are played headless at 1080 x 1920 to
#    learn where each touch lands and on which frame (as tools/sound/record_order.py does), then
#    the same finger is replayed in the window in real time through XTest. Each frame's line of
#    the game's --stats CSV falls in a phase by its time: bake, paint, toppings, eating, order
#    check, next order.
# Per phase: frames, the share presented, our own work (logic and drawing, without the present)
# at the 95th percentile and the worst, the frame time at the 95th percentile and the worst, the
# 95th percentile's ratio to the bare program's (idle, unpinned; pinned to the pinned one),
# CPU-seconds a second of the whole process (all its threads; Xvfb's not counted), the peak
# resident memory, heap (mallinfo2) and texture memory. The table is printed and written with
# the figures as JSON and CSV into --out. With --runs N each figure is min / median / max.
import argparse, json, os, re, signal, statistics, subprocess, sys, tempfile, threading, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "sound"))
import record_order  # noqa: E402  the planner and the XTest finger

W, H = 1080, 1920
record_order.W, record_order.H = W, H
IDLE_FRAMES = 660
START_FRAMES = 60  # the start: art arriving, not the steady state
SCRIPT = os.path.join(ROOT, "tests", "scripts", "serve", "thirty_five_orders_in_the_game.txt")
PHASES = ["bake", "paint", "toppings", "eating", "order check", "next order"]
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    try:
        text = open(f"/proc/{pid}/stat").read()
    except OSError:
        return None
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def rss_mib(pid):
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def pct(values, p):
    if not values:
        return None
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100.0 * (len(v) - 1))))]


def read_csv(path):
    lines = open(path).read().splitlines()
    if not lines:
        return []
    head = lines[0].split(",")
    rows = []
    for l in lines[1:]:
        cells = l.split(",")
        if len(cells) < len(head):
            continue  # the last line of a process that was stopped
        row = {}
        for k, c in zip(head, cells):
            try:
                row[k] = float(c)
            except ValueError:
                row[k] = c
        rows.append(row)
    return rows


class Display:
    def __init__(self):
        r, w = os.pipe()
        self.p = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{W}x{H}x24", "-nolisten", "tcp"],
                                  pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                raise SystemExit("Xvfb did not start")
            number += c
        os.close(r)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.p.terminate()
        self.p.wait()


class Process:
    """A program in the window: its log drained on a thread, its CPU and memory sampled."""

    def __init__(self, argv, display, pinned):
        env = dict(os.environ, DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        if pinned:
            argv = ["taskset", "-c", "0,1"] + argv
        self.started = time.monotonic()
        self.p = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.first_frame = threading.Event()
        self.log = []
        self.rss = []  # (monotonic, MiB)
        self.ended = None
        threading.Thread(target=self._drain, daemon=True).start()
        threading.Thread(target=self._sample, daemon=True).start()

    def _drain(self):
        for line in self.p.stdout:
            self.log.append(line)
            if "first frame on screen" in line and not self.first_frame.is_set():
                self.first_frame_at = time.monotonic()
                self.first_frame.set()

    def _sample(self):
        while self.ended is None:
            m = rss_mib(self.p.pid)
            if m is not None:
                self.rss.append((time.monotonic(), m))
            time.sleep(0.1)

    def wait_first_frame(self, timeout=60):
        if not self.first_frame.wait(timeout):
            self.stop()
            raise SystemExit("no first frame:\n" + "".join(self.log[-20:]))
        return self.first_frame_at

    def cpu(self):
        return cpu_seconds(self.p.pid)

    def finish(self, stop=False):
        """Waits for the exit (stopping it first with `stop`): (wall end, CPU-seconds, peak resident MiB)."""
        if stop:
            self.p.send_signal(signal.SIGTERM)
        _, status, usage = os.wait4(self.p.pid, 0)
        self.ended = time.monotonic()
        self.p.returncode = status
        return self.ended, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0

    def stop(self):
        try:
            self.p.kill()
        except OSError:
            pass


def frame_figures(rows, bare_p95=None):
    frames = [r["frame_ms"] for r in rows]
    ours = [r.get("logic_ms", 0.0) + r.get("draw_ms", 0.0) for r in rows if "logic_ms" in r]
    f = {"frames": len(rows),
         "frame_p95_ms": pct(frames, 95), "frame_max_ms": max(frames) if frames else None,
         "ours_p95_ms": pct(ours, 95) if ours else None, "ours_max_ms": max(ours) if ours else None}
    if rows and "presented" in rows[0]:
        f["presented_share"] = sum(1 for r in rows if r["presented"]) / len(rows)
    for col, key in (("heap_mib", "heap_peak_mib"), ("texture_mib", "texture_peak_mib")):
        if rows and col in rows[0]:
            f[key] = max(r[col] for r in rows)
    if bare_p95 and f["frame_p95_ms"]:
        f["ratio_p95"] = f["frame_p95_ms"] / bare_p95
    return f


def run_idle(opts, display, bare, pinned, work, tag):
    csv = os.path.join(work, f"{tag}.csv")
    if bare:
        argv = [os.path.join(opts.build, "bare_sdl"), str(W), str(H), str(IDLE_FRAMES), csv]
    else:
        data = tempfile.mkdtemp(prefix="data-", dir=work)
        argv = [os.path.join(opts.build, "cakeshop"), "--window", f"{W}x{H}", "--scene", "Cake1", "--seed", str(opts.seed),
                "--data-dir", data, "--stats", csv, "--quit-after-frames", str(IDLE_FRAMES)]
    proc = Process(argv, display, pinned)
    t0 = proc.wait_first_frame()
    # The steady part starts a second after the first frame (frame 60 or so).
    time.sleep(max(0.0, t0 + START_FRAMES / 60.0 - time.monotonic()))
    cpu_from, from_at = proc.cpu(), time.monotonic()
    ended, cpu_total, peak = proc.finish()
    rows = read_csv(csv)[START_FRAMES:]
    f = frame_figures(rows)
    f["cpu_per_s"] = (cpu_total - cpu_from) / max(ended - from_at, 1e-3) if cpu_from is not None else None
    f["rss_peak_mib"] = peak
    return f


def plan_orders(opts, work):
    lines = []
    for l in open(SCRIPT).read().splitlines():
        if l.startswith("# ---- order 3"):
            break
        lines.append(l.strip())
    planner = record_order.Planner(os.path.join(opts.build, "cakeshop"), "Cake1", opts.seed, os.path.join(work, "plan"))
    marks = [(1, "start")]  # (frame, phase from that frame on)
    phase = "start"

    def mark(p):
        nonlocal phase
        if p != phase:
            phase = p
            marks.append((planner.frame, p))

    for l in lines:
        if l.startswith("# ---- order"):
            mark("bake")
        if not l or l.startswith("#"):
            continue
        if l.startswith("press") and phase == "bake":
            mark("paint")
        elif l.startswith("drag") and phase == "paint":
            mark("toppings")
        elif l.startswith("tap EatingCake") and phase == "toppings":
            mark("eating")
        elif l.startswith("expect node") and "OrderCheckPop shown == true" in l and phase == "eating":
            mark("order check")
        elif l.startswith("tap @OrderCheck_Obj.Contnue_Click"):
            mark("next order")
        planner.run(l)
    planner.close()
    marks[1] = (max(marks[1][0], START_FRAMES + 1), marks[1][1])  # the start's frames are its own
    return planner.events, marks, planner.frame


def run_orders(opts, display, work, bare_p95):
    events, marks, end_frame = plan_orders(opts, work)
    csv = os.path.join(work, "orders.csv")
    data = os.path.join(work, "orders-data")
    proc = Process([os.path.join(opts.build, "cakeshop"), "--window", f"{W}x{H}", "--scene", "Cake1", "--seed", str(opts.seed),
                    "--data-dir", data, "--stats", csv], display, False)
    t0 = proc.wait_first_frame()
    finger = record_order.XTest(display)
    timeline = sorted([(f, 0, m) for f, m in marks] + [(e[0], 1, e) for e in events], key=lambda x: (x[0], x[1]))
    cpu_at = []  # (phase, monotonic, cpu) at each phase's start
    for frame, kind, what in timeline:
        due = t0 + (frame - 1) / 60.0
        time.sleep(max(0.0, due - time.monotonic()))
        if kind == 0:
            cpu_at.append((what, time.monotonic(), proc.cpu()))
        else:
            finger.finger(what[1], what[2], what[3])
    time.sleep(max(0.0, t0 + (end_frame - 1) / 60.0 + 0.5 - time.monotonic()))
    cpu_at.append((None, time.monotonic(), proc.cpu()))
    _, _, peak = proc.finish(stop=True)
    # The hearts collected tell how many orders were played through: 12 after the first, 18 after
    # the second, 30 after the third (as the script's own checks say).
    store = subprocess.run([os.path.join(opts.build, "cakeshop"), "--headless", "--script", "-", "--scene", "Cake1", "--data-dir", data],
                           input="store HeartsCollect\n", capture_output=True, text=True).stdout.strip().splitlines()
    hearts = json.loads(store[-1]).get("value") if store else None
    served = {12: 1, 18: 2, 30: 3}.get(hearts, 0)

    rows = read_csv(csv)
    first_ms = rows[0]["frame_ms"] if rows else 0.0
    bounds = [(f, p) for f, p in marks]

    def phase_of(row):
        frame = 1 + (row["time_s"] - first_ms / 1000.0) * 60.0
        p = bounds[0][1]
        for f, name in bounds:
            if frame >= f:
                p = name
        return p

    by_phase = {}
    for r in rows[1:]:
        by_phase.setdefault(phase_of(r), []).append(r)
    figures = {}
    for p in ["start"] + PHASES:
        f = frame_figures(by_phase.get(p, []), bare_p95)
        spans = [(cpu_at[i][1], cpu_at[i + 1][1], cpu_at[i + 1][2] - cpu_at[i][2]) for i in range(len(cpu_at) - 1)
                 if cpu_at[i][0] == p and cpu_at[i][2] is not None and cpu_at[i + 1][2] is not None]
        wall = sum(b - a for a, b, _ in spans)
        f["cpu_per_s"] = sum(c for _, _, c in spans) / wall if wall > 0 else None
        rss = [m for t, m in proc.rss if any(a <= t < b for a, b, _ in spans)]
        f["rss_peak_mib"] = max(rss) if rss else None
        figures[p] = f
    return figures, {"orders_served": served, "hearts": hearts, "rss_peak_mib": peak}


COLUMNS = [("frames", "frames", "{:.0f}"), ("presented_share", "shown", "{:.0%}"), ("ours_p95_ms", "ours p95", "{:.2f}"),
           ("ours_max_ms", "ours max", "{:.2f}"), ("frame_p95_ms", "frame p95", "{:.2f}"), ("frame_max_ms", "frame max", "{:.1f}"),
           ("ratio_p95", "x bare", "{:.3f}"), ("cpu_per_s", "CPU s/s", "{:.2f}"), ("rss_peak_mib", "RSS MiB", "{:.0f}"),
           ("heap_peak_mib", "heap MiB", "{:.1f}"), ("texture_peak_mib", "tex MiB", "{:.1f}")]


def cell(values, fmt):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    if len(values) == 1:
        return fmt.format(values[0])
    return "/".join(fmt.format(v) for v in (min(values), statistics.median(values), max(values)))


def table(runs):
    names = []
    for r in runs:  # an --idle-only run has the idle phases only
        names += [n for n in r if n not in names]
    header = ["phase"] + [c[1] for c in COLUMNS]
    body = [[n] + [cell([r.get(n, {}).get(k) for r in runs], fmt) for k, _, fmt in COLUMNS] for n in names]
    widths = [max(len(row[i]) for row in [header] + body) for i in range(len(header))]
    out = []
    for i, row in enumerate([header] + body):
        out.append("  ".join(c.ljust(widths[j]) if j == 0 else c.rjust(widths[j]) for j, c in enumerate(row)))
        if i == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def one_run(opts, work):
    display = Display()
    try:
        figures = {}
        figures["idle: bare SDL"] = run_idle(opts, display.name, True, False, work, "bare")
        figures["idle: oven"] = run_idle(opts, display.name, False, False, work, "oven")
        figures["idle: bare SDL, 2 cores"] = run_idle(opts, display.name, True, True, work, "bare-pinned")
        figures["idle: oven, 2 cores"] = run_idle(opts, display.name, False, True, work, "oven-pinned")
        bare, bare2 = figures["idle: bare SDL"], figures["idle: bare SDL, 2 cores"]
        for name, base in (("idle: oven", bare), ("idle: oven, 2 cores", bare2), ("idle: bare SDL", bare), ("idle: bare SDL, 2 cores", bare2)):
            f = figures[name]
            f["ratio_p95"] = f["frame_p95_ms"] / base["frame_p95_ms"]
            f["cpu_vs_bare"] = f["cpu_per_s"] / base["cpu_per_s"] if base.get("cpu_per_s") else None
        extra = {}
        if not opts.idle_only:
            phases, extra = run_orders(opts, display.name, work, bare["frame_p95_ms"])
            figures.update(phases)
        return figures, extra
    finally:
        display.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--idle-only", action="store_true")
    ap.add_argument("--out", default=".")
    ap.add_argument("--merge", nargs="+", metavar="DIR", help="print the min / median / max table of earlier runs' --out folders")
    opts = ap.parse_args()
    if opts.merge:
        runs, extras = [], []
        for d in opts.merge:
            j = json.load(open(os.path.join(d, "window_harness.json")))
            runs += j["runs"]
            extras += j["extra"]
        print(table(runs))
        print(f"load average {cell([e['load_average'] for e in extras], '{:.1f}')}, "
              f"orders served {cell([e.get('orders_served') for e in extras], '{:.0f}')}")
        return
    runs, extras = [], []
    for i in range(opts.runs):
        work = tempfile.mkdtemp(prefix="window-harness-")
        load = os.getloadavg()[0]
        figures, extra = one_run(opts, work)
        extra["load_average"] = load
        runs.append(figures)
        extras.append(extra)
        print(f"run {i + 1} of {opts.runs}: load average {load:.1f}, orders served {extra.get('orders_served', '-')}, "
              f"peak resident {extra.get('rss_peak_mib', 0):.0f} MiB", file=sys.stderr)
    print(table(runs))
    idle = [(r["idle: oven"]["cpu_vs_bare"], r["idle: oven, 2 cores"]["ratio_p95"]) for r in runs]
    print(f"idle on the oven: CPU {cell([a for a, _ in idle], '{:.2f}')} x the bare program's; "
          f"on 2 cores the 95th percentile frame {cell([b for _, b in idle], '{:.3f}')} x its; "
          f"load average {cell([e['load_average'] for e in extras], '{:.1f}')}")
    os.makedirs(opts.out, exist_ok=True)
    with open(os.path.join(opts.out, "window_harness.json"), "w") as f:
        json.dump({"runs": runs, "extra": extras}, f, indent=1)
    with open(os.path.join(opts.out, "window_harness.csv"), "w") as f:
        f.write("run,phase," + ",".join(k for k, _, _ in COLUMNS) + ",cpu_vs_bare\n")
        for i, r in enumerate(runs):
            for name, fig in r.items():
                f.write(f"{i + 1},{name}," + ",".join("" if fig.get(k) is None else f"{fig[k]:.4g}" for k, _, _ in COLUMNS) +
                        "," + ("" if fig.get("cpu_vs_bare") is None else f"{fig['cpu_vs_bare']:.4g}") + "\n")


if __name__ == "__main__":
    main()
