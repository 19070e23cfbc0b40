#!/usr/bin/python3
"""A small GTK 3 application whose interface answers late, for the live tests of "wait":
"Start" adds a "Finished" button 1.5 s after it is pressed, and "Open Dialog" opens a dialog
titled "Confirm Export" 0.8 s after it is pressed."""
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib  # noqa: E402

GLib.set_prgname("deskhand-waiting-fixture")
GLib.set_application_name("Deskhand Waiting Fixture")
from gi.repository import Gtk  # noqa: E402


def main():
    window = Gtk.Window(title="Waiting Fixture")
    window.set_default_size(420, 240)
    window.move(40, 40)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8, margin=16)
    window.add(box)
    start = Gtk.Button(label="Start")
    opener = Gtk.Button(label="Open Dialog")
    box.pack_start(start, False, False, 0)
    box.pack_start(opener, False, False, 0)

    def finish():
        finished = Gtk.Button(label="Finished")
        box.pack_start(finished, False, False, 0)
        finished.show()
        return GLib.SOURCE_REMOVE

    def open_dialog():
        dialog = Gtk.Dialog(title="Confirm Export", transient_for=window)
        dialog.add_button("Export Now", Gtk.ResponseType.OK)
        dialog.connect("response", lambda d, _: d.destroy())
        dialog.show_all()
        return GLib.SOURCE_REMOVE

    start.connect("clicked", lambda _: GLib.timeout_add(1500, finish))
    opener.connect("clicked", lambda _: GLib.timeout_add(800, open_dialog))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    window.present()
    Gtk.main()


if __name__ == "__main__":
    main()
