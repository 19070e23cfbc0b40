#!/usr/bin/python3
"""Walks an application's focused window through pyatspi the way Linux automation tools do,
reading the same attributes of the same nodes as the agent's "elements" or "find", and prints
the time of each walk (one JSON line)."""
import argparse
import json
import time
from collections import deque

import pyatspi

R = pyatspi
# The AT-SPI roles that the agent translates to the roles "elements" lists.
ACTIONABLE = {
    R.ROLE_PUSH_BUTTON, R.ROLE_TOGGLE_BUTTON, R.ROLE_CHECK_BOX, R.ROLE_RADIO_BUTTON,
    R.ROLE_COMBO_BOX, R.ROLE_TEXT, R.ROLE_ENTRY, R.ROLE_PASSWORD_TEXT, R.ROLE_MENU_ITEM,
    R.ROLE_CHECK_MENU_ITEM, R.ROLE_RADIO_MENU_ITEM, R.ROLE_MENU, R.ROLE_LINK, R.ROLE_PAGE_TAB,
    R.ROLE_SLIDER, R.ROLE_SPIN_BUTTON, R.ROLE_TABLE_CELL, R.ROLE_TABLE_ROW, R.ROLE_TREE_ITEM,
    R.ROLE_LIST_ITEM, R.ROLE_DATE_EDITOR, R.ROLE_COLOR_CHOOSER,
}
STATIC = {R.ROLE_LABEL, R.ROLE_STATIC}
MAX_NODES = {"elements": 4000, "find": 8000}


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    raise SystemExit(f"no accessible application with pid {pid}")


def focused_window(app):
    windows = [w for w in app if w is not None]
    for window in windows:
        if window.getState().contains(R.STATE_ACTIVE):
            return window
    return windows[0]


def text_of(acc):
    try:
        return acc.queryText().getText(0, -1)
    except NotImplementedError:
        return ""


def label_of(acc):
    label = acc.name or acc.description
    if label:
        return label
    for relation in acc.getRelationSet():
        if relation.getRelationType() == R.RELATION_LABELLED_BY and relation.getNTargets():
            return text_of(relation.getTarget(0))
    return ""


def read_elements_node(acc, role, depth):
    if role not in ACTIONABLE and not (role in STATIC and depth <= 12):
        return
    extents = acc.queryComponent().getExtents(R.DESKTOP_COORDS)
    if extents.width < 2 or extents.height < 2:
        return
    label_of(acc)
    if role != R.ROLE_PASSWORD_TEXT:
        text_of(acc)
    acc.getAttributes()
    acc.getState()


def read_find_node(acc, role, depth):
    label_of(acc)
    if role != R.ROLE_PASSWORD_TEXT:
        text_of(acc)
    acc.getAttributes()


def walk(window, mode):
    read = read_elements_node if mode == "elements" else read_find_node
    queue = deque([(window, 0)])
    taken = 0
    while queue and taken < MAX_NODES[mode]:
        acc, depth = queue.popleft()
        role = acc.getRole()
        read(acc, role, depth)
        if depth <= 29 and role != R.ROLE_PASSWORD_TEXT:
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is not None:
                    queue.append((child, depth + 1))
        taken += 1
    return taken


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--mode", choices=["elements", "find"], required=True)
    parser.add_argument("--repeat", type=int, default=10)
    args = parser.parse_args()
    window = focused_window(application(args.pid))
    times = []
    nodes = 0
    for _ in range(args.repeat):
        start = time.perf_counter()
        nodes = walk(window, args.mode)
        times.append((time.perf_counter() - start) * 1000)
    print(json.dumps({"walker": "pyatspi", "mode": args.mode, "nodes": nodes, "ms": times}))


if __name__ == "__main__":
    main()
