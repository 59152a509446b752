#!/usr/bin/python3
# (Debian's own Python, where python3-gi and python3-pyqt5 install)
# A one-line GTK 4 entry for the typing tests: prints its text on Return and
# ends.   gtk4_entry.py TITLE
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402

title = sys.argv[1] if len(sys.argv) > 1 else "Quenvale GTK 4 entry"
loop = GLib.MainLoop()
window = Gtk.Window(title=title)
window.set_default_size(500, 40)
entry = Gtk.Entry()


def activated(e):
    sys.stdout.write(e.get_text() + "\n")
    sys.stdout.flush()
    loop.quit()


entry.connect("activate", activated)
window.connect("close-request", lambda w: loop.quit() or False)
window.set_child(entry)
window.present()
entry.grab_focus()
loop.run()
