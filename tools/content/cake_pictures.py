# Takes the pictures of docs/cakes.md: plays the cake scripts headless with a screenshot of each
# cake just after its last topping lands (before the order-complete popup covers it).
# Usage: python3 tools/content/cake_pictures.py [path/to/cakeshop]
import os, subprocess, sys, tempfile
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "cakeshop")


def with_shots(script, names):
    lines = open(os.path.join(ROOT, "tests", "scripts", "cakes", script)).read().split("\n")
    starts = [i for i, l in enumerate(lines) if l.startswith("# ---- order")] + [len(lines)]
    out = list(lines)
    shots = []
    for n, (a, b) in enumerate(zip(starts, starts[1:])):
        last = max(i for i in range(a, b) if lines[i].startswith("drag "))
        shots.append((last, os.path.join(ROOT, "docs", "cakes", names(n) + ".png")))
    for last, png in sorted(shots, reverse=True):
        out[last + 1:last + 1] = ["wait 0.45", "screenshot " + png]
    return "\n".join(out)


def play(text, seed):
    with tempfile.TemporaryDirectory() as data, tempfile.NamedTemporaryFile("w", suffix=".txt") as script:
        script.write(text)
        script.flush()
        subprocess.run([BINARY, "--headless", "--script", script.name, "--data-dir", data, "--scene", "Cake1",
                        "--seed", str(seed), "--size", "540x960"], check=True, stdout=subprocess.DEVNULL)


os.makedirs(os.path.join(ROOT, "docs", "cakes"), exist_ok=True)
play(with_shots("authored_series.txt", lambda n: f"cake{n:02d}"), 1)
play(with_shots("random_cakes.txt", lambda n: ["random_single", "random_two_tier"][n]), 7)
print("pictures in docs/cakes/")
