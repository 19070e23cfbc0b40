#!/usr/bin/python3
"""Reads an application's interface through AT-SPI, apart from the agent, so that the live
tests can tell whether an action had its effect. Points are screen points. Prints one JSON
line.

  ax_probe.py checked PID X Y  whether the toggle at the point is checked (null: no toggle)
  ax_probe.py text PID X Y     the text of the editable text at the point (null: none)
  ax_probe.py offset PID X Y   the character offset at the point in that text (null: none)
  ax_probe.py value PID X Y    the numeric value of the scroll bar at the point (null: none)
  ax_probe.py scrolled PID X Y how far the editable text at the point has scrolled down: the
                               pixels between its top and its first character's (null: none)
  ax_probe.py showing PID      names of the menu items on screen (an open popup menu's)
  ax_probe.py title PID        the name of the application's active window (null: none)
  ax_probe.py rects PID NAME   the screen rectangles [x, y, w, h] of the showing objects of the
                               application's active window with this name
  ax_probe.py window PID       under sway, the screen rectangles of the application's focused
                               window as sway places it: {"frame": with the border and title bar
                               sway draws, "surface": the surface inside}; under KWin, of its
                               active window (else its front one) as KWin's own script reads it:
                               {"frame": its frame, "surface": its buffer, "active": whether
                               KWin has it active} (null: neither, or no window)
  ax_probe.py popup X Y        whether a window has opened with its corner at the point, read
                               from X, from KWin's windows under KWin, or from the screen's
                               pixels under other Wayland compositors: Qt 5 keeps its popup
                               menus out of AT-SPI
"""
import json
import os
import re
import subprocess
import sys

import pyatspi

TOGGLES = (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_RADIO_BUTTON)
MENU_ITEMS = (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def gtk4(app):
    return app.get_toolkit_name() == "GTK" and app.get_toolkit_version().startswith("4.")


def showing(node, in_gtk4):
    """GTK 4 sets SHOWING on its windows only; VISIBLE is what it keeps below them, also in
    the pages of a stack that are not shown, which it lays out with no size. Whether the node
    is GTK 4's is passed down: asking each node for its application costs a call per level."""
    if node is None:
        return False
    state = node.getState()
    if state.contains(pyatspi.STATE_SHOWING):
        return True
    return in_gtk4 and state.contains(pyatspi.STATE_VISIBLE) and not laid_out_empty(node)


def laid_out_empty(node):
    try:
        extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except NotImplementedError:
        return False
    return extents.width == 0 or extents.height == 0


def contains(node, x, y, coords):
    """Also true for an object without a place of its own (GTK 3 gives a notebook's page
    (-1, -1, -1, -1), GTK 4 a stack page no extents at all), which holds whatever its children
    hold."""
    try:
        component = node.queryComponent()
    except NotImplementedError:
        return True
    extents = component.getExtents(coords)
    if extents.width < 0:
        return True
    if os.environ.get("SWAYSOCK"):
        # GTK 4's and Qt 5's own hit test under Wayland misses points that their extents hold.
        return (extents.x <= x < extents.x + extents.width and
                extents.y <= y < extents.y + extents.height)
    return component.contains(x, y, coords)


def x_window(window):
    """Whether an X window is viewable, and the screen position of its top-left corner."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    corner = tuple(int(re.search(f"Absolute upper-left {axis}:\\s*(-?\\d+)", info).group(1))
                   for axis in "XY")
    return "IsViewable" in info, corner


def active_window_origin():
    active = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True,
                            text=True).stdout.split()[-1]
    return x_window(active)[1]


def sway_windows(node, pid):
    if node.get("pid") == pid:
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from sway_windows(child, pid)


def sway_window(pid):
    """The application's focused window in sway's tree, or its first; None when it has none."""
    tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True,
                                     text=True).stdout)
    windows = list(sway_windows(tree, pid))
    focused = [w for w in windows if w["focused"]]
    return (focused or windows or [None])[0]


def sway_frame(window):
    """The window's container with the border sway draws around it and the title bar above it:
    rect leaves the title bar out, deco_rect is where sway draws it."""
    rect, title = window["rect"], window["deco_rect"]["height"]
    return [rect["x"], rect["y"] - title, rect["width"], rect["height"] + title]


def sway_surface(pid):
    """The screen rectangle of the window's surface: rect places the container, window_rect the
    surface inside it. Exact for tiled windows and for those sway decorates; a window that draws
    its own shadow starts that margin further up and left (see origin)."""
    window = sway_window(pid)
    if window is None:
        return None
    outer, inner = window["rect"], window["window_rect"]
    return [outer["x"] + inner["x"], outer["y"] + inner["y"], inner["width"], inner["height"]]


def kwin_windows():
    """Every window KWin manages, read by a script of our own that KWin runs and that calls
    back on our own D-Bus connection: [pid, caption, active, frame, buffer, stacking order]."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    node = Gio.DBusNodeInfo.new_for_xml(
        '<node><interface name="org.deskhand.Probe"><method name="Windows">'
        '<arg type="s" direction="in"/></method></interface></node>')
    loop = GLib.MainLoop()
    answer = []

    def called(connection, sender, path, interface, method, parameters, invocation):
        answer.append(json.loads(parameters.unpack()[0]))
        invocation.return_value(None)
        loop.quit()

    bus.register_object("/org/deskhand/Probe", node.interfaces[0], called)
    script = """
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
var rect = function (r) { return [r.x, r.y, r.width, r.height]; };
var out = [];
for (var i = 0; i < list.length; ++i) {
  var w = list[i];
  out.push([w.pid, w.caption, w.active, rect(w.frameGeometry), rect(w.bufferGeometry),
            w.stackingOrder]);
}
callDBus("%s", "/org/deskhand/Probe", "org.deskhand.Probe", "Windows", JSON.stringify(out));
""" % bus.get_unique_name()
    name = "deskhand-probe-%d" % os.getpid()
    path = os.path.join(os.environ.get("XDG_RUNTIME_DIR", "/tmp"), name + ".js")
    with open(path, "w") as f:
        f.write(script)
    scripting = ("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting")
    try:
        number = bus.call_sync(*scripting, "loadScript", GLib.Variant("(ss)", (path, name)),
                               GLib.VariantType("(i)"), 0, 5000, None).unpack()[0]
        bus.call_sync("org.kde.KWin", "/%d" % number, "org.kde.kwin.Script", "run", None, None,
                      0, 5000, None)
        GLib.timeout_add(5000, loop.quit)
        loop.run()
    finally:
        bus.call_sync(*scripting, "unloadScript", GLib.Variant("(s)", (name,)), None, 0, 5000,
                      None)
        os.unlink(path)
    return answer[0] if answer else []


def kwin_session():
    return os.environ.get("XDG_CURRENT_DESKTOP") == "KDE" and "WAYLAND_DISPLAY" in os.environ


def kwin_window(pid):
    """The application's active window under KWin, or its front one; None when it has none."""
    windows = sorted((w for w in kwin_windows() if w[0] == pid), key=lambda w: -w[5])
    active = [w for w in windows if w[2]]
    return (active or windows or [None])[0]


def origin(app):
    """Where the application's extents start on the screen, and the coordinates to ask in.
    Under Wayland every toolkit answers relative to its window whatever is asked (and Qt 5's
    window coordinates are wrong), so screen coordinates are asked for there, except of GTK 4,
    whose text refuses any but window coordinates ("Unsupported coordinate space"). GTK 4 (up to
    4.8 at least) answers relative to its window under X too."""
    if os.environ.get("SWAYSOCK"):
        left, top, width, height = sway_surface(app.get_process_id())
        # A toolkit that draws its own shadow (Chromium does, tiled or not) measures from the
        # shadow's corner, and says so only by a window larger than the surface sway places.
        # Chromium's shadow is as wide on every side.
        windows = active_windows(app)
        size = windows[0].queryComponent().getExtents(pyatspi.WINDOW_COORDS)[2:] if windows else ()
        if size and size[0] > width and size[1] > height:
            left -= (size[0] - width) // 2
            top -= (size[1] - height) // 2
        return left, top, pyatspi.WINDOW_COORDS if gtk4(app) else pyatspi.DESKTOP_COORDS
    if kwin_session():
        # GTK 3 measures from the surface's corner, shadow included; GTK 4 and Qt from the
        # window's: whichever has the size the toolkit gives its window.
        window = kwin_window(app.get_process_id())
        windows = [w for w in app if showing(w, gtk4(app))]
        size = windows[0].queryComponent().getExtents(pyatspi.WINDOW_COORDS)[2:] if windows else ()
        place = window[4] if tuple(window[4][2:]) == tuple(size) else window[3]
        return place[0], place[1], pyatspi.WINDOW_COORDS if gtk4(app) else pyatspi.DESKTOP_COORDS
    if gtk4(app):
        left, top = active_window_origin()
        return left, top, pyatspi.WINDOW_COORDS
    return 0, 0, pyatspi.DESKTOP_COORDS


def in_coordinates_of(app, x, y):
    left, top, coords = origin(app)
    return x - left, y - top, coords


def named_rects(node, name, in_gtk4, left, top, coords, found):
    if not showing(node, in_gtk4):
        return
    if node.name == name:
        try:
            extents = node.queryComponent().getExtents(coords)
            found.append([extents.x + left, extents.y + top, extents.width, extents.height])
        except NotImplementedError:
            pass  # no place of its own
    for child in node:
        named_rects(child, name, in_gtk4, left, top, coords, found)


def deepest(node, point, wanted, in_gtk4, depth=0):
    """The deepest showing object at the point, below node, for which wanted holds, with its
    depth; objects may overlap, so every branch that holds the point is searched."""
    best = (node, depth) if wanted(node) else (None, -1)
    for child in node:
        if showing(child, in_gtk4) and contains(child, *point):
            found = deepest(child, point, wanted, in_gtk4, depth + 1)
            if found[1] > best[1]:
                best = found
    return best


def active_windows(app):
    """The active window, or the first one showing where no window says it is active. Under
    sway, the one with the title of the window sway has focused: a seat without a keyboard
    activates no window."""
    windows = [w for w in app if showing(w, gtk4(app))]
    active = [w for w in windows if w.getState().contains(pyatspi.STATE_ACTIVE)]
    if os.environ.get("SWAYSOCK"):
        focused = sway_window(app.get_process_id())
        active = [w for w in windows if focused is not None and w.name == focused["name"]]
    return active or windows[:1]


def at(app, point, wanted):
    for window in active_windows(app):
        return deepest(window, point, wanted, gtk4(app))[0]
    return None


def editable_text(node):
    if not node.getState().contains(pyatspi.STATE_EDITABLE):
        return False
    try:
        node.queryText()
        return True
    except NotImplementedError:
        return False


def menu_items_showing(node, names, in_gtk4):
    if not showing(node, in_gtk4):
        return
    if node.getRole() in MENU_ITEMS:
        names.append(node.name)
    for child in node:
        menu_items_showing(child, names, in_gtk4)


def screen_pixels(left, top, width, height):
    """The screen's pixels in a rectangle as rows of (r, g, b), captured by grim from the
    compositor."""
    shot = subprocess.run(["grim", "-t", "ppm", "-g", f"{left},{top} {width}x{height}", "-"],
                          capture_output=True, check=True).stdout
    # A binary PPM: "P6", width, height, the largest value, one blank, then the pixels.
    fields = shot.split(maxsplit=4)
    w, h, data = int(fields[1]), int(fields[2]), fields[4]
    return [[tuple(data[3 * (row * w + col):3 * (row * w + col) + 3]) for col in range(w)]
            for row in range(h)]


def frame_corner_at(x, y):
    """Whether a popup's frame has its top-left corner within 3 pixels of the point on a Wayland
    screen: its top and left edges are lines of one colour, unlike what lies outside and inside
    them. They are looked for from 25 pixels off the corner on, past the pointer, which the
    compositor draws over the corner. Qt 5's popups are xdg popups, which neither AT-SPI nor
    sway's tree shows."""
    margin, skip, run = 3, 25, 50
    offset = 2 * margin  # the captured rectangle's corner, up and left of the point
    pixels = screen_pixels(x - offset, y - offset, offset + skip + run, offset + skip + run)

    def edge(line):  # the colour of a line of one colour, between two other colours; or None
        colour = line(0)[0]
        inside, outside = line(2), line(-2)
        if all(p == colour for p in line(0)) and colour not in inside + outside:
            return colour
        return None

    along = range(offset + skip, offset + skip + run)
    for top in range(offset - margin, offset + margin + 1):
        colour = edge(lambda d: [pixels[top + d][i] for i in along])
        if colour is None:
            continue
        for left in range(offset - margin, offset + margin + 1):
            if edge(lambda d: [pixels[i][left + d] for i in along]) == colour:
                return True
    return False


def popup_at(x, y):
    if kwin_session():
        # KWin lists popups among its windows.
        return any(abs(w[3][0] - x) <= 3 and abs(w[3][1] - y) <= 3 for w in kwin_windows())
    if os.environ.get("WAYLAND_DISPLAY"):
        return frame_corner_at(x, y)
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True,
                          text=True).stdout
    for window in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.MULTILINE):
        viewable, (left, top) = x_window(window)
        if viewable and abs(left - x) <= 3 and abs(top - y) <= 3:
            return True
    return False


def main(argv):
    if argv[1] == "popup" and len(argv) == 4:
        print(json.dumps(popup_at(int(float(argv[2])), int(float(argv[3])))))
        return
    command = argv[1]
    app = application(int(argv[2])) if command != "window" else None
    if command in ("checked", "text", "offset", "value", "scrolled") and len(argv) == 5:
        point = in_coordinates_of(app, int(float(argv[3])), int(float(argv[4]))) if app else None
        if command == "checked":
            node = at(app, point, lambda n: n.getRole() in TOGGLES) if app else None
            result = node.getState().contains(pyatspi.STATE_CHECKED) if node else None
        elif command == "value":
            node = at(app, point, lambda n: n.getRole() == pyatspi.ROLE_SCROLL_BAR) if app else None
            result = node.queryValue().currentValue if node else None
        else:
            node = at(app, point, editable_text) if app else None
            text = node.queryText() if node else None
            if text is None:
                result = None
            elif command == "text":
                result = text.getText(0, text.characterCount)
            elif command == "scrolled":
                # Both in the coordinates the point is in (GTK 4 answers in its window's).
                coords = point[2]
                top = node.queryComponent().getExtents(coords).y
                result = top - text.getCharacterExtents(0, coords)[1]
            else:
                result = text.getOffsetAtPoint(*point)
    elif command == "title":
        windows = active_windows(app) if app else []
        result = windows[0].name if windows else None
    elif command == "rects" and len(argv) == 4:
        result = []
        for window in active_windows(app) if app else []:
            named_rects(window, argv[3], gtk4(app), *origin(app), result)
    elif command == "window" and kwin_session():
        window = kwin_window(int(argv[2]))
        result = None if window is None else {
            "frame": window[3], "surface": window[4], "active": window[2]}
    elif command == "window":
        window = sway_window(int(argv[2])) if os.environ.get("SWAYSOCK") else None
        result = None if window is None else {
            "frame": sway_frame(window), "surface": sway_surface(int(argv[2]))}
    elif command == "showing":
        result = []
        for window in app or []:
            menu_items_showing(window, result, gtk4(app))
    else:
        sys.exit("usage: ax_probe.py checked|text|offset|value|scrolled PID X Y | "
                 "showing|title|window PID | rects PID NAME")
    print(json.dumps(result, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv)
