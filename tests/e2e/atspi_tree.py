#!/usr/bin/python3
# Prints what a program shows on the accessibility bus, as a screen reader reads it: every
# object of the application with process id PID, one a line, parents before their children:
#
#   depth <TAB> role <TAB> name <TAB> states <TAB> x,y,width,height <TAB> selected rows
#
# States are AT-SPI's names, comma-separated; the extents are in screen pixels (empty for an
# object that is no component); the selected rows are given for a table (a list is one),
# comma-separated. In a name, a backslash, tab or line break is written \\, \t, \n.
# Exits with 2 while no application with that process id is on the bus.
#
# With --events, listens instead, as a screen reader does, and prints every event of that
# application as it comes, "ready" first once registered:
#
#   event type <TAB> role of its source <TAB> name of its source <TAB> detail1
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def escaped(text):
    return (text or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def line(node, depth):
    interfaces = node.get_interfaces()
    states = ",".join(sorted(s.value_nick for s in node.get_state_set().get_states()))
    extents = ""
    if "Component" in interfaces:
        r = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
        extents = "%d,%d,%d,%d" % (r.x, r.y, r.width, r.height)
    selected = ""
    if "Table" in interfaces:
        selected = ",".join(str(row) for row in Atspi.Table.get_selected_rows(node))
    return "\t".join([str(depth), node.get_role_name(), escaped(node.get_name()), states,
                      extents, selected])


def walk(node, depth, out):
    try:
        out.append(line(node, depth))
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.Error:
        return  # gone while being read: the program changed under the reader
    for child in children:
        if child is not None:
            walk(child, depth + 1, out)


def listen(pid):
    def heard(event):
        try:
            source = event.source
            if source is None or source.get_process_id() != pid:
                return
            print("\t".join([event.type, source.get_role_name(), escaped(source.get_name()),
                             str(event.detail1)]), flush=True)
        except GLib.Error:
            pass  # gone before it could be read

    listener = Atspi.EventListener.new(heard)
    for kind in ("object:", "focus:", "window:"):
        listener.register(kind)
    print("ready", flush=True)
    Atspi.event_main()
    return 0


def main():
    if sys.argv[1] == "--events":
        return listen(int(sys.argv[2]))
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        try:
            if application is None or application.get_process_id() != pid:
                continue
        except GLib.Error:
            continue
        out = []
        walk(application, 0, out)
        sys.stdout.write("".join(text + "\n" for text in out))
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
