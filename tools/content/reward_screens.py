#!/usr/bin/env python3
"""Writes the templates of what hearts buy: the unlock screen (unlock_screen.json) and the three
gift popups (gift_pop.json, gift_pop_on_btn.json, hourly_gift_pop.json), which share one layout
and differ only in their behaviour's class, their box row and their claim button's reward.

Run from the repository root: python3 tools/content/reward_screens.py
The customers, ovens and plates listed here are the game's catalogue: their names are their
unlock keys in the store, and MainController's AllCustImgs / AllOvenImgs / AllCakePlateImgs in
content/scenes/Cake1.json point at them by path, so keep both in step.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
OUT = os.path.join(ROOT, "content", "templates")

CUSTOMERS = ["Mia,0", "Leo,1", "Zoe,2", "Bear,3", "Bunny,4", "Kitty,5", "Panda,6", "Dino,7"]
OVENS = 4
PLATES = 5
PLUM = "#7a3e5c"


def node(name, pos=None, size=None, anchor=(0.5, 0.5), comps=None, children=None, active=True, scale=None, pivot=None):
    rect = {"anchor": list(anchor), "size": list(size or [100, 100])}
    if pos is not None:
        rect["pos"] = list(pos)
    if pivot is not None:
        rect["pivot"] = list(pivot)
    n = {"name": name, "rect": rect}
    if not active:
        n["active"] = False
    if scale is not None:
        n["scale"] = scale
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def img(sprite, raycast=False, **extra):
    c = {"type": "Image", "sprite": sprite}
    if not raycast:
        c["raycastTarget"] = False
    c.update(extra)
    return c


def text(t, size=60, color=PLUM):
    return {"type": "Text", "text": t, "fontSize": size, "color": color, "raycastTarget": False}


def button(target, call, arg=None, interactable=True):
    action = {"target": target, "call": call}
    if arg is not None:
        action["arg"] = arg
    b = {"type": "Button", "onClick": [action]}
    if not interactable:
        b["interactable"] = False
    return b


def hearts_counter(pos):
    # Child 0 holds the count text (the screens read it there).
    return node("HeartCounter", pos=pos, size=[240, 100], scale=0, comps=[img("label_pill", color="#ffffff")], children=[
        node("Count", pos=[40, 6], size=[170, 90], comps=[text("0", 60, "#d9577f")]),
        node("HeartIcon", pos=[-90, 6], size=[100, 92], comps=[img("heart")]),
    ])


def item(name, sprite, pos, size, picture_size, call=None, index=None):
    # Button targets and field paths are relative to the template's root.
    """An item of the catalogue: its own image is the locked tile; child 0 its unlocked look
    (tile and picture, the picture on child 0's first child); ovens and plates add child 1, the
    in-use badge, and a button authored non-interactable so a locked item cannot be chosen."""
    unlocked = node("Unlocked", size=size, active=False, comps=[img("item_slot")], children=[
        node("Picture", size=picture_size, comps=[img(sprite)]),
    ])
    children = [unlocked]
    comps = [img("item_slot_locked", raycast=call is not None)]
    if call:
        children.append(node("InUse", pos=[size[0] / 2 - 30, size[1] / 2 - 30], size=[80, 80], active=False, comps=[img("in_use")]))
        comps.append(button(".", call, index, interactable=False))
    return node(name, pos=pos, size=size, comps=comps, children=children)


def buy_buttons(kind, y, price, buy_call):
    """The random unlock (price in hearts) and the video button (+5) of one kind."""
    rand = node(f"{kind}RandBtn", pos=[-170, y], size=[300, 130], scale=0,
                # Without enough hearts a press shakes it, with the background button's sound.
                comps=[img("button_pill_orange", raycast=True), button(".", buy_call),
                       {"type": "PointerTrigger", "onDown": [{"target": f"Sheet/{kind}RandBtn", "call": "RefusedTouch.RefuseIfOff"}]},
                       {"type": "RefusedTouch"}, {"type": "SoundSource", "clip": "SoundOff"}], children=[
                    node("Heart", pos=[-70, 6], size=[80, 74], comps=[img("heart")]),
                    node("Price", pos=[40, 6], size=[160, 100], comps=[text(str(price), 64, "#ffffff")]),
                ])
    vid = node(f"{kind}VidBtn", pos=[190, y], size=[300, 130], scale=0,
               comps=[img("button_pill", raycast=True),
                      {"type": "RewardVideoAdCaller_ZK", "reward": "UnlockHearts", "ObjScript": "."},
                      button(f"Sheet/{kind}VidBtn", "RewardVideoAdCaller_ZK.CallRewardedVideo")], children=[
                   node("Video", pos=[-85, 6], size=[100, 79], comps=[img("video_icon")]),
                   node("Plus", pos=[25, 6], size=[90, 90], comps=[text("+5", 56, "#ffffff")]),
                   node("Heart", pos=[95, 6], size=[70, 64], comps=[img("heart")]),
               ])
    return rand, vid


def unlock_screen():
    cust_pos = [(-345 + 230 * (i % 4), 480 - 240 * (i // 4)) for i in range(8)]
    customers = [item(n, f"customer_{i}_neutral", p, [210, 230], [180, 210]) for i, (n, p) in enumerate(zip(CUSTOMERS, cust_pos))]
    plates = [item(f"Plate{i}", f"plate_{i}", [-360 + 180 * i, -150], [170, 150], [160, 43], "PlateOvenUnlockObj.OnPlateClick", i)
              for i in range(PLATES)]
    ovens = [item(f"Oven{i}", f"oven_{i}", [-345 + 230 * i, -520], [210, 230], [170, 192], "PlateOvenUnlockObj.OnOvenClick", i)
             for i in range(OVENS)]
    cust_rand, cust_vid = buy_buttons("Cust", 30, 25, "PlateOvenUnlockObj.CustUnlockRand")
    plate_rand, plate_vid = buy_buttons("CakePlate", -320, 50, "PlateOvenUnlockObj.CakePlateUnlockRand")
    oven_rand, oven_vid = buy_buttons("Oven", -720, 100, "PlateOvenUnlockObj.OvenUnlockRand")
    # The oven row's video button keeps its behaviour's name; the plate one is "CakeVidRandBtn".
    plate_vid["name"] = "CakeVidRandBtn"
    plate_vid["components"][2]["onClick"][0]["target"] = "Sheet/CakeVidRandBtn"

    def marker(name):
        return node(name, size=[250, 250], active=False, comps=[img("item_marker")])

    sheet = node("Sheet", pos=[0, 1679], size=[1020, 1700], comps=[img("panel_sheet")], children=[
        node("Title", pos=[0, 770], size=[600, 100], comps=[text("Treats for hearts", 56)]),
        node("Customers", size=[1020, 600], pos=[0, 0], anchor=(0.5, 0.5), children=customers),
        node("Plates", size=[1020, 200], pos=[0, 0], children=plates),
        node("Ovens", size=[1020, 300], pos=[0, 0], children=ovens),
        cust_rand, cust_vid, plate_rand, plate_vid, oven_rand, oven_vid,
        node("PlateNotify", pos=[-470, -90], size=[70, 70], active=False, comps=[img("new_badge")]),
        node("OvenNotify", pos=[-470, -420], size=[70, 70], active=False, comps=[img("new_badge")]),
        marker("CustMarker"), marker("PlateMarker"), marker("OvenMarker"),
        hearts_counter([-330, 660]),
        node("Close", pos=[430, 770], size=[130, 130], scale=0,
             comps=[img("close_button", raycast=True), button(".", "PlateOvenUnlockObj.CrossBtnClick")]),
        node("HeartSpawn", pos=[190, 30], size=[10, 10]),
        node("ShowPanel", size=[1020, 1700], active=False,
             comps=[img("backdrop", raycast=True, color="#2a1a2e00")], children=[
                 node("Dumm", size=[300, 300], scale=0, children=[
                     node("Rays", size=[600, 600], comps=[img("gift_rays")]),
                     node("ShowImg", size=[260, 260], comps=[img("star", preserveAspect=True)]),
                 ]),
             ]),
    ])
    sheet_paths = "Sheet"
    fields = {
        "type": "PlateOvenUnlockObj", "Moveable_Bg": sheet_paths, "CrossBtn": "Sheet/Close", "HeatBar": "Sheet/HeartCounter",
        "CustRandBtn": "Sheet/CustRandBtn", "OvenRandBtn": "Sheet/OvenRandBtn", "CakePlateRandBtn": "Sheet/CakePlateRandBtn",
        "CustVidBtn": "Sheet/CustVidBtn", "OvenVidBtn": "Sheet/OvenVidBtn", "CakeVidRandBtn": "Sheet/CakeVidRandBtn",
        "AllCustImgs": [f"Sheet/Customers/{n}" for n in CUSTOMERS],
        "AllOvenImgs": [f"Sheet/Ovens/Oven{i}" for i in range(OVENS)],
        "AllCakePlateImgs": [f"Sheet/Plates/Plate{i}" for i in range(PLATES)],
        "CustLockImg": "Sheet/CustMarker", "OvenLockImg": "Sheet/OvenMarker", "PlateLockImg": "Sheet/PlateMarker",
        "ShowPanel": "Sheet/ShowPanel", "Dumm": "Sheet/ShowPanel/Dumm", "ShowImg": "Sheet/ShowPanel/Dumm/ShowImg",
        "ChngTSound": "Tick", "OvenNotify": "Sheet/OvenNotify", "PlateNotify": "Sheet/PlateNotify",
        "HeartToIns": "template:order_heart", "ParentBtn": "Sheet/HeartSpawn",
    }
    root = {"name": "OvenPlatePop", "active": False, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
            "components": [img("backdrop", raycast=True, color="#2a1a2e00"), {"type": "MainPanelEnable"}, fields],
            "children": [{"template": "sound", "name": "Tick", "set": {".": {"SoundSource.clip": "ChngTSound"}}}, sheet]}
    return {"root": root}


# ---------------------------------------------------------------- the gift family

GIFTS = {
    # template name: (behaviour, boxes on the sheet, claim reward, title)
    "gift_pop": ("GiftPop", 3, "GiftPop", "Pick a gift!"),
    "gift_pop_on_btn": ("GiftPopOnBtn", 1, "GiftPopOnBtn", "A gift for you!"),
    "hourly_gift_pop": ("HourlyGiftPop", 1, "HourlyGift", "Your timed gift!"),
}


def gift_box(name, pos, scale=1.0, active=True, animator=True, box_button=None):
    """A box: child 0 its body, whose first child is the lid."""
    comps = []
    if animator:
        comps.append({"type": "Animator", "defaultClip": "Idle", "enabled": False, "clips": [
            {"name": "Idle", "length": 1.2, "loop": True, "tracks": [
                {"property": "rotation", "keys": [[0, 0], [0.3, 6], [0.6, 0], [0.9, -6], [1.2, 0]]}]}]})
    if box_button:
        comps.insert(0, img("circle_white", raycast=True, color="#ffffff00"))
        comps.append(box_button)
    return node(name, pos=pos, size=[300, 320], scale=scale, active=active, comps=comps, children=[
        node("Body", pos=[0, -40], size=[300, 220], comps=[img("gift_base")], children=[
            node("Lid", pos=[0, 150], size=[300, 130], comps=[img("gift_lid")]),
        ]),
    ])


def gift_popup(template, cls, boxes, reward, title):
    row = []
    if cls == "GiftPop":
        xs = [-320 + 320 * i for i in range(boxes)]
        row = [gift_box(f"Box{i}", [x, -60], 0.85, box_button=button(".", "GiftPop.GiftClick", i)) for i, x in enumerate(xs)]
    sheet = node("Sheet", pos=[0, 1679], size=[1000, 900], comps=[img("panel_sheet")], children=[
        node("Title", pos=[0, 320], size=[760, 120], comps=[text(title, 72)]),
        node("Boxes", size=[1000, 400], children=row),
    ])
    opened = [gift_box(f"Open{i}", [0, -120], 1.4, active=False) for i in range(max(boxes, 1))]
    hearts = [node(f"Heart{i}", pos=[-200 + 100 * i, 120], size=[110, 101], active=False, comps=[img("heart", color="#ffffff00")])
              for i in range(5)]
    claim = node("ClaimGifts", size=[1080, 1920], anchor=(0.5, 0.5), active=False, children=[
        node("FadePanel", size=[1080, 1920], active=False, comps=[img("backdrop", color="#2a1a2e00")]),
        node("Rays", pos=[0, 150], size=[700, 700], comps=[img("gift_rays")]),
        *opened,
        node("GifImage", pos=[0, 150], size=[280, 280], active=False, comps=[img("heart", preserveAspect=True)]),
        node("Confetti", pos=[0, 200], size=[10, 10], active=False, children=[
            node(f"Bit{i}", pos=[(-420 + 120 * i), 380 - 90 * (i % 3)], size=[50, 50], scale=1.2,
                 comps=[img(f"confetti_{i % 6}")]) for i in range(8)]),
        node("ClaimBtn", pos=[0, -420], size=[520, 170], active=False,
             comps=[img("button_pill", raycast=True),
                    # The gift hears when its video fails: the bar's gift and the timed gift are
                    # then kept, if the child declines them, instead of being lost.
                    {"type": "RewardVideoAdCaller_ZK", "reward": reward, "ObjScript": ".",
                     "OnWatchVideoFailed": [{"target": ".", "call": f"{cls}.VideoFailed"}]},
                    button("ClaimGifts/ClaimBtn", "RewardVideoAdCaller_ZK.CallRewardedVideo")], children=[
                 node("Video", pos=[-150, 6], size=[126, 99], comps=[img("video_icon")]),
                 node("Label", pos=[50, 6], size=[300, 120], comps=[text("Keep it", 64, "#ffffff")]),
             ]),
        node("NoThankBtn", pos=[0, -620], size=[360, 120], scale=0,
             comps=[img("label_pill", raycast=True, color="#ffffff"), button(".", f"{cls}.CrossBtnClick")], children=[
                 node("Label", size=[320, 100], comps=[text("No, thanks", 52)])]),
        *hearts,
    ])
    fields = {"type": cls, "Moveable_Bg": "Sheet",
              "AllGifts_box": [f"Sheet/Boxes/Box{i}" for i in range(len(row))],
              "CrossBtn": "Close", "HeatBar": "HeartCounter", "ClaimGifts": "ClaimGifts", "NoThankBtn": "ClaimGifts/NoThankBtn",
              "GifImage": "ClaimGifts/GifImage", "FadePanel": "ClaimGifts/FadePanel", "Confetti": "ClaimGifts/Confetti",
              "_GiftClicked": [f"ClaimGifts/Open{i}" for i in range(len(opened))],
              "ClaimBtn": "ClaimGifts/ClaimBtn", "HeartImg": "heart",
              "HeartIns": [f"ClaimGifts/Heart{i}" for i in range(5)], "roVal": [-25.0, 25.0]}
    root = {"name": cls, "active": False, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
            "components": [img("backdrop", raycast=True, color="#2a1a2e00"), {"type": "MainPanelEnable"}, fields],
            "children": [sheet, claim, hearts_counter([-340, 820]),
                         node("Close", pos=[430, 820], size=[130, 130],
                              comps=[img("close_button", raycast=True), button(".", f"{cls}.CrossBtnClick")])]}
    return {"root": root}


def write(name, data):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("unlock_screen", unlock_screen())
    for template, args in GIFTS.items():
        write(template, gift_popup(template, *args))
