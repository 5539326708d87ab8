# Writes the cake menu: one small picture per cake of the series and its silhouette
# (content/art/menu/cake_menu_N.svg, cake_menu_N_shadow.svg), composed from our own art the way
# the order card shows the wished cake (plate, cream, icing, a second tier for the two-tier cakes,
# the ordered top layer and the first topping), and the menu popup's template
# (content/templates/cake_menu.json) with one entry per cake in a scrolling grid.
# Run it after changing the series: python3 tools/content/cake_menu.py
import json, math, os, re

from cake_series import SERIES
from decor_screens import ART_FILES

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ART_DIR = os.path.join(ROOT, "content", "art", "menu")
TEMPLATE = os.path.join(ROOT, "content", "templates", "cake_menu.json")

PICTURE = (240, 220)          # native size of a menu picture
SILHOUETTE = "#5A4868"        # as the ingredient silhouettes
COLUMNS, ENTRY, ROW = 3, (280, 330), 350
SHEET, LIST = (980, 1560), (900, 1080)


def svg_size(name):
    head = open(ART_FILES[name]).read(400)
    m = re.search(r'width="([\d.]+)" height="([\d.]+)"', head)
    return float(m.group(1)), float(m.group(2))


def svg_body(name):
    # The drawing inside the root element, without comments.
    text = open(ART_FILES[name]).read()
    body = text[text.index(">", text.index("<svg")) + 1:text.rindex("</svg>")]
    return re.sub(r"<!--.*?-->", "", body, flags=re.S).strip()


def flat(body):
    # One flat colour, no highlights or shadows: every fill and stroke that draws becomes the
    # silhouette colour, and opacities go, so the shapes read as one shape.
    body = re.sub(r'(fill|stroke)="(?!none)[^"]*"', lambda m: f'{m.group(1)}="{SILHOUETTE}"', body)
    return re.sub(r'\s(fill-opacity|stroke-opacity|opacity)="[^"]*"', "", body)


def layers(row):
    # (sprite, centre x, centre y (up), scale), bottom first: the order card's layout.
    fam, _, cream, icing, layer, _, toppings, _, _ = row
    two = fam == "double"
    out = [("plate_0", 0, -185, 1.0), (cream, 0, 0, 1.0), (icing, 0, 30, 1.0)]
    if two:
        out += [(cream, 0, 225, 0.62), (icing, 0, 244, 0.62)]
    top_y, ts = (335, 0.62) if two else (180, 1.0)
    out.append((layer, 0, top_y, ts))
    first = list(toppings.values())[0]
    w, h = svg_size(first)
    box = min(220 / w, 150 / h)  # the card's topping box
    out.append((first, 0, top_y + 120 * ts, box * ts))
    return out


def picture(row, shadow):
    parts = layers(row)
    boxes = []
    for name, x, y, s in parts:
        w, h = svg_size(name)
        boxes.append((x - w * s / 2, y - h * s / 2, x + w * s / 2, y + h * s / 2))
    x0, y0 = min(b[0] for b in boxes), min(b[1] for b in boxes)
    x1, y1 = max(b[2] for b in boxes), max(b[3] for b in boxes)
    margin = 6
    fit = min((PICTURE[0] - 2 * margin) / (x1 - x0), (PICTURE[1] - 2 * margin) / (y1 - y0))
    ox = (PICTURE[0] - (x1 - x0) * fit) / 2
    oy = (PICTURE[1] - (y1 - y0) * fit) / 2
    groups = []
    for name, x, y, s in parts:
        w, h = svg_size(name)
        k = s * fit
        left = ox + (x - x0) * fit - w * k / 2
        top = oy + (y1 - y) * fit - h * k / 2
        body = svg_body(name)
        groups.append(f'  <g transform="translate({left:.2f},{top:.2f}) scale({k:.4f})">\n{flat(body) if shadow else body}\n  </g>')
    return groups


def write_art():
    os.makedirs(ART_DIR, exist_ok=True)
    for k, row in enumerate(SERIES):
        for shadow in (False, True):
            name = f"cake_menu_{k}" + ("_shadow" if shadow else "")
            what = ("the silhouette of " if shadow else "") + f"cake {k} of the series ({row[1]}) for the cake menu"
            w, h = PICTURE
            text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
                    f"  <!-- {name}: {what}; written by tools/content/cake_menu.py -->\n"
                    + "\n".join(picture(row, shadow)) + "\n</svg>\n")
            open(os.path.join(ART_DIR, name + ".svg"), "w").write(text)


def ui(name, rect, comps=None, children=None, active=True, scale=None):
    n = {"name": name}
    if not active:
        n["active"] = False
    if scale is not None:
        n["scale"] = scale
    n["rect"] = rect
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def image(sprite, color=None, ray=False):
    c = {"type": "Image", "sprite": sprite}
    if color:
        c["color"] = color
    if not ray:
        c["raycastTarget"] = False
    return c


def entry(k):
    # Children 0-2 the heart slots (child 0 of each: the filled heart, scale 0 until earned),
    # 3 the picture, 4 the number, 5 the silhouette.
    col, row = k % COLUMNS, k // COLUMNS
    x = (col - (COLUMNS - 1) / 2) * 300
    y = -(row * ROW + ROW / 2)
    hearts = [ui(f"Heart{i}", {"anchor": [0.5, 0], "pos": [(i - 1) * 78, 44], "size": [72, 66]}, [image("heart_slot")],
                 [ui("Filled", {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, [image("heart")], scale=0)])
              for i in range(3)]
    return ui(f"Cake{k}", {"anchor": [0.5, 1], "pos": [x, y], "size": list(ENTRY)}, [image("menu_tile")], hearts + [
        ui("Picture", {"anchor": [0.5, 1], "pos": [0, -122], "size": list(PICTURE)}, [image(f"cake_menu_{k}")]),
        ui("Number", {"anchor": [0, 1], "pos": [36, -34], "size": [64, 64]}, [image("circle_white", "#FFD84D")],
           [ui("Label", {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0], "pos": [0, 3]},
               [{"type": "Text", "text": str(k + 1), "fontSize": 40, "color": "#7a3e5c", "raycastTarget": False}])]),
        ui("Silhouette", {"anchor": [0.5, 1], "pos": [0, -122], "size": list(PICTURE)}, [image(f"cake_menu_{k}_shadow", "#ffffffb3")],
           active=False),
    ])


def write_template():
    count = len(SERIES)
    rows = math.ceil(count / COLUMNS)
    content = ui("Content", {"anchor": [0.5, 1], "pivot": [0.5, 1], "pos": [0, 0], "size": [LIST[0], rows * ROW + 20]},
                 children=[entry(k) for k in range(count)])
    cakes = [f"Sheet/List/Content/Cake{k}" for k in range(count)]
    sheet = ui("Sheet", {"anchor": [0.5, 0.5], "pos": [0, 1679], "size": list(SHEET)}, [image("panel_sheet")], [
        ui("Title", {"anchor": [0.5, 1], "pos": [0, -110], "size": [640, 120]},
           [{"type": "Text", "text": "My cakes", "fontSize": 80, "color": "#7a3e5c", "raycastTarget": False}]),
        ui("HeartCounter", {"anchor": [0.5, 1], "pos": [-330, -220], "size": [240, 100]}, [image("label_pill", "#ffffff")], [
            ui("Count", {"anchor": [0.5, 0.5], "pos": [36, 6], "size": [150, 86]},
               [{"type": "Text", "text": "0", "fontSize": 56, "color": "#d9577f", "raycastTarget": False}]),
            ui("HeartIcon", {"anchor": [0.5, 0.5], "pos": [-80, 6], "size": [90, 84]}, [image("heart")])], scale=0),
        ui("List", {"anchor": [0.5, 0], "pos": [0, 100 + LIST[1] / 2], "size": list(LIST)},
           [image("backdrop", "#ffffff00", ray=True), {"type": "ScrollView", "content": "Sheet/List/Content"}], [content]),
        ui("Close", {"anchor": [1, 1], "pos": [-80, -80], "size": [130, 130]},
           [image("close_button", ray=True), {"type": "Button", "onClick": [{"target": ".", "call": "CakeMenuObj.CrossBtnClick"}]}],
           scale=0),
    ])
    root = ui("MenuPop", {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, [
        image("backdrop", "#FFF4DC00", ray=True), {"type": "MainPanelEnable"},
        {"type": "CakeMenuObj", "Moveable_Bg": "Sheet", "CrossBtn": "Sheet/Close", "HeatBar": "Sheet/HeartCounter",
         "AllCakes": cakes, "List": "Sheet/List"}], [sheet], active=False)
    with open(TEMPLATE, "w") as f:
        f.write('{"root":\n  ' + json.dumps(root) + "\n}\n")


if __name__ == "__main__":
    write_art()
    write_template()
    print(len(SERIES), "cakes in the menu")
