#!/usr/bin/env python3
# A GTK 4 text view for the typing tests: writes its whole text to OUT after
# every change; with "full" on the whole screen.   gtk_text.py TITLE OUT [full]
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gtk  # noqa: E402

title, out = sys.argv[1], sys.argv[2]
full = len(sys.argv) > 3 and sys.argv[3] == "full"


def activate(app):
    window = Gtk.ApplicationWindow(application=app, title=title)
    window.set_default_size(600, 300)
    view = Gtk.TextView()
    buffer = view.get_buffer()

    def changed(b):
        with open(out, "w", encoding="utf-8") as f:
            f.write(b.get_text(b.get_start_iter(), b.get_end_iter(), True))

    buffer.connect("changed", changed)
    window.set_child(view)
    if full:
        window.fullscreen()
    window.present()
    view.grab_focus()


app = Gtk.Application(application_id=None)
app.connect("activate", activate)
app.run([])
