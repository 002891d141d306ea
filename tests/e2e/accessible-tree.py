#!/usr/bin/env python3
"""Prints the accessible tree of one running application as screen readers see it over AT-SPI:
one line per object, "<depth> <role> | <name> | <states>". Web content is not descended into
(the pages' own trees are the browser engine's business and are large).

Popup menus are no part of an application's tree: screen readers meet them when one of their
items takes the focus. With --menu the walker says "listening" and then waits for that (up to
20 s) and prints the tree of the menu whose item it was.

Usage: accessible-tree.py <application name> [--menu]   (exit status 2 when nothing was found)
"""
import sys

import pyatspi
from gi.repository import GLib

SKIPPED = {pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME}


def walk(node, depth, out):
    try:
        role = node.getRoleName()
        name = node.name or ""
        states = node.getState()
        showing = "showing" if states.contains(pyatspi.STATE_SHOWING) else "hidden"
    except Exception as error:  # an object that went away while walking
        out.append("%d <gone> | %s |" % (depth, error))
        return
    out.append("%d %s | %s | %s" % (depth, role, name.replace("\n", " "), showing))
    if node.getRole() in SKIPPED:
        return
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)


def focused_menu(wanted):
    found = []

    def on_focus(event):
        source = event.source
        try:
            if event.detail1 != 1 or source.getRole() != pyatspi.ROLE_MENU_ITEM:
                return
            if source.getApplication().name != wanted:
                return
            out = []
            walk(source.parent, 0, out)
            found.append("\n".join(out))
        except Exception:
            return
        pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(20000, pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("listening", flush=True) and False)
    pyatspi.Registry.start()
    if not found:
        print("no menu item of %s took the focus" % wanted, file=sys.stderr)
        return 2
    print(found[0])
    return 0


def main():
    wanted = sys.argv[1]
    if "--menu" in sys.argv[2:]:
        return focused_menu(wanted)
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and application.name == wanted:
            out = []
            walk(application, 0, out)
            print("\n".join(out))
            return 0
    names = [a.name for a in desktop if a is not None]
    print("no application %s among %s" % (wanted, names), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
