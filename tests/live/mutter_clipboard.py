#!/usr/bin/python3
"""The clipboard of GNOME's Mutter from outside the agent, through a remote-desktop session of its
own, as wl-copy and wl-paste are elsewhere (Mutter offers no data control):
  mutter_clipboard.py list                 the offered MIME types, one a line
  mutter_clipboard.py paste TYPE           the bytes of TYPE on standard output
  mutter_clipboard.py copy TYPE=FILE...    offers the files' bytes until another client copies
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
    elif name == "SelectionTransfer":
        mime, serial = parameters.unpack()
        result, fds = call("SelectionWrite", GLib.Variant("(u)", (serial,)), "(h)")
        fd = fds.get(result.unpack()[0])
        with os.fdopen(fd, "wb") as out:
            out.write(contents.get(mime, b""))
        call("SelectionWriteDone", GLib.Variant("(ub)", (serial, True)))


bus.signal_subscribe(NAME, SESSION, None, path, None, 0, on_signal)
call("Start")
call("EnableClipboard", GLib.Variant("(a{sv})", ({},)))
# The owner's types arrive as a signal after the call.
context = GLib.MainContext.default()
deadline = GLib.get_monotonic_time() + 300000
while GLib.get_monotonic_time() < deadline:
    context.iteration(False)

mode = sys.argv[1]
if mode == "list":
    print("\n".join(offered))
elif mode == "paste":
    if sys.argv[2] in offered:
        result, fds = call("SelectionRead", GLib.Variant("(s)", (sys.argv[2],)), "(h)")
        fd = fds.get(result.unpack()[0])
        os.set_blocking(fd, True)  # Mutter hands out the reading end non-blocking
        with os.fdopen(fd, "rb") as source:
            sys.stdout.buffer.write(source.read())
elif mode == "copy":
    contents = {}
    for argument in sys.argv[2:]:
        mime, _, file = argument.rpartition("=")
        with open(file, "rb") as source:
            contents[mime] = source.read()
    call("SetSelection", GLib.Variant("(a{sv})", ({"mime-types": GLib.Variant("as", list(contents))},)))
    loop.run()
call("Stop")
