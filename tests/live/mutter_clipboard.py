#!/usr/bin/python3
"""The clipboard of GNOME's Mutter from outside the agent, through a remote-desktop session of its
own, as wl-copy and wl-paste are elsewhere (Mutter offers no data control):
  mutter_clipboard.py list                 the offered MIME types, one a line
  mutter_clipboard.py paste TYPE           the bytes of TYPE on standard output
  mutter_clipboard.py copy TYPE=FILE...    offers the files' bytes until another client copies
  mutter_clipboard.py copy-when TEXT TYPE=FILE...
                                           says "ready", then copies as "copy" does the moment
                                           the clipboard holds TEXT as UTF-8 text; without
                                           files it says "held" then and ends
"""
import os
import sys

from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.RemoteDesktop"
SESSION = NAME + ".Session"

bus = Gio.bus_get_sync(Gio.BusType.SESSION)
path = bus.call_sync(NAME, "/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession", None,
                     GLib.VariantType("(o)"), 0, 5000, None).unpack()[0]
offered = []
ours = False
loop = GLib.MainLoop()
contents = {}
awaited = None  # copy-when: the text that sets off the copy
TEXT = "text/plain;charset=utf-8"


def call(method, args=None, reply=None):
    return bus.call_with_unix_fd_list_sync(NAME, path, SESSION, method, args,
                                           GLib.VariantType(reply) if reply else None, 0, 5000,
                                           None, None)


def on_signal(_bus, _sender, _path, _iface, name, parameters):
    global offered, ours
    if name == "SelectionOwnerChanged":
        options = parameters.unpack()[0]
        types = options.get("mime-types", ())
        offered = list(types[0] if types and isinstance(types[0], (list, tuple)) else types)
        was_ours, ours = ours, options.get("session-is-owner", False)
        if was_ours and not ours:
            loop.quit()
        elif awaited is not None and not ours and TEXT in offered and read(TEXT) == awaited:
            if contents:
                copy()
            else:
                print("held", flush=True)
                loop.quit()
    elif name == "SelectionTransfer":
        mime, serial = parameters.unpack()
        result, fds = call("SelectionWrite", GLib.Variant("(u)", (serial,)), "(h)")
        fd = fds.get(result.unpack()[0])
        with os.fdopen(fd, "wb") as out:
            out.write(contents.get(mime, b""))
        call("SelectionWriteDone", GLib.Variant("(ub)", (serial, True)))


def read(mime):
    result, fds = call("SelectionRead", GLib.Variant("(s)", (mime,)), "(h)")
    fd = fds.get(result.unpack()[0])
    os.set_blocking(fd, True)  # Mutter hands out the reading end non-blocking
    with os.fdopen(fd, "rb") as source:
        return source.read()


def copy():
    call("SetSelection", GLib.Variant("(a{sv})", ({"mime-types": GLib.Variant("as", list(contents))},)))


def load(arguments):
    for argument in arguments:
        mime, _, file = argument.rpartition("=")
        with open(file, "rb") as source:
            contents[mime] = source.read()


def serve_until(done, seconds):
    """Serves the bus until done() holds or the seconds have passed."""
    context = GLib.MainContext.default()
    deadline = GLib.get_monotonic_time() + int(seconds * 1000000)
    wake = GLib.timeout_add(20, lambda: True)  # a blocking iteration looks at the time this often
    while not done() and GLib.get_monotonic_time() < deadline:
        context.iteration(True)
    GLib.source_remove(wake)


bus.signal_subscribe(NAME, SESSION, None, path, None, 0, on_signal)
call("Start")
call("EnableClipboard", GLib.Variant("(a{sv})", ({},)))
mode = sys.argv[1]
# The owner's types arrive as a signal after the call, late on a loaded machine: a type asked for
# is awaited until it is offered, 5 s at most.
wanted = sys.argv[2] if mode == "paste" else None
serve_until(lambda: wanted is not None and wanted in offered, 5 if wanted else 0.3)

if mode == "list":
    print("\n".join(offered))
elif mode == "paste":
    if sys.argv[2] in offered:
        sys.stdout.buffer.write(read(sys.argv[2]))
elif mode == "copy":
    load(sys.argv[2:])
    copy()
    loop.run()
elif mode == "copy-when":
    load(sys.argv[3:])
    awaited = sys.argv[2].encode()
    print("ready", flush=True)
    loop.run()
call("Stop")
