# Records what the window plays while a headless script's touches are played in it, and counts
# the samples at full scale: the measurement of the mix's headroom (docs/sound.md).
#
# The script (by default the whole order of tests/scripts/serve/whole_order_in_the_game.txt) is
# first played headless at the window's size, asking before each touch where its target is drawn;
# that gives a timeline of the finger, frame by frame. Then the game runs in a window on its own
# Xvfb display with SDL's disk audio driver, and the same finger is replayed there in real time
# through XTest, from the window's first frame on. At the end the window's store is read to check
# that the order really was played through (CakeNum 1).
#
#   python3 tools/sound/record_order.py build/cakeshop [--script FILE] [--out out.raw] [--seed 7]
#
# Needs Xvfb and libXtst (scripts/deps.sh installs xvfb and libxtst6). Takes the script's
# game time plus a few seconds. Prints the figures as one JSON object.
import argparse, ctypes, json, math, os, re, shlex, signal, struct, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
W, H = 540, 960


def frames_for(seconds):
    return int(math.floor(seconds * 60.0 + 0.5))


class Planner:
    """Plays the script headless and turns its input commands into finger events by frame."""

    def __init__(self, binary, scene, seed, data):
        self.p = subprocess.Popen([binary, "--headless", "--script", "-", "--size", f"{W}x{H}", "--scene", scene,
                                   "--seed", str(seed), "--data-dir", data],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.frame = 1  # the scene is loaded and one frame has run before the first command
        self.events = []  # (frame, "down" | "up" | "move", x, y): the finger from that frame on
        self.at = (0.0, 0.0)
        self.held = False

    def ask(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        answer = json.loads(self.p.stdout.readline())
        if "error" in answer or answer.get("expect") == "failed":
            raise SystemExit(f"headless: {line}: {answer}")
        return answer

    def point(self, ref):
        d = self.ask(f"drawn {ref}")
        return (d["cx"], d["cy"])

    def put(self, kind, p):
        self.events.append((self.frame, kind, p[0], p[1]))
        self.at = p
        self.held = kind == "down" or (kind == "move" and self.held)

    def glide(self, to, n):
        start = self.at
        for i in range(1, n + 1):
            t = i / n
            self.put("move", (start[0] + (to[0] - start[0]) * t, start[1] + (to[1] - start[1]) * t))
            self.frame += 1

    def run(self, line):
        words = shlex.split(line)
        cmd, args = words[0], words[1:]
        if cmd == "wait":
            self.frame += frames_for(float(args[0]))
        elif cmd == "frames":
            self.frame += int(args[0])
        elif cmd == "tap":
            p = self.point(args[0])
            self.put("down", p); self.frame += 1
            self.put("up", p); self.frame += 1
        elif cmd == "press":
            self.put("down", self.point(args[0])); self.frame += 1
        elif cmd == "release":
            self.put("up", self.at); self.frame += 1
        elif cmd == "hold":
            p = self.point(args[0])
            self.put("down", p); self.frame += max(1, frames_for(float(args[1])))
            self.put("up", p); self.frame += 1
        elif cmd == "move":
            self.glide(self.point(args[0]), max(1, frames_for(float(args[1]) if len(args) > 1 else 0.0)))
        elif cmd == "drag":
            a, b = self.point(args[0]), self.point(args[1])
            self.put("down", a); self.frame += 1
            self.glide(b, max(1, frames_for(float(args[2]) if len(args) > 2 else 0.3)))
            self.put("up", b); self.frame += 1
        elif cmd == "visit":
            seconds = float(args[1]) if len(args) > 1 else 0.2
            each = max(1, frames_for(seconds))
            was_held = self.held
            children = self.ask(f"node {args[0]}")["children"]
            for i in range(children):
                if not self.ask(f"node {args[0]}/{i}")["shown"]:
                    continue
                p = self.point(f"{args[0]}/{i}")
                if not self.held:
                    self.put("down", p); self.frame += each
                else:
                    self.glide(p, each)
            if not was_held and self.held:
                self.put("up", self.at); self.frame += 1
        elif cmd == "expect":
            pass
        else:
            raise SystemExit(f"record_order: '{cmd}' cannot be played in the window")
        self.ask(line)

    def close(self):
        self.p.stdin.close()
        self.p.wait()


class XTest:
    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.t = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.d = self.x.XOpenDisplay(display.encode())
        if not self.d:
            raise SystemExit(f"cannot open display {display}")
        self.t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.origin = self.find_window()

    def find_window(self):
        # The game's window is the root's child of the window's size (no window manager runs).
        x = self.x
        root = x.XDefaultRootWindow(self.d)
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        r, parent, kids, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x.XQueryTree(self.d, root, ctypes.byref(r), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n))
        for i in range(n.value):
            gx, gy = ctypes.c_int(), ctypes.c_int()
            gw, gh, gb, gd = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
            x.XGetGeometry(self.d, kids[i], ctypes.byref(r), ctypes.byref(gx), ctypes.byref(gy), ctypes.byref(gw),
                           ctypes.byref(gh), ctypes.byref(gb), ctypes.byref(gd))
            if (gw.value, gh.value) == (W, H):
                return (gx.value, gy.value)
        raise SystemExit("the game's window was not found on the display")

    def finger(self, kind, px, py):
        # Screen pixels from the bottom left of the game, as the driver answers, to the X screen.
        sx, sy = int(round(self.origin[0] + px)), int(round(self.origin[1] + H - py))
        self.t.XTestFakeMotionEvent(self.d, -1, sx, sy, 0)
        if kind == "down":
            self.t.XTestFakeButtonEvent(self.d, 1, 1, 0)
        elif kind == "up":
            self.t.XTestFakeButtonEvent(self.d, 1, 0, 0)
        self.x.XFlush(self.d)


def count_full_scale(raw):
    data = open(raw, "rb").read()
    n = len(data) // 2
    samples = struct.unpack(f"<{n}h", data[:n * 2])
    full = sum(1 for s in samples if s >= 32767 or s <= -32767)
    peak = max((abs(s) for s in samples), default=0)
    return {"seconds": round(n / 2 / 44100, 2), "full_scale_samples": full, "peak": peak,
            "peak_dbfs": round(20 * math.log10(peak / 32768), 2) if peak else None}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--script", default=os.path.join(ROOT, "tests", "scripts", "serve", "whole_order_in_the_game.txt"))
    ap.add_argument("--out", default="order.raw")
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--display", type=int, default=90 + os.getpid() % 100)
    opts = ap.parse_args()

    lines = open(opts.script).read().splitlines()
    scene = "Cake1"
    for l in lines:
        m = re.match(r"#\s*args:.*--scene\s+(\S+)", l)
        if m:
            scene = m.group(1)
    work = tempfile.mkdtemp(prefix="record-order-")
    planner = Planner(opts.binary, scene, opts.seed, os.path.join(work, "plan"))
    for l in lines:
        if l.strip() and not l.strip().startswith("#"):
            planner.run(l.strip())
    planner.close()
    end_frame = planner.frame

    display = f":{opts.display}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    data = os.path.join(work, "window")
    if os.path.exists(opts.out):
        os.remove(opts.out)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.abspath(opts.out))
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    game = subprocess.Popen([opts.binary, "--window", f"{W}x{H}", "--scene", scene, "--seed", str(opts.seed),
                             "--data-dir", data], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    log = []
    try:
        for line in game.stdout:
            log.append(line)
            if "first frame on screen" in line:
                break
        start = time.monotonic()  # frame 1
        x = XTest(display)
        for frame, kind, px, py in planner.events:
            due = start + (frame - 1) / 60.0
            time.sleep(max(0.0, due - time.monotonic()))
            x.finger(kind, px, py)
        time.sleep(max(0.0, start + (end_frame - 1) / 60.0 + 1.0 - time.monotonic()))
    finally:
        game.send_signal(signal.SIGTERM)
        try:
            game.wait(timeout=10)
        except subprocess.TimeoutExpired:
            game.kill()
        xvfb.terminate()
        xvfb.wait()
    store = subprocess.run([opts.binary, "--headless", "--script", "-", "--scene", scene, "--data-dir", data],
                           input="store CakeNum\n", capture_output=True, text=True).stdout
    figures = count_full_scale(opts.out)
    figures["orders_served"] = json.loads(store.splitlines()[-1]).get("value") if store.strip() else None
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
