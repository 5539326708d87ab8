# Writes the cake series into the game scene: the decoration screens for orders 0 to 30 (each a
# family's template with a short recipe of what differs) and the random cake's two screens, under
# content/scenes/Cake1.json's "Decorations"; and the table of docs/cakes.md between its markers.
# Run it after changing a row: python3 tools/content/cake_series.py
import json, os

from decor_screens import fill_of  # the main colour of a sprite, as the screens take it
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

TEMPLATE = {"cake1": "decor_cake1", "unicorn": "decor_unicorn", "cake0": "decor_cake0", "double": "decor_double",
            "sample": "decor_sample"}
CONTROLLER = {"cake1": "Cake1Obj", "unicorn": "UnicornCake1Obj", "cake0": "Cake0Obj", "double": "Cake1Obj",
              "sample": "CakeSampleObj", "rand": "RandCakeObj"}
SHAPES = {"round": [1, 1], "wide": [1.08, 0.93], "tall": [0.93, 1.06]}
ALL_TRAPS = {"cake1": ["Mixer", "MixerBomb", "TimerBomb"], "unicorn": ["Mixer", "MixerBomb", "TimerBomb"],
             "cake0": ["Mixer"], "double": ["Mixer", "MixerBomb"], "sample": ["Mixer"]}

# order: family, what the cake is, cream, icing, ordered top layer, decoy, toppings by tray slot,
# traps on the tray, shape
SERIES = [
    ("cake1", "Strawberry first cake", "cream_0", "icing_2", "toplayer_1", "toplayer_3",
     {"Cherry": "cherry", "ChocoCube": "choco_cube"}, [], "round"),
    ("cake0", "Vanilla cake with lemon drip", "cream_2", "icing_3", "toplayer_0", "toplayer_2",
     {"Cherry": "cherry", "Strawberry": "strawberry"}, [], "round"),
    ("cake1", "Mint and chocolate", "cream_3", "icing_1", "toplayer_2", "toplayer_4",
     {"Cherry": "strawberry", "ChocoCube": "choco_cube"}, ["Mixer"], "round"),
    ("cake0", "Chocolate flower cake", "cream_1", "icing_0", "toplayer_4", "toplayer_3",
     {"Cherry": "cherry", "Strawberry": "deco_side_0", "ChocoCube": "choco_cube_1"}, ["Mixer"], "wide"),
    ("unicorn", "Little unicorn", "cream_5", "icing_0", "toplayer_5", "toplayer_0",
     {"Strawberry": "strawberry", "Candle": "candle_1"}, ["Mixer"], "round"),
    ("cake1", "Sky blue party", "cream_4", "icing_2", "toplayer_0", "toplayer_5",
     {"Cherry": "topper_0", "ChocoCube": "choco_cube_2", "Sprinkle": "sprinkle_0"}, ["Mixer", "TimerBomb"], "round"),
    ("cake0", "Pink chocolate chunks", "cream_0", "icing_1", "toplayer_2", "toplayer_0",
     {"Cherry": "strawberry", "Strawberry": "cherry", "ChocoCube": "choco_cube"}, ["Mixer"], "tall"),
    ("unicorn", "Mint unicorn", "cream_3", "icing_5", "toplayer_0", "toplayer_3",
     {"Strawberry": "deco_side_2", "Candle": "candle_0"}, ["Mixer", "MixerBomb"], "round"),
    ("cake1", "Double chocolate", "cream_1", "icing_1", "toplayer_4", "toplayer_1",
     {"Cherry": "cherry", "ChocoCube": "choco_cube_1", "Sprinkle": "sprinkle_2"}, ["Mixer", "MixerBomb"], "wide"),
    ("double", "Two-tier vanilla", "cream_2", "icing_4", "toplayer_1", "toplayer_5",
     {"Cherry": "cherry", "Candle": "candle_1"}, ["Mixer"], "round"),
    ("cake0", "Lemon sky cake", "cream_4", "icing_3", "toplayer_3", "toplayer_4",
     {"Cherry": "deco_side_1", "Strawberry": "strawberry", "ChocoCube": "choco_cube_3"}, ["Mixer"], "round"),
    ("unicorn", "Grape unicorn", "cream_5", "icing_2", "toplayer_4", "toplayer_2",
     {"Strawberry": "strawberry", "Candle": "candle_2"}, ["Mixer", "MixerBomb", "TimerBomb"], "tall"),
    ("cake1", "Heart cake", "cream_0", "icing_0", "toplayer_0", "toplayer_2",
     {"Cherry": "topper_0", "ChocoCube": "choco_cube_2", "Sprinkle": "sprinkle_1"}, ["Mixer", "MixerBomb", "TimerBomb"], "round"),
    ("double", "Two-tier strawberry", "cream_0", "icing_2", "toplayer_0", "toplayer_3",
     {"Cherry": "strawberry", "Candle": "candle_0"}, ["Mixer", "MixerBomb"], "round"),
    ("sample", "Paint your own: sky", "cream_4", "icing_5", "toplayer_3", "toplayer_4",
     {"Cherry": "cherry", "Strawberry": "strawberry", "Candle": "candle_1", "Sprinkle": "sprinkle_1"}, ["Mixer"], "round"),
    ("cake0", "Mint chocolate chunks", "cream_3", "icing_1", "toplayer_1", "toplayer_5",
     {"Cherry": "cherry", "Strawberry": "deco_side_0", "ChocoCube": "choco_cube"}, ["Mixer"], "wide"),
    ("unicorn", "Rainbow unicorn", "cream_4", "icing_0", "toplayer_5", "toplayer_1",
     {"Strawberry": "deco_side_2", "Candle": "candle_1"}, ["Mixer", "MixerBomb", "TimerBomb"], "round"),
    ("double", "Two-tier chocolate", "cream_1", "icing_3", "toplayer_4", "toplayer_0",
     {"Cherry": "cherry", "Candle": "candle_2"}, ["Mixer", "MixerBomb"], "tall"),
    ("cake1", "Vanilla bow cake", "cream_2", "icing_5", "toplayer_5", "toplayer_0",
     {"Cherry": "deco_side_1", "ChocoCube": "choco_cube_1", "Sprinkle": "sprinkle_0"}, ["Mixer", "MixerBomb", "TimerBomb"], "round"),
    ("sample", "Paint your own: mint", "cream_3", "icing_0", "toplayer_0", "toplayer_2",
     {"Cherry": "strawberry", "Strawberry": "cherry", "Candle": "candle_2", "Sprinkle": "sprinkle_2"}, ["Mixer"], "round"),
    ("unicorn", "Strawberry unicorn", "cream_0", "icing_5", "toplayer_3", "toplayer_5",
     {"Strawberry": "strawberry", "Candle": "candle_0"}, ["Mixer", "MixerBomb", "TimerBomb"], "wide"),
    ("double", "Two-tier mint", "cream_3", "icing_2", "toplayer_5", "toplayer_2",
     {"Cherry": "deco_side_0", "Candle": "candle_1"}, ["Mixer", "MixerBomb"], "round"),
    ("cake0", "Grape and lemon", "cream_5", "icing_3", "toplayer_0", "toplayer_1",
     {"Cherry": "cherry", "Strawberry": "strawberry", "ChocoCube": "choco_cube_2"}, ["Mixer"], "tall"),
    ("cake1", "Chocolate cube tower", "cream_1", "icing_4", "toplayer_3", "toplayer_1",
     {"Cherry": "strawberry", "ChocoCube": "choco_cube_3", "Sprinkle": "sprinkle_1"}, ["Mixer", "MixerBomb", "TimerBomb"], "tall"),
    ("sample", "Paint your own: grape", "cream_5", "icing_2", "toplayer_5", "toplayer_3",
     {"Cherry": "deco_side_0", "Strawberry": "strawberry", "Candle": "candle_0", "Sprinkle": "sprinkle_0"}, ["Mixer"], "round"),
    ("double", "Two-tier sky", "cream_4", "icing_0", "toplayer_2", "toplayer_4",
     {"Cherry": "topper_0", "Candle": "candle_2"}, ["Mixer", "MixerBomb"], "wide"),
    ("unicorn", "Chocolate unicorn", "cream_1", "icing_2", "toplayer_1", "toplayer_4",
     {"Strawberry": "cherry", "Candle": "candle_1"}, ["Mixer", "MixerBomb", "TimerBomb"], "round"),
    ("cake1", "Party cake", "cream_5", "icing_0", "toplayer_2", "toplayer_5",
     {"Cherry": "deco_side_2", "ChocoCube": "choco_cube_2", "Sprinkle": "sprinkle_2"}, ["Mixer", "MixerBomb", "TimerBomb"], "wide"),
    ("double", "Two-tier grape", "cream_5", "icing_4", "toplayer_3", "toplayer_0",
     {"Cherry": "strawberry", "Candle": "candle_0"}, ["Mixer", "MixerBomb"], "tall"),
    ("sample", "Paint your own: strawberry", "cream_0", "icing_1", "toplayer_4", "toplayer_1",
     {"Cherry": "cherry", "Strawberry": "deco_side_1", "Candle": "candle_2", "Sprinkle": "sprinkle_1"}, ["Mixer"], "round"),
    ("unicorn", "Grand unicorn", "cream_2", "icing_5", "toplayer_5", "toplayer_3",
     {"Strawberry": "deco_side_2", "Candle": "candle_0"}, ["Mixer", "MixerBomb", "TimerBomb"], "tall"),
]


def served_cake(path, masks=True):
    # What the eating cake hides as it comes: the tray and, where the screen paints with masks, the
    # mask pieces left over the cake.
    hidden = [f"{path}/World/Tray"]
    if masks:
        hidden += [f"{path}/World/MyCake/CreamMasks", f"{path}/World/MyCake/FrontIcing/IcingMasks"]
    return {"template": "order_eating_cake", "name": "ServedCake", "position": [0, -0.9], "set": {".": {
        "EatingCake.Cake": f"{path}/World/MyCake", "EatingCake.MainPanel": "Canvas/MainPanel",
        "EatingCake.OrderComPop": "Canvas/MainPanel/OrderComPop", "EatingCake.ToFalseObj": hidden}}}


def screen(template, controller, name, path, extra_set=None, foil=None):
    # Each screen offers its own foil: the screens of the series take the three foils in turn.
    s = {} if foil is None else {foil[0]: {foil[1]: foil[2]}}
    s["."] = dict({f"{controller}.OrderComPop": "Canvas/MainPanel/OrderComPop", f"{controller}.MainPanel": "Canvas/MainPanel",
                    f"{controller}.OrderCheckPop": "Canvas/MainPanel/OrderCheckPop",
                    f"{controller}.RetBtn": "Canvas/MainPanel/RetBtn",
                    f"{controller}.EatingCake": f"{path}/ServedCake"}, **(extra_set or {}))
    # Deferred: an order shows one screen, so the others are never built (the shell keeps its name,
    # so the oven's list of screens and every path into a shown screen stay as they are).
    return {"template": template, "name": name, "active": False, "deferred": True, "set": s,
            "children": [served_cake(path, template != "decor_sample")]}


def recipe(row):
    fam, _, cream, icing, layer, decoy, toppings, traps, shape = row
    r = {"CakeRecipe.Cream": cream, "CakeRecipe.Icing": icing, "CakeRecipe.TopLayer": layer, "CakeRecipe.Decoy": decoy,
         "CakeRecipe.Toppings": [{"Slot": k, "Sprite": v} for k, v in toppings.items()],
         "CakeRecipe.NoTraps": [t for t in ALL_TRAPS[fam] if t not in traps]}
    if fam != "sample":
        r.update({"CakeRecipe.CreamBrushArt": "brush_cream_" + cream[-1], "CakeRecipe.IcingBrushArt": "brush_icing_" + icing[-1],
                  "CakeRecipe.CreamColor": fill_of(cream), "CakeRecipe.IcingColor": fill_of(icing)})
    if SHAPES[shape] != [1, 1]:
        r["CakeRecipe.Shape"] = SHAPES[shape]
    return r


def decorations():
    kids = []
    for k, row in enumerate(SERIES):
        fam = row[0]
        path = f"Decorations/Cake{k}"
        foil = None if fam == "sample" else ("World/FoilD", "FoilObj2.Fnmbr", k % 3) if fam == "double" else ("World/Foil", "FoilObj.Fnmbr", k % 3)
        kids.append(screen(TEMPLATE[fam], CONTROLLER[fam], f"Cake{k}", path, recipe(row), foil))
    choice = {"name": "RandomCake", "active": False, "components": [{"type": "CakeTierChoice",
              "SingleTier": "Decorations/RandomCake/SingleTier", "TwoTier": "Decorations/RandomCake/TwoTier",
              "TwoTierEvery": 2, "FirstRandomOrder": 31}],
              "children": [screen("decor_rand", "RandCakeObj", "SingleTier", "Decorations/RandomCake/SingleTier"),
                           screen("decor_rand_double", "RandCakeObj", "TwoTier", "Decorations/RandomCake/TwoTier")]}
    kids.append(choice)
    return kids


def write_scene():
    # Only the "Decorations" block changes, one screen a line; the rest of the file stays as written.
    p = ROOT + "/content/scenes/Cake1.json"
    lines = open(p).read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith('  {"name": "Decorations", "children": ['))
    end = next(i for i in range(start + 1, len(lines)) if lines[i] == "  ]},")
    kids = decorations()
    block = ["    " + json.dumps(kid) + ("," if i + 1 < len(kids) else "") for i, kid in enumerate(kids)]
    lines[start + 1:end] = block
    text = "\n".join(lines)
    json.loads(text)
    open(p, "w").write(text)


def write_doc_table():
    p = ROOT + "/docs/cakes.md"
    if not os.path.exists(p):
        return
    doc = open(p).read()
    start, end = "<!-- series -->", "<!-- /series -->"
    if start not in doc:
        return
    rows = ["| Order | Family | The cake | Cream / icing | Ordered top layer (decoy) | Toppings | Traps | Shape | Finished |",
            "|---|---|---|---|---|---|---|---|---|"]
    for k, (fam, what, cream, icing, layer, decoy, toppings, traps, shape) in enumerate(SERIES):
        tops = ", ".join(f"{v}" for v in toppings.values())
        rows.append(f"| {k} | {fam} | {what} | {cream} / {icing} | {layer} ({decoy}) | {tops} | {', '.join(traps) or 'none'} | "
                    f"{shape} | <img src=\"cakes/cake{k:02d}.png\" alt=\"cake {k}\" width=\"135\"> |")
    before, rest = doc.split(start, 1)
    _, after = rest.split(end, 1)
    open(p, "w").write(before + start + "\n" + "\n".join(rows) + "\n" + end + after)


if __name__ == "__main__":
    write_scene()
    write_doc_table()
    print(len(SERIES), "cakes")
