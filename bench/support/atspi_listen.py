#!/usr/bin/python3
# Listens on the accessibility bus as a screen reader does: registered for every object,
# focus and window event, so that Qt's bridge sends them all. Prints "ready" once registered;
# on the line "count" on stdin prints "heard N", the events heard so far; ends at end of input.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

heard = 0


def on_event(event):
    global heard
    heard += 1


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        Atspi.event_quit()
        return False
    if line.strip() == "count":
        print("heard %d" % heard, flush=True)
    return True


listener = Atspi.EventListener.new(on_event)
for kind in ("object:", "focus:", "window:"):
    listener.register(kind)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
print("ready", flush=True)
Atspi.event_main()
