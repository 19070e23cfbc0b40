#!/usr/bin/python3
"""Walks an application's focused window through pyatspi the way Linux automation tools do,
reading the same attributes of the same nodes as the agent's "elements" or "find", and times
it against the agent's own "elements" (unlimited) or "find" (a text nothing holds, so the whole
window is searched). The two alternate, one walk each per round, so that whatever else the
machine or the application is busy with weighs on both alike. Prints one JSON line."""
import argparse
import json
import subprocess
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


class Agent:
    def __init__(self, path, pid, mode):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        self.request = {"cmd": mode, "pid": pid, "limit": 100000, "id": 0}
        if mode == "find":
            self.request["text"] = "no such text anywhere"

    def ask(self):
        self.request["id"] += 1
        self.process.stdin.write(json.dumps(self.request) + "\n")
        self.process.stdin.flush()
        reply = json.loads(self.process.stdout.readline())
        if not reply.get("ok"):
            raise SystemExit(f"agent answered {reply}")
        return reply

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def timed(work):
    start = time.perf_counter()
    result = work()
    return result, (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--agent", required=True)
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--mode", choices=["elements", "find"], required=True)
    parser.add_argument("--repeat", type=int, default=10)
    args = parser.parse_args()
    window = focused_window(application(args.pid))
    agent = Agent(args.agent, args.pid, args.mode)
    # One round of each first: connecting to the application is not what is measured.
    agent.ask()
    walk(window, args.mode)
    ours, theirs = [], []
    nodes = 0
    for _ in range(args.repeat):
        _, ms = timed(agent.ask)
        ours.append(ms)
        nodes, ms = timed(lambda: walk(window, args.mode))
        theirs.append(ms)
    agent.close()
    print(json.dumps({"mode": args.mode, "nodes": nodes, "agent_ms": ours, "pyatspi_ms": theirs}))


if __name__ == "__main__":
    main()
