#!/usr/bin/python3
"""A small GTK application the live tests read: two windows with buttons, a check box,
labelled entries and a password entry, at fixed places on the screen; two buttons painted in
flat colours of their own, so that pictures of the screen can be checked by pixel; a menu bar
in each window, with menus of their own, so that the menus read can be told to be the front
window's."""
import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib  # noqa: E402

# Before GTK starts, so that the window class and the accessible application carry the name.
GLib.set_prgname("deskhand-fixture")
GLib.set_application_name("Deskhand Fixture")
from gi.repository import Gdk, Gtk  # noqa: E402

SECRET = "hunter2-Secret"

# Flat in every state (hover, focus, pressed): nothing the theme draws over the colour.
FLAT_BUTTONS = b"""
#save-document, #apply-settings {
  background-image: none; border: none; border-radius: 0; box-shadow: none; outline: none;
}
#save-document { background-color: #2255cc; }
#apply-settings { background-color: #cc3322; }
"""


def paint_buttons():
    provider = Gtk.CssProvider()
    provider.load_from_data(FLAT_BUTTONS)
    Gtk.StyleContext.add_provider_for_screen(
        Gdk.Screen.get_default(), provider, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION
    )


def named_button(label, name):
    button = Gtk.Button(label=label)
    button.set_name(name)
    return button


def labelled_entry(grid, row, label_text, text="", placeholder="", secret=False):
    label = Gtk.Label.new_with_mnemonic(label_text)
    entry = Gtk.Entry()
    entry.set_text(text)
    entry.set_placeholder_text(placeholder)
    entry.set_visibility(not secret)
    label.set_mnemonic_widget(entry)
    grid.attach(label, 0, row, 1, 1)
    grid.attach(entry, 1, row, 1, 1)
    return entry


def with_menu_bar(window, menu_title, item_title):
    """Lays the window out as a menu bar with one menu of one item above a box, returned."""
    item = Gtk.MenuItem(label=menu_title)
    menu = Gtk.Menu()
    menu.append(Gtk.MenuItem(label=item_title))
    item.set_submenu(menu)
    bar = Gtk.MenuBar()
    bar.append(item)
    column = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    column.pack_start(bar, False, False, 0)
    window.add(column)
    return column


def main_window():
    window = Gtk.Window(title="Deskhand Fixture")
    window.set_default_size(520, 360)
    window.move(40, 40)
    grid = Gtk.Grid(row_spacing=8, column_spacing=8, margin=16)
    with_menu_bar(window, "Document", "Close Document").pack_start(grid, True, True, 0)
    grid.attach(named_button("Save Document", "save-document"), 0, 0, 1, 1)
    disabled = Gtk.Button(label="Disabled Action")
    disabled.set_sensitive(False)
    grid.attach(disabled, 1, 0, 1, 1)
    grid.attach(Gtk.CheckButton(label="Remember me"), 0, 1, 2, 1)
    user = labelled_entry(grid, 2, "_User name", text="alice")
    labelled_entry(grid, 3, "_Password", text=SECRET, secret=True)
    labelled_entry(grid, 4, "_Search", placeholder="type to search")
    window.connect("destroy", Gtk.main_quit)
    return window, user


def second_window():
    window = Gtk.Window(title="Fixture Second Window")
    window.set_default_size(360, 200)
    window.move(700, 40)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8, margin=16)
    with_menu_bar(window, "Settings", "Reset Settings").pack_start(box, True, True, 0)
    box.pack_start(named_button("Apply Settings", "apply-settings"), False, False, 0)
    box.pack_start(Gtk.Label(label="Second window text"), False, False, 0)
    return window


def main():
    paint_buttons()
    second = second_window()
    second.show_all()
    window, user = main_window()
    window.show_all()
    user.grab_focus()
    window.present()
    Gtk.main()


if __name__ == "__main__":
    main()
