# Writes the decoration screen templates (content/templates/decor_*.json): one screen per family,
# built from the shared pieces below, so that the families differ only where their rows say.
# Run it after changing a piece or a row: python3 tools/content/decor_screens.py
import json, os, re
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ART = {}
ART_FILES = {}
for dirpath, _, files in os.walk(ROOT + '/content/art'):
    for f in files:
        if f.endswith('.svg'):
            head = open(os.path.join(dirpath, f)).read(400)
            m = re.search(r'width="([\d.]+)" height="([\d.]+)"', head)
            ART[f[:-4]] = (float(m.group(1)) / 100, float(m.group(2)) / 100)
            ART_FILES[f[:-4]] = os.path.join(dirpath, f)

def size(s, scale=1.0):
    w, h = ART[s]
    return [round(w * scale, 3), round(h * scale, 3)]

def node(name, pos=None, scale=None, comps=None, children=None, active=True, tag=None, rot=None, rect=None):
    n = {"name": name}
    if tag: n["tag"] = tag
    if not active: n["active"] = False
    if pos is not None: n["position"] = [round(v, 3) for v in pos]
    if scale is not None: n["scale"] = scale
    if rot is not None: n["rotation"] = rot
    if rect is not None: n["rect"] = rect
    if comps: n["components"] = comps
    if children: n["children"] = children
    return n

def spr(s, order=0, color=None, mask=False):
    c = {"type": "SpriteRenderer", "sprite": s, "order": order}
    if color: c["color"] = color
    if mask: c["maskInteraction"] = "insideMask"
    return c

def img(s, color=None, ray=False, **kw):
    c = {"type": "Image", "sprite": s}
    if color: c["color"] = color
    if not ray: c["raycastTarget"] = False
    c.update(kw)
    return c

def anim(clip, tracks, loop=False, enabled=False, length=None):
    c = {"type": "Animator", "defaultClip": clip, "clips": [{"name": clip, "loop": loop, "tracks": tracks}]}
    if length: c["clips"][0]["length"] = length
    if not enabled: c["enabled"] = False
    return c

def track(prop, keys, path=None):
    t = {"property": prop, "keys": keys}
    if path: t["path"] = path
    return t

def fader():
    return {"type": "AlphaLow", "enabled": False}

CLEAR = "#ffffff00"

# ------------------------------------------------------------------ pieces

def ghost(name, sprite, pos, scale=1.0, order=11, child=None):
    kids = [node("Shine", pos=child, comps=[spr("sparkle", order + 1, CLEAR), fader()])] if child else None
    return node("P" + name, pos=pos, scale=scale, tag="Hint", comps=[spr(sprite, order, CLEAR), fader()], children=kids)

def pieces(sprite, offsets, piece_scale=1.0, order=12, popped=False):
    # A topping target shows at 0.2: its pieces are authored five times larger. They pop in one
    # by one (from scale 0) unless the screen shows the target at once.
    out = []
    for i, (x, y) in enumerate(offsets):
        out.append(node(f"Piece{i}", pos=[x * 5, y * 5], scale=1 if popped else 0,
                        children=[node("Art", scale=5 * piece_scale, comps=[spr(sprite, order)])]))
    return out

def cubes(prefix, offsets, order=12, scale=3.0):
    return [node(f"{prefix}{i}", pos=[x * 5, y * 5], scale=scale, active=False, comps=[spr("choco_cube", order)])
            for i, (x, y) in enumerate(offsets)]

def cube_target(name, pos, right, left, parent_path):
    kids = cubes("R", right) + cubes("L", left)
    return node(name, pos=pos, scale=0, comps=[{"type": "CubesAnim",
        "RightSide_Items": [f"{parent_path}/{name}/R{i}" for i in range(len(right))],
        "LeftSide_Items": [f"{parent_path}/{name}/L{i}" for i in range(len(left))], "enabled": False}], children=kids)

def shown_target(name, sprite, pos, art_scale=1.0, color=None, order=12, final=0.2):
    # A target without pop-in pieces: its art is visible as soon as the target scales up.
    return node(name, pos=pos, scale=0, children=[node("Art", scale=art_scale / final, comps=[spr(sprite, order, color)])])

def item(name, sprite, pos, drag, scale, tag=None, order=20, children=None, comps=None):
    w, h = size(sprite)
    c = [spr(sprite, order), {"type": "BoxCollider2D", "size": [w, h]},
         {"type": "SoundSource", "clip": "BtnSound"}, {"type": drag}]
    if comps: c = comps + c
    return node(name, pos=pos, scale=scale, tag=tag, comps=c, children=children)

def mixer(pos, drag, scale=0.42):
    beaters = node("Beaters", comps=[anim("Whirr", [track("posX", [[0, -0.04], [0.05, 0.04], [0.1, -0.04]])], loop=True)],
                   children=[node("Beater0", pos=[0.05, -2.6], comps=[spr("mixer_beater", 19)]),
                             node("Beater1", pos=[0.69, -2.6], comps=[spr("mixer_beater", 19)])])
    return item("Mixer", "mixer", pos, drag, scale, children=[beaters])

def mixer_bomb(pos, drag, scale=0.55):
    spark = node("Spark", pos=[0.55, 1.0], comps=[spr("sparkle", 21), anim("Fizz", [track("scale", [[0, 0.6], [0.1, 1.1], [0.2, 0.6]])], loop=True)])
    return item("MixerBomb", "bomb", pos, drag, scale, children=[spark],
                comps=[anim("Fuse", [track("rotation", [[0, 0], [0.1, 8], [0.2, -8], [0.3, 0]])], loop=True)])

def timer_bomb(pos, drag, scale=0.5):
    shadow = node("Shadow", pos=[0, -1.2], scale=[1.6, 0.3], comps=[spr("circle_white", 18, "#3b284640")])
    hand = node("Hand", pos=[0, 0.1], scale=0.35, comps=[spr("thermometer_needle", 21),
                anim("Tick", [track("rotation", [[0, 0], [1, -360]])], loop=True)])
    return item("TimerBomb", "timer_bomb", pos, drag, scale, children=[shadow, hand],
                comps=[anim("Shake", [track("rotation", [[0, 0], [0.08, 6], [0.16, -6], [0.24, 0]])], loop=True)])

def points(kind, coords, fields, radius=0.35):
    return [node(f"P{i}", pos=[x, y], comps=[{"type": "CircleCollider2D", "radius": radius, "isTrigger": True},
                                              dict({"type": kind}, **fields)]) for i, (x, y) in enumerate(coords)]

def grid(xs, ys):
    # Row by row, every other row backwards: one stroke of the brush passes them in order.
    out = []
    for j, y in enumerate(ys):
        out += [(x, y) for x in (xs if j % 2 == 0 else list(reversed(xs)))]
    return out

def frange(a, step, n):
    return [round(a + step * i, 3) for i in range(n)]

def brush(name, sprite, tip, paint, pos, scale=1.0):
    parts = node("Particles", pos=[0, tip], comps=[{"type": "ParticleSystem", "sprite": "sparkle", "order": 11, "loop": True,
        "duration": 1, "emissionRate": 14, "startLifetime": [0.3, 0.6], "startSpeed": [0.5, 1.5], "startSize": [0.12, 0.25],
        "startColor": "#fff3b0", "shape": "circle", "radius": 0.2, "fadeOut": True, "simulateInWorld": True}])
    col = node("CreamCol", pos=[0, tip], tag="Brushing", comps=[{"type": "CircleCollider2D", "radius": 0.45, "isTrigger": True}])
    return node(name, pos=pos, scale=scale, active=False, comps=[spr(sprite, 10), {"type": paint}], children=[parts, col])

# cake geometry in MyCake's space
CREAM_POLY = [[-2.5, 0.8], [-2.2, 1.25], [0, 1.4], [2.2, 1.25], [2.5, 0.8], [2.5, -1.4], [1.8, -1.8], [0, -1.95], [-1.8, -1.8], [-2.5, -1.4]]

def strip_and_bar(ctrl):
    icons = []
    for i, glyph in enumerate(["step_cream", "step_icing", "step_layer", "step_topping"]):
        icons.append(node(f"Icon{i}", scale=[0.7, 0.7, 1], rect={"pos": [90 * i, 0], "size": [84, 84]},
                          comps=[img("button_round", "#ffffff99")],
                          children=[node("Glyph", rect={"size": [60, 60]}, comps=[img(glyph, "#ffffff99")])]))
    strip = node("Strip", rect={"anchor": [0.5, 1], "pos": [0, -300], "size": [660, 120]}, comps=[img("button_pill", "#fff6ef")],
                 children=[node("RollContainer", rect={"size": [0, 0]}, children=icons)])
    bar = node("Bar", active=False, rect={"anchor": [0.5, 1], "pos": [0, -430], "size": [700, 90]}, comps=[img("bar_frame")],
               children=[node("Fill", rect={"anchor": [0, 0], "pivot": [0, 0], "pos": [14, 13], "size": [672, 62]},
                              comps=[img("bar_fill", "#7ED9A6", imageType="filled", fillMethod="horizontal", fillAmount=0)])])
    nxt = node("NextBtn", scale=[0, 0, 0], rect={"anchor": [1, 0], "pos": [-150, 800], "size": [220, 220]},
               comps=[img("button_round", ray=True), {"type": "Button", "onClick": [{"target": ".", "call": f"{ctrl}.NextBtn_Click"}]}],
               children=[node("Arrow", rect={"size": [120, 120]}, comps=[img("arrow_next")])])
    return strip, bar, nxt

def ends(ctrl):
    def pop(name, title, label, call):
        kids = [node("Title", rect={"anchor": [0.5, 0.5], "pos": [0, 150], "size": [760, 160]},
                     comps=[{"type": "Text", "text": title, "fontSize": 80, "color": "#7a3e5c", "raycastTarget": False}])]
        if call:
            kids.append(node("Continue", rect={"anchor": [0.5, 0], "pos": [0, 170], "size": [480, 150]},
                             comps=[img("button_pill", ray=True), {"type": "Button", "onClick": [{"target": ".", "call": f"{ctrl}.{call}"}]},
                                    {"type": "BtnAnim", "val": 0.05}],
                             children=[node("Label", rect={"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                                            comps=[{"type": "Text", "text": label, "fontSize": 64, "color": "#ffffff", "raycastTarget": False}])]))
        return node(name, active=False, rect={"anchor": [0.5, 0.5], "size": [860, 700]}, comps=[img("panel_sheet")], children=kids)
    # "Again" is orange with a round arrow, so it never reads as "go on".
    retry = node("RetBtn", active=False, rect={"anchor": [0.5, 0.5], "pos": [0, -200], "size": [520, 170]},
                 comps=[img("button_pill_orange", ray=True), {"type": "Button", "onClick": [{"target": ".", "call": f"{ctrl}.Retry_Click"}]},
                        {"type": "BtnAnim", "val": 0.05}],
                 children=[node("Icon", rect={"anchor": [0, 0.5], "pos": [85, 6], "size": [100, 100]}, comps=[img("icon_retry")]),
                           node("Label", rect={"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-140, 0], "pos": [60, 6]},
                                comps=[{"type": "Text", "text": "Try again", "fontSize": 64, "color": "#ffffff", "raycastTarget": False}])])
    return node("MainPanel", active=False, rect={"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                comps=[img("backdrop", "#2a1a2e66", ray=True)],
                children=[pop("OrderComPop", "Yummy!", "Continue", "ContinueClick"), pop("OrderCheckPop", "Order check", "", None), retry])

def side_buttons(left):
    side = node("SideBtns", rect={"anchor": [1, 0.5], "pos": [-100, 300], "size": [160, 300]},
                # The heart badge cannot be used here: a touch on it shakes it, with the background
                # button's sound, so the child hears that it said no.
                children=[node("GifBtn", scale=[0.35, 0.35, 0.35], rect={"size": [300, 300]},
                               comps=[img("button_round", "#ffd1e1", ray=True),
                                      {"type": "PointerTrigger", "onDown": [{"target": "Canvas/SideBtns/GifBtn", "call": "RefusedTouch.Refuse"}]},
                                      {"type": "RefusedTouch"}, {"type": "SoundSource", "clip": "SoundOff"}],
                               children=[node("Heart", rect={"size": [170, 170]}, comps=[img("heart")])])])
    out = [side]
    if left:
        out.append(node("LeftBtns", rect={"anchor": [0, 0.5], "pos": [100, 300], "size": [160, 300]},
                        children=[node("Star", rect={"size": [110, 110]}, comps=[img("button_round", "#cfe3ff")],
                                       children=[node("Icon", rect={"size": [70, 70]}, comps=[img("star")])])]))
    return out

def hearts():
    # Where the game scene's own hearts counter is, at its size: in the game the two show the same
    # number in one place; in the lab this one stands alone.
    return node("Hearts", rect={"anchor": [0, 1], "pos": [190, -90], "size": [300, 120]}, comps=[img("label_pill", "#ffffff")],
                children=[node("Icon", rect={"anchor": [0, 0.5], "pos": [20, 0], "size": [110, 110]}, comps=[img("heart")]),
                          node("Count", rect={"anchor": [0.5, 0.5], "pos": [40, 0], "size": [180, 100]},
                               comps=[{"type": "Text", "text": "0", "fontSize": 64, "color": "#d9577f", "raycastTarget": False}])])

def hearts_spot():
    # Where the hearts counter is on a screen that shows none of its own (the game scene's shows
    # there): the painting stars' hearts fly to it.
    return node("HeartsSpot", rect={"anchor": [0, 1], "pos": [60, -90], "size": [0, 0]})

def bar_stars(counter):
    # The star payout of the painting steps. It stays on when the bar goes at the top-layer step,
    # so hearts still in the air finish their flight.
    return node("BarStars", rect={"anchor": [0.5, 1], "pos": [0, -430], "size": [0, 0]},
                comps=[{"type": "BarWork", "FillBar": "Canvas/Bar/Fill", "CoinBar": counter,
                        "HeartToIns": "template:fx_heart", "CoinParent": "Canvas/BarStars"}])

def native(name, sprite, pos, scale=None, **kw):
    # An image at its sprite's native size; the card's content is drawn as on the cake, at scale.
    w, h = ART[sprite]
    return node(name, pos=None, scale=scale, rect={"pos": list(pos), "size": [round(w * 100), round(h * 100)]},
                comps=[img(sprite, **kw)])

def boxed(name, sprite, pos, box, scale=None):
    return node(name, scale=scale, rect={"pos": list(pos), "size": list(box)}, comps=[img(sprite, preserveAspect=True)])

FOIL_COLOURS = 3  # gold, silver, pink: foil_0 .. foil_2

def foils(order):
    # Each foil is inactive; its first child is the wrapping, a shine that sweeps across as the
    # foil goes on (its Animator plays once enabled, and is put away after 1.015 s).
    sweep = anim("Wrap", [track("posX", [[0, -2.4], [1.0, 2.4]]), track("alpha", [[0, 0], [0.15, 1], [0.85, 1], [1.0, 0]])])
    return [node("Foils", children=[
        node(f"Foil{i}", active=False, comps=[spr(f"foil_{i}", order)],
             children=[node("Wrap", active=True, comps=[spr("foil_wrap", order + 1, "#ffffff00"), sweep])])
        for i in range(FOIL_COLOURS)])]

def foil_offer(f, paths, paths2):
    # The badge beside the cake: a tap asks for a rewarded video (reward kind 5), a watched one
    # wraps the cake. "Foil" on single cakes, "FoilD" on two-tier ones (the failure ending hides both).
    if not paths:
        return []
    two = bool(paths2)
    fnmbr = f.get("foil", 0)
    foil = {"type": "FoilObj2", "AllFoils": paths, "AllFoils2": paths2, "Fnmbr": fnmbr} if two else \
           {"type": "FoilObj", "AllFoils": paths, "Fnmbr": fnmbr}
    return [node("FoilD" if two else "Foil", pos=[4.1, 0.3], scale=0.0, comps=[
        spr("foil_badge", 30), {"type": "BoxCollider2D", "size": [2.4, 2.4]},
        {"type": "RewardVideoAdCaller_ZK", "reward": "Foil"}, foil,
        anim("Grow", [track("scale", [[0, 0], [0.3, 1.1], [0.45, 1.0]])], enabled=True)])]

def order_card(f):
    # The wished cake on a card at the top of the screen: a child tells the ordered top layer from
    # the decoy by looking. The random screen's images are named as its design names them.
    rnd = f.get("random", False)
    two = bool(f.get("tier2"))
    def n(authored, random):
        return random if rnd else authored
    cream, icing = f["cream"], f["icing"]
    kids = [native(n("Cream", "MatchBaseCream"), cream, [0, 0]),
            native(n("Icing", "MatchFrontCream"), icing, [0, 30])]
    if two:
        kids += [native(n("Cream2", "Match2BaseCream"), cream, [0, 225], scale=[0.62, 0.62, 1]),
                 native(n("Icing2", "Match2FrontCream"), icing, [0, 244], scale=[0.62, 0.62, 1])]
    top_y = 335 if two else 180
    ts = 0.62 if two else 1.0
    if rnd:
        kids.append(native("MatchTopLayer", "topper_0", [0, top_y + 150 * ts], scale=[ts, ts, 1]))
        if two:
            kids.append(native("Match2TopLayer", "topper_1", [-150, top_y + 40], scale=[ts, ts, 1]))
        kids.append(node("ToppingSpot", rect={"pos": [0, top_y - 60 * ts], "size": [0, 0]},
                         children=[native("MatchToppings", "topping_0", [0, 0], scale=[0.8 * ts, 0.8 * ts, 1])]))
        kids += [native("MatchDeco", "deco_front_0", [0, -100]),
                 native("MatchDco2", "deco_side_0", [215, -30]),
                 native("MatchChocoCube", "choco_set_0", [0, -215])]
    else:
        kids.append(native("TopLayer", f["layers"][0], [0, top_y], scale=[ts, ts, 1]))
        first = f["toppings"][0]
        kids.append(boxed("Topping", first["sprite"], [0, top_y + 120 * ts], [220, 150], scale=[ts, ts, 1]))
    card_kids = [node("Cake", scale=[0.4, 0.4, 1], rect={"pos": [0, -60 if not two else -95], "size": [0, 0]}, children=kids)]
    if rnd:
        refs = [native("RefBaseCream", "brush_cream_0", [-390, 0]), native("RefFrontCream", "brush_icing_0", [-140, 0]),
                native("RefTopLayer", "topper_0", [110, 0]), native("RefToppings", "topping_0", [380, 0])]
        card_kids.append(node("Refs", scale=[0.2, 0.2, 1], rect={"pos": [0, -150], "size": [0, 0]}, children=refs))
    return node("OrderCard", rect={"anchor": [0, 1], "pos": [175, -700], "size": [300, 340]},
                comps=[img("order_card")], children=card_kids)

def splash_button(ctrl):
    return node("SplashBtn", rect={"anchor": [0, 0], "pos": [140, 800], "size": [180, 180]},
                comps=[img("button_round", "#ffc2d4", ray=True), {"type": "Button", "onClick": [{"target": ".", "call": f"{ctrl}.SplshBtn_Click"}]}],
                children=[node("Icon", rect={"size": [130, 130]}, comps=[img("splash", "#FF8FB1")])])

def failure_bits(cream_color):
    drops = [node(f"Drop{i}", pos=[x, 5.2 - 0.4 * i], scale=[1.2, 1, 1], comps=[spr("drop", 81, "#ffffff00")])
             for i, x in enumerate([-3.2, -0.6, 2.4])]
    return [
        node("SplahAnim", pos=[0, 0], active=False, comps=[spr("splash", 60, cream_color),
             anim("Burst", [track("scale", [[0, 0], [0.25, 1.5], [0.4, 1.35]])], enabled=True)]),
        node("ScreenSplash", active=False, scale=3.2, comps=[spr("splash", 80, cream_color[:7] + "00")]),
        node("Drops", children=drops),
        node("CreamDrops", active=False, pos=[0, -3.6], children=[
            node("D0", pos=[-2.2, 0], scale=0.6, comps=[spr("drop", 3, cream_color)]),
            node("D1", pos=[2.0, 0.2], scale=0.5, comps=[spr("drop", 3, cream_color)]),
            node("D2", pos=[0.4, -0.3], scale=0.7, comps=[spr("drop", 3, cream_color)])]),
        node("DirtyPlate", active=False, pos=[0, -2.6], comps=[spr("dirty_plate", 2)]),
    ]

def pour(color):
    return node("SplashAnim", pos=[0, 2.6], active=False, scale=0, comps=[spr("splash", 15, color),
                anim("Pour", [track("scale", [[0, 0], [0.3, 0.7], [0.6, 0.5]]), track("alpha", [[0, 1], [0.45, 1], [0.6, 0]]),
                              track("active", [[0, 1], [0.62, 0]])], enabled=True)])

def confetti():
    return node("Confetti", pos=[0, 7], active=False, comps=[{"type": "ParticleSystem", "sprite": "confetti_0", "playOnAwake": True,
        "order": 70, "duration": 1.5, "startLifetime": [1.5, 2.5], "startSpeed": [1, 4], "startSize": [0.2, 0.4],
        "rotationSpeed": [-360, 360], "gravity": 3, "colors": ["#FF8FB1", "#FFD84D", "#7ED9A6", "#6EC6F5", "#B78CF0"],
        "bursts": [{"time": 0, "count": 60}, {"time": 0.6, "count": 40}], "shape": "circle", "radius": 4}])

def toplayer(name, sprite, animated, y=1.8, scale=1.0, drip=None, extra=None):
    extra = extra or []
    if animated:
        kids = [node("Shine", pos=[1.2, 0.6], comps=[spr("sparkle", 10)]),
                node("Drip", pos=[0, 0.35], comps=[spr(drip or "icing_0", 9, "#ffffff00"),
                     anim("Show", [track("alpha", [[0, 0], [0.4, 1]])])], scale=0.62)] + extra
        return node(name, pos=[0, y], scale=0, comps=[spr(sprite, 8),
                    anim("Pour", [track("scaleX", [[0, 0.6 * scale], [0.3, 1.08 * scale], [0.45, scale]]),
                                  track("scaleY", [[0, 0], [0.3, 1.1 * scale], [0.45, scale]])])], children=kids)
    return node(name, pos=[0, y], scale=0, comps=[spr(sprite, 8)], children=extra or None)

def random_layer_parts(two_tier, with_decos):
    # What the random design dresses on a top layer: the topper standing on it, the decorations
    # on its face (ordered layer only) and, on a two-tier cake, the second tier's own layer.
    kids = [node("Topper", pos=[0, 1.55], scale=0.8, comps=[spr("topper_0", 11)])]
    if with_decos:
        kids += [node("Deco1", pos=[0, -0.55], scale=0.72, comps=[spr("deco_front_0", 9)]),
                 node("Deco2", pos=[1.55, -0.15], scale=0.8, comps=[spr("deco_side_0", 10)])]
    if two_tier:
        kids.append(node("Tier2", pos=[0, 1.55], scale=0.6, comps=[spr("toplayer_1", 9)],
                         children=[node("Topper", pos=[0, 1.55], scale=0.9, comps=[spr("topper_1", 11)])]))
        kids[0]["position"] = [-1.5, 0.8]  # beside the upper layer, which has its own on top
    return kids

# ------------------------------------------------------------------ one screen

def on_top_of_cake(f, cake):
    # The toppings marked "on_top" (and their ghosts) are authored on the top layer; without one
    # they come down by the layer's rise: from the cake's own top (the middle of the sponge's top
    # ellipse, or of the upper tier's) to the layer's (0.6 above the middle of its art).
    tops = [t for t in f["toppings"] if t.get("on_top")]
    if not tops:
        return {}
    cake_top = 2.25 + 0.8 * 0.62 if f.get("tier2") else 0.8
    rise = f.get("top_y", 1.8) + 0.6 * f.get("top_scale", 1.0) - cake_top
    paths = [f"{cake}/{t['name']}Obj" for t in tops] + [f"{cake}/P{t['name']}" for t in tops if t.get("ghost")]
    return {"OnTopOfCake": paths, "TopLayerRise": round(rise, 3)}


def screen(f):
    C, D, P = f["ctrl"], f["drag"], f["paint"]
    root = f["root"]
    sample = f.get("sample", False)
    cake = "World/MyCake"
    cake_kids = [node("Sponge", comps=[spr("cake_base", 2)])]
    world_extra = []
    if f.get("tier2"):
        cake_kids.append(node("Tier2", pos=[0, 2.25], scale=0.62, children=[node("Sponge", comps=[spr("cake_base", 5)])]))

    # creams and icings
    def cream_node(name, sprite, pos=(0, 0), extra=None, kids=None, active=True, order=3, scale=None):
        comps = [spr(sprite, order, mask=not sample)]
        comps.append({"type": "PolygonCollider2D", "points": CREAM_POLY, "isTrigger": True, **({"enabled": False} if sample else {})})
        if extra: comps += extra
        return node(name, pos=list(pos), comps=comps, children=kids, active=active, scale=scale)

    cream_extra = f.get("cream_extra")
    if sample:
        # The surfaces paint at the art's own density (100 texels a unit), so the painted cream is
        # as crisp as the sprite it shows.
        surface = {"type": "PaintSurface", "enabled": False, "brushRadius": 0.45, "texelsPerUnit": 100}
        cake_kids.append(cream_node("CakeCream", f["cream"], extra=[dict(surface)]))
        icing = node("FrontIcing", pos=[0, 0.3], comps=[spr(f["icing"], 5), {"type": "PolygonCollider2D", "isTrigger": True, "enabled": False,
                     "points": [[-2.6, 0.9], [0, 1.2], [2.6, 0.9], [2.6, -0.9], [0, -1.1], [-2.6, -0.9]]},
                     dict(surface)])
        cake_kids.append(icing)
    else:
        cm = f["cream_mask"]; im = f["icing_mask"]
        cream_fields = {"MaskParent": f"{cake}/CreamMasks", "MaksCols": f"{cake}/CreamPoints", "MaskPiece": "template:decor_mask_piece",
                        "FrontIcing": f"{cake}/FrontIcing"}
        # The double-cake points unmask both tiers themselves; elsewhere the controller unmasks the
        # second tier as the step ends.
        both = f.get("tier2") and cm.startswith("Double")
        if both:
            cream_fields.update({"Icing1": f"{cake}/CakeCream", "Icing2": f"{cake}/Tier2/CakeCream2"})
        else:
            cream_fields["Icing"] = f"{cake}/CakeCream"
        cake_kids.append(cream_node("CakeCream", f["cream"], extra=cream_extra))
        if f.get("tier2"):
            tier = cake_kids[1]
            tier["children"].append(cream_node("CakeCream2", f["cream"], order=6))
        cake_kids.append(node("CreamMasks"))
        cake_kids.append(node("CreamPoints", children=points(cm, f["cream_points"], cream_fields)))
        icing_fields = {"MaskParent": f"{cake}/FrontIcing/IcingMasks", "MaksCols": f"{cake}/FrontIcing/IcingPoints",
                        "MaskPiece": "template:decor_mask_piece"}
        if both:
            icing_fields.update({"FrontIcing1": f"{cake}/FrontIcing", "FrontIcing2": f"{cake}/FrontIcing/FrontIcing2"})
        else:
            icing_fields["FrontIcing"] = f"{cake}/FrontIcing"
        icing_kids = [node("IcingMasks"), node("IcingPoints", children=points(im, f["icing_points"], icing_fields))]
        if f.get("tier2"):
            # Under the bottom icing, so that it shows (and takes masks) only once the base cream is done.
            icing_kids.append(node("FrontIcing2", pos=[0, round(2.25 + 0.3 * 0.62 - 0.3, 3)], scale=0.62, comps=[spr(f["icing"], 7, mask=True)]))
        cake_kids.append(node("FrontIcing", pos=[0, 0.3], active=False, comps=[spr(f["icing"], 4, mask=True)], children=icing_kids))

    ty = f.get("top_y", 1.8)
    ts = f.get("top_scale", 1.0)
    rnd = f.get("random", False)
    two = bool(f.get("tier2"))
    cake_kids.append(toplayer("TopLayer0", f["layers"][0], f["animated"][0], ty, ts, drip_of(f["layers"][0]),
                              random_layer_parts(two, True) if rnd else None))
    cake_kids.append(toplayer("TopLayer1", f["layers"][1], f["animated"][1], ty, ts, drip_of(f["layers"][1]),
                              random_layer_parts(two, False) if rnd else None))
    cake_kids.append(node("DisCheck", pos=[0, 0.6]))
    # ghosts: where things go
    ghosts = []
    if not sample:
        ghosts.append(ghost("BaseBrush", f["cream"], [0, 0], order=8))
        ghosts.append(ghost("CreamBrush", f["icing"], [0, 0.3], order=8))
    else:
        ghosts.append(ghost("BaseBrush", f["cream"], [0, 0], order=8))
        ghosts.append(ghost("CreamBrush", f["icing"], [0, 0.3], order=8))
    fc = f.get("ghost_child", True)
    gl = f.get("tray_layers", f["layers"])
    ghosts.append(ghost("TopItem", gl[0], [0, ty], ts, child=[1.2, 0.6] if fc else None))
    ghosts.append(ghost("TopItem2", gl[1], [0, ty], ts))
    for t in f["toppings"]:
        if t.get("ghost"):
            ghosts.append(ghost(t["name"], t["sprite"], t["ghost"], t.get("ghost_scale", 0.8)))
    if f.get("footers"):
        ghosts.append(ghost("Footer", "cream_ring", [0, -1.75], 0.95))
    cake_kids += ghosts
    # topping targets on the cake
    for t in f["toppings"]:
        k = t["kind"]
        if k == "pieces":
            cake_kids.append(node(t["name"] + "Obj", pos=t["at"], scale=0,
                                  children=pieces(t["sprite"], t["offsets"], t.get("piece_scale", 1.0), popped=sample)))
        elif k == "cubes":
            cake_kids.append(cube_target(t["name"] + "Obj", t["at"], t["right"], t["left"], cake))
        elif k == "shown":
            cake_kids.append(shown_target(t["name"] + "Obj", t["sprite"], t["at"], t.get("art_scale", 1.0), t.get("color")))
        if t.get("second"):
            world_extra.append(shown_target(t["name"] + "Obj2", t["sprite"], t["second"], t.get("second_scale", 0.9), final=0.14))
    if f.get("footers") or sample:
        cake_kids.append(shown_target("FooterObj", "cream_ring", [0, -1.75], 0.95))
    # The foil offer's foils: one of each colour round the sponge, and round the top tier of a
    # two-tier cake, each hidden until a watched video wraps it on.
    foil_paths, foil_paths2 = [], []
    if not sample:
        cake_kids.extend(foils(7))
        foil_paths = [f"{cake}/Foils/Foil{i}" for i in range(FOIL_COLOURS)]
        if f.get("tier2"):
            cake_kids[1]["children"].extend(foils(8))
            foil_paths2 = [f"{cake}/Tier2/Foils/Foil{i}" for i in range(FOIL_COLOURS)]
    my_cake = node("MyCake", pos=[8, -0.9], children=cake_kids)

    cream_color = f.get("cream_color", "#FF8FB1")
    tray_kids = []
    tl, tls = f.get("tray_layers", f["layers"]), f.get("layer_tray_scale", 0.36)
    cont1_items = [item("TopItem", tl[0], [-3.4, 0.15], D, tls), item("TopItem2", tl[1], [-1.2, 0.15], D, tls)]
    footers = []
    if f.get("footers"):
        footers = [item("Footer", "cream_ring", [1.2, 0.15], D, 0.3), item("Footer", "cream_ring", [3.4, 0.15], D, 0.3)]
    cont1 = node("Cont1", active=False, children=cont1_items + footers)
    tray_kids.append(cont1)
    if sample:
        tray_kids.append(node("Cont11", active=False, children=[item("Footer", "cream_ring", [0, 0.15], D, 0.3)]))
    c2 = []
    xs_top = [-3.6, -1.2, 1.2, 3.6]
    for i, t in enumerate(f["toppings"]):
        c2.append(item(t["name"], t["sprite"], [xs_top[i], 0.7], D, t.get("tray_scale", 0.8), tag="Topping"))
    traps = []
    xs_bot = [-2.6, 0.0, 2.6]
    for i, tr in enumerate(f["traps"]):
        p = [xs_bot[i], -0.75]
        traps.append({"Mixer": mixer, "MixerBomb": mixer_bomb, "TimerBomb": timer_bomb}[tr](p, D))
    if f.get("traps_on_tray"):
        # Not re-parented when taken: they sit outside Cont2, which the failure ending hides at once,
        # and come with the toppings (ShowWith), not with the top layer.
        for tr in traps:
            tr["position"] = [tr["position"][0] - 3.4, tr["position"][1] + 2.8]
        tray_kids.append(node("Traps", pos=[3.4, -2.8], active=False, children=traps))
        cont2 = node("Cont2", active=False, children=c2)
        tray_comps = [spr("tray", 5), {"type": "ShowWith", "Leader": "World/Tray/Cont2", "Target": "World/Tray/Traps"}]
    else:
        cont2 = node("Cont2", active=False, children=c2 + traps)
        tray_comps = [spr("tray", 5)]
    tray_kids.append(cont2)
    tray = node("Tray", pos=[0, -6.6], active=False, comps=tray_comps, children=tray_kids)

    brushes = [brush("BaseBrush", f.get("cream_brush", "brush_cream_" + f["cream"][-1]), 1.4, P, [4.2, -5.0]),
               brush("CreamBrush", f.get("icing_brush", "brush_icing_" + f["icing"][-1]), 1.72, P, [4.2, -5.0])]
    cube_ring = None
    obj_to_false = ["World/MyCake", "World/Plate", "World/Shadow", "World/Tray"]
    if f.get("cube_ring"):
        ring = [(-2.2 + 0.55 * i, 0) for i in range(5)]
        # cube places in world units along the plate's rim (cubes() scales them by five)
        cube_ring = cube_target("CubeRing", [0, -2.45], [(0.3, 0), (0.95, 0.05), (1.6, 0.1), (2.25, 0.05), (2.8, 0)],
                                [(-0.3, 0), (-0.95, 0.05), (-1.6, 0.1)], "World")
        obj_to_false.append("World/CubeRing")
    world_kids = [node("Background", comps=[spr(f["bg"], -100)]),
                  node("Shadow", pos=[0, -2.95], scale=[5.4, 0.9, 1], comps=[spr("circle_white", 0, "#3b284630")]),
                  node("Plate", pos=[0, -2.55], comps=[spr("plate_0", 1)]),
                  my_cake] + world_extra + ([cube_ring] if cube_ring else []) + brushes + [tray, pour(f.get("pour_color", "#ffffff"))] \
                 + failure_bits(cream_color) + foil_offer(f, foil_paths, foil_paths2) + [confetti(), node("EatingCake", active=False),
                                                node("IdleHand", active=False, tag="Hint", comps=[spr("hand_hint", 70)])]
    if sample:
        # Invisible marks along one stroke over each surface: the automated scripts brush along them.
        def path(name, xs, ys, dy):
            return node(name, children=[node(f"S{i}", pos=[x, y + dy]) for i, (x, y) in enumerate(grid(xs, ys))])
        world_kids.append(node("BrushPath", pos=[0, -0.9], children=[
            path("Base", frange(-2.4, 0.6, 9), [1.0, 0.45, -0.1, -0.65, -1.2, -1.6], 0),
            path("Face", frange(-2.4, 0.6, 9), [0.8, 0.25, -0.3, -0.75], 0.3)]))
        world_kids.append(node("TaskParticles", pos=[0, 1.5], children=[
            node("Sparkles", comps=[{"type": "ParticleSystem", "sprite": "sparkle", "order": 60, "duration": 1, "startLifetime": [0.5, 0.9],
                 "startSpeed": [2, 5], "startSize": [0.2, 0.45], "startColor": "#ffe066", "bursts": [{"time": 0, "count": 24}], "shape": "circle", "radius": 0.6, "fadeOut": True}])]))
        world_kids.append(node("Drawing", comps=[{"type": "DrawingHandler", "paintingColor": "#FF8FB1"},
                                                 {"type": "DrawingManager", "paintingType": "SpritePainting", "paintingSprite": f["cream"]}]))
    world = node("World", children=world_kids)

    strip, bar, nxt = strip_and_bar(C)
    ui_kids = [strip, bar] + side_buttons(f.get("left", False))
    if f.get("hearts"): ui_kids.append(hearts())
    else: ui_kids.append(hearts_spot())
    ui_kids.append(bar_stars("Canvas/Hearts/Icon" if f.get("hearts") else "Canvas/HeartsSpot"))
    if f.get("splash_btn"): ui_kids.append(splash_button(C))
    ui_kids.append(order_card(f))
    ui_kids += [nxt, ends(C)]
    canvas = node("Canvas", rect={}, comps=[{"type": "Canvas"}], children=ui_kids)

    ghost_paths = [f"{cake}/{g['name']}" for g in ghosts]
    ctrl = {"type": C, "DisCheck": f"{cake}/DisCheck",
            "RoolItems": [f"Canvas/Strip/RollContainer/Icon{i}" for i in range(4)],
            "RollContainer": "Canvas/Strip/RollContainer",
            "DraggableObs": ["World/BaseBrush", "World/CreamBrush"], "NextBtn": "Canvas/NextBtn",
            "AllReferenceImgs": ghost_paths, "_Grid": "World/Tray", "Cont1": "World/Tray/Cont1", "Cont2": "World/Tray/Cont2",
            "Bar": "Canvas/Bar", "TopLayer": [f"{cake}/TopLayer0", f"{cake}/TopLayer1"], "SplashAnim": "World/SplashAnim",
            "FillBar": "Canvas/Bar/Fill", "MyCake": cake, "SplashColors": [LAYER_CREAMS[LAYERS.index(l)] for l in f["layers"]], "SplahAnim": "World/SplahAnim",
            "ScreenSplash": "World/ScreenSplash", "ScreenSplash_Drops": [f"World/Drops/Drop{i}" for i in range(3)],
            "MainPanel": "Canvas/MainPanel", "OrderComPop": "Canvas/MainPanel/OrderComPop", "OrderCheckPop": "Canvas/MainPanel/OrderCheckPop",
            "ConfettiPAr": "World/Confetti", "BgImage": "World/Background", "BgSps": [f"kitchen_bg_{i}" for i in range(11)],
            "SideBtns": "Canvas/SideBtns", "GifBtn": "Canvas/SideBtns/GifBtn",
            "ObjToFalse": obj_to_false, "CreamDrops": "World/CreamDrops", "DirtyPlate": "World/DirtyPlate",
            "EatingCake": "World/EatingCake", "RetBtn": "Canvas/MainPanel/RetBtn"}
    if f.get("left"): ctrl["LeftBtns"] = "Canvas/LeftBtns"
    ctrl.update(on_top_of_cake(f, cake))
    if not sample:
        ctrl.update({"CakePlate": "World/Plate", "AllPlates": [f"plate_{i}" for i in range(5)],
                     "CreamMaskParent": f"{cake}/CreamMasks", "CreamMaksCols": f"{cake}/CreamPoints", "CakeCream": f"{cake}/CakeCream",
                     "FrontIcing": f"{cake}/FrontIcing", "IcingMaskParent": f"{cake}/FrontIcing/IcingMasks",
                     "IcingMaksCols": f"{cake}/FrontIcing/IcingPoints"})
        if f.get("tier2"):
            ctrl.update({"CakeCream2": f"{cake}/Tier2/CakeCream2", "FrontIcing2": f"{cake}/FrontIcing/FrontIcing2"})
    else:
        ctrl.update({"BaseLayer": f"{cake}/CakeCream", "FaceCream": f"{cake}/FrontIcing", "Cont11": "World/Tray/Cont11",
                     "TaskParticles": ["World/TaskParticles/Sparkles"]})
    if f.get("hearts"): ctrl["HeartBarText"] = "Canvas/Hearts/Count"
    if f.get("splash_btn"): ctrl["SplashBtn"] = "Canvas/SplashBtn"
    # ObjToFalse[4] is the extra target of "Foot2". The card, the strip and the bar go with the
    # cake, so nothing of the order is drawn over the splash.
    ctrl["ObjToFalse"] = obj_to_false + ["Canvas/OrderCard", "Canvas/Strip", "Canvas/Bar"]
    comps = [ctrl, {"type": "IdleHint", "Hand": "World/IdleHand"}]
    if f.get("random"):
        design = random_design(f, cake)
        design.update({k: v for k, v in ctrl.items() if k != "type"})
        comps = [dict({"type": C}, **design), comps[1]]
    else:
        comps.append({"type": "CakeRecipe", "OrderCard": "Canvas/OrderCard",
                      "LayerCreams": [{"Layer": l, "Drip": d, "Pour": c} for l, d, c in zip(LAYERS, LAYER_DRIPS, LAYER_CREAMS)]})
    return {"root": node(root, comps=comps, children=[world, canvas])}


# ------------------------------------------------------------------ the random cake's tables

def fill_of(sprite):
    # The main colour of a sprite: the fill of its first shape.
    text = open(ART_FILES[sprite]).read()
    return re.search(r'fill="(#[0-9A-Fa-f]{6})"', text).group(1).upper()

CREAMS = [f"cream_{i}" for i in range(6)]
ICINGS = [f"icing_{i}" for i in range(6)]
LAYERS = [f"toplayer_{i}" for i in range(6)]
TOPPERS = [f"topper_{i}" for i in range(6)]
TOPPINGS = [f"topping_{i}" for i in range(13)]
# The cream on each top layer (its first fill is the sponge): the splash takes this colour.
LAYER_CREAMS = ["#FF8FB1", "#FFF4DC", "#8B5A3C", "#7ED9A6", "#FF8FB1", "#B78CF0"]
# The drip poured over each top layer that pours: its own cream, never the cake's icing (the mint
# layer has no icing of its colour, so it has its own drip).
LAYER_DRIPS = ["icing_0", "icing_2", "icing_1", "drip_mint", "icing_0", "icing_5"]

def drip_of(layer):
    return LAYER_DRIPS[LAYERS.index(layer)]
CHOCOS = ["choco_cube", "choco_cube_1", "choco_cube_2", "choco_cube_3"]

def random_design(f, cake):
    two = bool(f.get("tier2"))
    card = "Canvas/OrderCard/Cake"
    d = {}
    if two:
        d.update({"Match2BaseCream": f"{card}/Match2BaseCream", "Match2FrontCream": f"{card}/Match2FrontCream",
                  "Match2TopLayer": f"{card}/Match2TopLayer"})
    d.update({"MatchBaseCream": f"{card}/MatchBaseCream", "MatchFrontCream": f"{card}/MatchFrontCream",
              "MatchTopLayer": f"{card}/MatchTopLayer", "MatchToppings": f"{card}/ToppingSpot/MatchToppings",
              "MatchDeco": f"{card}/MatchDeco", "MatchDco2": f"{card}/MatchDco2", "MatchChocoCube": f"{card}/MatchChocoCube",
              "RefBaseCream": "Canvas/OrderCard/Refs/RefBaseCream", "RefFrontCream": "Canvas/OrderCard/Refs/RefFrontCream",
              "RefTopLayer": "Canvas/OrderCard/Refs/RefTopLayer", "RefToppings": "Canvas/OrderCard/Refs/RefToppings",
              "CakeCream_Sp": f"{cake}/CakeCream", "FrontIcing_Sp": f"{cake}/FrontIcing",
              "TopLayer_Sp": f"{cake}/TopLayer0", "TopLayerChild_Sp": f"{cake}/TopLayer0/Topper",
              "TopLayer2_Sp": f"{cake}/TopLayer1", "TopLayer2Child_Sp": f"{cake}/TopLayer1/Topper",
              "Toppings_Sp": f"{cake}/SticksObj/Piece0/Art", "Deco1_Sp": f"{cake}/TopLayer0/Deco1", "Deco2_Sp": f"{cake}/TopLayer0/Deco2"})
    if two:
        d.update({"Top1Layer_Sp": f"{cake}/TopLayer0/Tier2", "Top1LayerChild_Sp": f"{cake}/TopLayer0/Tier2/Topper",
                  "Top2Layer2_Sp": f"{cake}/TopLayer1/Tier2", "Top2Layer2Child_Sp": f"{cake}/TopLayer1/Tier2/Topper"})
    choco = next(t for t in f["toppings"] if t["name"] == "ChocoCube")
    d["ChocoCube_Sp"] = [f"{cake}/ChocoCubeObj/R{i}" for i in range(len(choco["right"]))] + \
                        [f"{cake}/ChocoCubeObj/L{i}" for i in range(len(choco["left"]))]
    d.update({"GridTopItem": "World/Tray/Cont1/TopItem", "GridTopItem2": "World/Tray/Cont1/TopItem2",
              "GridChocoCube": "World/Tray/Cont2/ChocoCube", "GridSticks": "World/Tray/Cont2/Sticks",
              "DraggableBaseBrush": "World/BaseBrush", "DraggableCreamBrush": "World/CreamBrush",
              "BaseCreamImgs": CREAMS, "FrontCreamImgs": ICINGS, "TopLayerImgs": LAYERS, "TopLayerChildImgs": TOPPERS,
              "Top1LayerImgs": LAYERS, "Top1LayerChildImgs": TOPPERS, "ToppingImgs": TOPPINGS,
              "Deco1Imgs": [f"deco_front_{i}" for i in range(4)], "Deco2Imgs": [f"deco_side_{i}" for i in range(4)],
              "ChocoImgs": CHOCOS, "FullChocoCube_Sp": [f"choco_set_{i}" for i in range(4)],
              "CreamBrushes": [f"brush_cream_{i}" for i in range(6)], "FrontCreamBrushes": [f"brush_icing_{i}" for i in range(6)],
              "PBaseBrushImg": f"{cake}/PBaseBrush", "PCreamBrushImg": f"{cake}/PCreamBrush", "PTopItemImg": f"{cake}/PTopItem",
              "PSticksImg": f"{cake}/PSticks", "PTopItem2Img": f"{cake}/PTopItem2", "PChocoCubeImg": f"{cake}/PChocoCube",
              "CreamBaseColors": [fill_of(c) for c in CREAMS], "CreamFrontColors": [fill_of(c) for c in ICINGS],
              "TopColors": LAYER_CREAMS, "TopDripImgs": LAYER_DRIPS})
    return d


# ------------------------------------------------------------------ the six families

def cream_grid():  # 30 points: 6 columns, 5 rows over the cake's front
    return grid(frange(-2.25, 0.9, 6), [0.9, 0.35, -0.2, -0.75, -1.3])

def icing_grid():  # 12 points over the icing band (FrontIcing's space)
    return grid(frange(-2.25, 0.9, 6), [0.45, -0.25])

CHERRY = {"name": "Cherry", "sprite": "cherry", "kind": "pieces", "at": [0, 2.9], "on_top": True, "offsets": [(-1.1, 0.1), (0, 0.35), (1.1, 0.1)], "tray_scale": 0.9,
          "ghost": [0, 3.2], "ghost_scale": 0.9}
CHOCO = {"name": "ChocoCube", "sprite": "choco_cube", "kind": "cubes", "at": [0, 2.7], "on_top": True, "tray_scale": 0.9,
         "right": [(0.3, 0.1), (0.75, 0.2), (1.2, 0.1), (1.6, 0.2), (1.95, 0.05)], "left": [(-0.3, 0.15), (-0.8, 0.2), (-1.3, 0.1)]}
SPRINKLE = {"name": "Sprinkle", "sprite": "sprinkle_1", "kind": "pieces", "at": [0, 2.6], "on_top": True, "offsets": [(-0.8, 0.2), (0.8, 0.25)],
            "second": [2.4, -2.45], "second_scale": 0.7, "tray_scale": 0.8}
CANDLE = {"name": "Candle", "sprite": "candle_1", "kind": "pieces", "at": [0, 3.5], "on_top": True, "offsets": [(-0.9, 0), (0, 0.25), (0.9, 0)], "tray_scale": 0.9,
          "ghost": [0, 3.6], "ghost_scale": 0.8}
TWO_CANDLES = dict(CANDLE, offsets=[(-1.3, -0.15), (1.3, -0.15)], ghost=None)
STRAWBERRY = {"name": "Strawberry", "sprite": "strawberry", "kind": "pieces", "at": [0, 2.9], "on_top": True, "offsets": [(-1.2, 0), (1.2, 0)], "tray_scale": 0.8}
FOOT2 = {"name": "Foot2", "sprite": "cream_ring", "kind": "pieces", "at": [0, -1.7], "offsets": [(0, 0)], "piece_scale": 0.95, "tray_scale": 0.3}
FOOT = {"name": "Foot", "sprite": "cream_ring", "kind": "shown", "at": [0, -1.7], "art_scale": 0.95, "color": "#f3dfb8", "tray_scale": 0.3}
HORN = {"name": "Horn", "sprite": "unicorn_horn", "kind": "pieces", "at": [0, 3.55], "on_top": True, "offsets": [(0, 0)], "piece_scale": 1.3, "tray_scale": 0.8,
        "ghost": [0, 3.55], "ghost_scale": 1.3}

# 35 points on the bottom tier, 24 on the top one (2.25 up, 0.62 the size)
DOUBLE_CREAM = grid(frange(-2.4, 0.8, 7), [0.4, -0.1, -0.6, -1.1, -1.6]) + \
               [(round(x * 0.62, 3), round(2.25 + y * 0.62, 3)) for x, y in grid(frange(-2.25, 0.9, 6), [0.9, 0.2, -0.5, -1.2])]
DOUBLE_ICING = grid(frange(-2.4, 0.8, 7), [0.45, -0.25]) + \
               [(round(x * 0.62, 3), round(1.95 + y * 0.62, 3)) for x, y in grid(frange(-2.0, 1.0, 5), [0.45, -0.25])]
# The random cake's two tray toppings: the drawn topping ("sticks") and the chocolate cubes
# around the foot of the cake.
STICKS = {"name": "Sticks", "sprite": "topping_0", "kind": "pieces", "at": [0, 0.95], "offsets": [(0, 0)], "piece_scale": 0.9,
          "tray_scale": 0.55, "ghost": [0, 0.95], "ghost_scale": 0.9}
RANDOM_CUBES = {"name": "ChocoCube", "sprite": "choco_set_0", "kind": "cubes", "at": [0, -1.8], "tray_scale": 0.55,
                "ghost": [0, -1.8], "ghost_scale": 1.0,
                "right": [(0, -0.05), (0.6, 0), (1.2, 0.05), (1.8, 0.15)], "left": [(-0.6, 0), (-1.2, 0.05), (-1.8, 0.15)]}

FAMILIES = [
    dict(file="decor_cake1", root="DecorCake1", ctrl="Cake1Obj", drag="Cake1Drag", paint="Cake1Paint", cream_mask="Cream1Mask",
         icing_mask="FrontIcing1Mask", cream="cream_0", icing="icing_1", bg="kitchen_bg_1", layers=["toplayer_1", "toplayer_3"],
         animated=[True, False], cream_points=cream_grid(), icing_points=icing_grid(), footers=True, cube_ring=True,
         toppings=[CHERRY, CHOCO, SPRINKLE, FOOT2], traps=["Mixer", "MixerBomb", "TimerBomb"], left=False,
         cream_color="#FF8FB1", pour_color="#FFF4DC"),
    dict(file="decor_unicorn", root="DecorUnicorn", ctrl="UnicornCake1Obj", drag="UnicornCake1Drag", paint="UnicornCake1Paint",
         cream_mask="UnicornCream1Mask", icing_mask="UnicornFrontIcing1Mask", cream="cream_5", icing="icing_0", bg="kitchen_bg_4",
         layers=["toplayer_5", "toplayer_0"], animated=[True, False], cream_points=cream_grid(), icing_points=icing_grid(),
         toppings=[HORN, TWO_CANDLES, FOOT, STRAWBERRY], traps=["Mixer", "MixerBomb", "TimerBomb"],
         cream_color="#B78CF0"),
    # The random cake: single-tier and two-tier. Everything these rows name is the look before the
    # design dresses the screen from its draws.
    dict(file="decor_rand", root="DecorRand", ctrl="RandCakeObj", drag="RandCakeDrag", paint="RandCakePaint", cream_mask="RandCreamMask",
         icing_mask="RandFrontIcingMask1", cream="cream_3", icing="icing_2", bg="kitchen_bg_6", layers=["toplayer_0", "toplayer_1"],
         tray_layers=["topper_0", "topper_1"], layer_tray_scale=0.8, random=True,
         animated=[True, False], cream_points=cream_grid(), icing_points=icing_grid(), hearts=True, left=True,
         cream_extra=[{"type": "ColDetect", "SetColor": "#7ED9A6", "Prefa": "template:decor_cream_blob"}],
         toppings=[STICKS, RANDOM_CUBES], traps=["Mixer", "MixerBomb", "TimerBomb"],
         cream_color="#7ED9A6"),
    dict(file="decor_rand_double", root="DecorRandDouble", ctrl="RandCakeObj", drag="RandCakeDrag", paint="RandCakePaint",
         cream_mask="RandCreamMask", icing_mask="RandFrontIcingMask1", cream="cream_2", icing="icing_4", bg="kitchen_bg_3",
         layers=["toplayer_0", "toplayer_1"], tray_layers=["topper_0", "topper_1"], layer_tray_scale=0.8, random=True,
         animated=[True, False], tier2=True, top_y=3.35, top_scale=0.62,
         cream_points=DOUBLE_CREAM, icing_points=DOUBLE_ICING, hearts=True, left=True,
         cream_extra=[{"type": "ColDetect", "SetColor": "#FFF4DC", "Prefa": "template:decor_cream_blob"}],
         toppings=[dict(STICKS, at=[0, 1.05], ghost=[0, 1.05]), RANDOM_CUBES], traps=["Mixer", "MixerBomb", "TimerBomb"],
         cream_color="#FFF4DC"),
    dict(file="decor_cake0", root="DecorCake0", ctrl="Cake0Obj", drag="Cake0Drag", paint="Cake0Paint", cream_mask="Cream0Mask",
         icing_mask="FrontIcing0Mask", cream="cream_1", icing="icing_3", bg="kitchen_bg_8", layers=["toplayer_0", "toplayer_2"],
         animated=[True, True], ghost_child=False,
         cream_points=grid(frange(-2.5, 0.5, 11), [0.85, 0.2, -0.5, -1.2]),
         icing_points=grid(frange(-2.45, 0.7, 8), [0.55, 0.0, -0.55]), hearts=True, left=True, splash_btn=True,
         toppings=[CHERRY, STRAWBERRY, CHOCO], traps=["Mixer"], cream_color="#8B5A3C"),
    dict(file="decor_double", root="DecorDouble", ctrl="Cake1Obj", drag="DoubleCakeDrag", paint="DoubleCakePaint",
         cream_mask="DoubleCreamMask", icing_mask="DoubleFrontIcingMask", cream="cream_2", icing="icing_4", bg="kitchen_bg_2",
         layers=["toplayer_1", "toplayer_5"], animated=[True, False], ghost_child=False, tier2=True, top_y=3.35, top_scale=0.62,
         cream_points=DOUBLE_CREAM, icing_points=DOUBLE_ICING,
         toppings=[dict(CHERRY, at=[0, 4.1], ghost=[0, 4.1]), dict(CANDLE, at=[0, 4.5], ghost=[0, 4.5]), FOOT],
         traps=["Mixer", "MixerBomb"], traps_on_tray=True,
         cream_color="#FFF4DC"),
    dict(file="decor_sample", root="DecorSample", ctrl="CakeSampleObj", drag="CakeSampleDrag", paint="CakeSamplePaint", sample=True,
         cream="cream_4", icing="icing_5", bg="kitchen_bg_9", layers=["toplayer_3", "toplayer_4"], animated=[True, True], ghost_child=False,
         hearts=True, splash_btn=True,
         toppings=[CHERRY, STRAWBERRY, CANDLE, SPRINKLE], traps=["Mixer"], cream_color="#6EC6F5"),
]

class Writer:
    def dump(self, v, indent=0):
        pad = "  " * indent
        if isinstance(v, dict) and "name" in v and ("children" in v):
            head = {k: x for k, x in v.items() if k != "children"}
            s = json.dumps(head, separators=(", ", ": "))[:-1]
            kids = ",\n".join(pad + "  " + self.dump(c, indent + 1) for c in v["children"])
            return s + ', "children": [\n' + kids + "\n" + pad + "]}"
        return json.dumps(v, separators=(", ", ": "))

def write(path, doc):
    w = Writer()
    text = '{"root": ' + w.dump(doc["root"], 0) + "}\n"
    json.loads(text)
    open(path, "w").write(text)

if __name__ == "__main__":
    for f in FAMILIES:
        write(f"{ROOT}/content/templates/{f['file']}.json", screen(f))
        print(f["file"], len(f.get("cream_points", [])), len(f.get("icing_points", [])))

    write(f"{ROOT}/content/templates/decor_mask_piece.json",
          {"root": node("MaskPiece", scale=0, comps=[{"type": "SpriteMask", "sprite": "mask_blob"}])})
    write(f"{ROOT}/content/templates/decor_cream_blob.json",
          {"root": node("CreamBlob", comps=[spr("cream_blob", 9), {"type": "CreamBlob", "lifetime": 2.5}])})
