#!/usr/bin/python3
"""Prints Quenvale's accessibility tree as a screen reader sees it (AT-SPI):
the main window, then each dialog opened through its button's default action
and closed again; lists every focusable object without a name; at last
presses "Chạy" through its default action and reports whether the run
started ("Dừng" became enabled).

  scripts/atspi-dump.py [--no-press]      (run by scripts/atspi-check.sh)
With QUENVALE_ATSPI_LANG=en (scripts/atspi-check.sh --english) the program
runs in English: the controls are found by their English names (from
translations/quenvale_en.ts), and a focusable control whose name is still
Vietnamese (not ASCII) counts as a fault too.
Exit status: 0 all well, 1 nameless controls or Play not pressable, 2 no app.
"""
import os
import subprocess
import sys
import time

import pyatspi

APP_NAME = "quenvale"
ENGLISH = os.environ.get("QUENVALE_ATSPI_LANG") == "en"


def catalogue():
    """Vietnamese source -> English translation, from the program's .ts."""
    import xml.etree.ElementTree as ET
    ts = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "translations", "quenvale_en.ts")
    out = {}
    for message in ET.parse(ts).iter("message"):
        source, translation = message.find("source").text, message.find("translation").text
        if source and translation:
            out.setdefault(source, translation)
    return out


WORDS = catalogue() if ENGLISH else {}
# Names that stay as written in English: a language's own name.
OWN_NAMES = {"Tiếng Việt"}


def say(name):
    """A control's name in the language the program runs in."""
    return WORDS.get(name, name)


def find_app(timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and APP_NAME in (app.name or "").lower():
                return app
        time.sleep(0.3)
    return None


def actions(obj):
    try:
        act = obj.queryAction()
    except NotImplementedError:
        return []
    return [act.getName(i) for i in range(act.nActions)]


def walk(obj, depth, out, nameless):
    focusable = obj.getState().contains(pyatspi.STATE_FOCUSABLE)
    role = obj.getRoleName()
    name = obj.name or ""
    line = "  " * depth + f"[{role}] {name!r}"
    if focusable:
        line += " (focusable)"
    acts = actions(obj)
    if acts:
        line += f" actions={acts}"
    out.append(line)
    # Not controls: a combo box's own drop-down list, a table's cells (read
    # with their column), anything not on screen.
    inert = role in ("table cell",) or (role == "list" and obj.parent.getRoleName() == "combo box")
    showing = obj.getState().contains(pyatspi.STATE_SHOWING)
    if focusable and showing and not inert and not name.strip():
        nameless.append("  " * depth + f"[{role}] under {obj.parent.name!r}")
    elif ENGLISH and focusable and showing and not inert and not name.isascii() and name not in OWN_NAMES:
        nameless.append("  " * depth + f"[{role}] {name!r} (not English) under {obj.parent.name!r}")
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out, nameless)


def find(obj, role, name):
    if obj.getRoleName() == role and (obj.name or "") == name:
        return obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        hit = find(child, role, name)
        if hit is not None:
            return hit
    return None


# What opens each dialog: (role, name) of a control in the main window.
OPENERS = [
    ("push button", "Đóng cửa sổ"), ("push button", "Đợi chương trình mở"),
    ("push button", "Di chuyển/Thay đổi kích thước"), ("push button", "Hiện cửa sổ lên trên"),
    ("push button", "[DK] Nếu cửa sổ tồn tại"), ("push button", "Mở một tập tin"),
    ("push button", "Sao chép tập tin"), ("push button", "Xóa tập tin"),
    ("push button", "[DK] Nếu tập tin tồn tại"), ("push button", "Thêm văn bản vào ClipBoard"),
    ("push button", "Chạy thêm kịch bản"), ("push button", "Mã màu"), ("push button", "Hiện một thông báo"),
    ("push button", "Mở một trang web"), ("push button", "Tắt máy tính"), ("push button", "Lặp lại"),
    ("push button", "Recorder"), ("push button", "Cài đặt"), ("push button", "Bàn phím ảo"),
]

PRESS_ONE = """
import sys, pyatspi
sys.path.insert(0, %r)
import importlib.util
spec = importlib.util.spec_from_file_location("d", %r)
d = importlib.util.module_from_spec(spec); spec.loader.exec_module(d)
app = d.find_app()
target = d.find(app, sys.argv[1], d.say(sys.argv[2]))
target.queryAction().doAction(0)
"""


def windows(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount)]


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def open_dialog(app, role, name):
    """Presses the opener in a process of its own (the press returns only
    when the modal dialog closes) and gives back the dialog that showed."""
    before = {w.name for w in windows(app) if w is not None and showing(w)}
    here = __file__
    proc = subprocess.Popen([sys.executable, "-c", PRESS_ONE % (here, here), role, name])
    for _ in range(50):
        time.sleep(0.2)
        for w in windows(app):
            if w is not None and showing(w) and w.name not in before:
                return proc, w
    return proc, None


def close_dialog(dialog, proc):
    cancel = None
    for name in ("Hủy", "Đóng", "OK", "Thoát"):
        cancel = find(dialog, "push button", say(name))
        if cancel is not None:
            break
    if cancel is not None and name == "Hủy":
        cancel.queryAction().doAction(0)
    else:
        # Escape closes every dialog as its close box does.
        pyatspi.Registry.generateKeyboardEvent(9, None, pyatspi.KEY_PRESSRELEASE)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()


def main():
    press = "--no-press" not in sys.argv
    app = find_app()
    if app is None:
        print("no Quenvale application on the accessibility bus", file=sys.stderr)
        return 2
    out, nameless = [], []
    walk(app, 0, out, nameless)
    print("\n".join(out))
    for role, name in OPENERS:
        opener = find(app, role, say(name))
        if opener is None:
            print(f"\n== no {role} {name!r}")
            nameless.append(f"(opener {name!r} not found)")
            continue
        proc, dialog = open_dialog(app, role, name)
        if dialog is None:
            print(f"\n== {name!r} opened no window")
            nameless.append(f"(no window from {name!r})")
            proc.kill()
            continue
        out = [f"\n== dialog from {name!r}"]
        walk(dialog, 0, out, nameless)
        print("\n".join(out))
        close_dialog(dialog, proc)
    print(f"\n{len(nameless)} focusable object(s) without a name")
    for line in nameless:
        print(line)
    ok = not nameless
    if press:
        play = find(app, "push button", say("Chạy"))
        stop = find(app, "push button", say("Dừng"))
        if play is None or stop is None:
            print("no 'Chạy' or 'Dừng' push button", file=sys.stderr)
            return 1
        act = play.queryAction()
        print(f"\n{say('Chạy')!r} actions: {[act.getName(i) for i in range(act.nActions)]}")
        before = stop.getState().contains(pyatspi.STATE_SENSITIVE)
        act.doAction(0)
        started = False
        for _ in range(30):
            time.sleep(0.2)
            if stop.getState().contains(pyatspi.STATE_SENSITIVE):
                started = True
                break
        print(f"{say('Dừng')!r} enabled before: {before}, after doAction(0) on {say('Chạy')!r}: {started}")
        ok = ok and not before and started
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
