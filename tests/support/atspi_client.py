#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives a program over the accessibility bus as assistive technology does (voice control,
switch access, a screen reader's "click" command): finds controls by role and name, runs their
accessible actions, reads and answers the boxes they open.

usage: atspi_client.py APPLICATION COMMAND [ARGUMENTS]
  set-text NAME TEXT       gives the text field NAME the text, through its editable text
  get-text NAME            prints the text of the text field NAME
  toggle NAME              activates the check box NAME and waits until its state changed
  terminal-text TEXT       waits until a terminal of the application (of any of that name) shows
                           TEXT; prints its text
  answer BUTTON ANSWER [TEXT]
                           activates the push button BUTTON; then, in the window it opens,
                           waits for the text TEXT if given, prints the window's name (a line
                           "window: ...") and each text shown there (a line "text: ...") and
                           activates the push button ANSWER; waits until that window is gone

It waits for what it expects up to a limit (FUNDLUPE_TEST_SLOWDOWN times 20 s), and fails with a
message when the program does not answer, nothing opens or the window stays. Exit status: 0 done,
1 failed, 77 no AT-SPI client library here.
"""
import os
import sys
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    print(f"no AT-SPI client library: {error}")
    sys.exit(77)

SLOWDOWN = int(os.environ.get("FUNDLUPE_TEST_SLOWDOWN", "1"))
LIMIT = 20.0 * SLOWDOWN


class Failure(Exception):
    pass


def wait_for(what, find):
    """Polls find() until it returns something other than None, or fails after the limit. A
    program that does not answer the bus makes find() raise; that counts as not found yet."""
    deadline = time.monotonic() + LIMIT
    last_error = None
    while True:
        try:
            found = find()
            if found is not None:
                return found
        except GLib.Error as error:
            last_error = error.message
        if time.monotonic() > deadline:
            raise Failure(f"{what}, after {LIMIT:.0f} s" + (f" ({last_error})" if last_error else ""))
        time.sleep(0.05)


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def descendants(node):
    stack = [node]
    while stack:
        current = stack.pop()
        yield current
        stack.extend(child for child in reversed(children(current)) if child is not None)


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def applications(name):
    """Every application of that name on the bus now: a user may run two of one program."""
    return [app for app in children(Atspi.get_desktop(0)) if app is not None and app.get_name() == name]


def application(name):
    def find():
        found = applications(name)
        return found[0] if found else None

    return wait_for(f"no application named {name!r} on the accessibility bus", find)


def control(root, role, name):
    def find():
        for node in descendants(root):
            # A caption's trailing blanks are the design's spacing, not its name.
            if node.get_role() == role and node.get_name().rstrip() == name and showing(node):
                return node
        return None

    return wait_for(f"no {role.value_nick} named {name!r}", find)


def activate(button):
    """Runs the button's first action ("click"), which must be accepted at once."""
    try:
        accepted = Atspi.Action.do_action(button, 0)
    except GLib.Error as error:
        raise Failure(f"the program did not answer the action on {button.get_name()!r}: "
                      f"{error.message}")
    if not accepted:
        raise Failure(f"the action on {button.get_name()!r} was refused")


def windows(app):
    return [window for window in children(app) if window is not None and showing(window)]


def texts(window):
    shown = []
    for node in descendants(window):
        if node.get_role() != Atspi.Role.LABEL or not showing(node):
            continue
        text = node.get_name()
        if not text:
            text = Atspi.Text.get_text(node, 0, -1)
        if text:
            shown.append(text)
    return shown


def answer(app, button_name, answer_name, expected=None):
    before = {window.get_name() for window in windows(app)}
    button = control(app, Atspi.Role.PUSH_BUTTON, button_name)
    activate(button)

    def opened():
        for window in windows(app):
            if window.get_name() not in before:
                return window
        return None

    window = wait_for(f"no window opened by {button_name!r}", opened)
    title = window.get_name()
    print(f"window: {title}")

    def shown():
        found = texts(window)
        return found if expected is None or expected in found else None

    shown = wait_for(f"no text {expected!r} in the window {title!r}", shown)
    for text in shown:
        print(f"text: {text}")
    sys.stdout.flush()
    activate(control(window, Atspi.Role.PUSH_BUTTON, answer_name))
    wait_for(f"the window {title!r} stayed after {answer_name!r}",
             lambda: True if all(w.get_name() != title for w in windows(app)) else None)
    # The program answers the bus again, its main window among what it shows.
    wait_for("the program no longer answers after the window closed",
             lambda: True if windows(app) else None)


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    # Every call has a time limit, also in the first seconds of the program's life.
    Atspi.set_timeout(int(LIMIT * 1000 / 4), -1)
    app = application(argv[1])
    command, arguments = argv[2], argv[3:]
    if command == "set-text" and len(arguments) == 2:
        field = control(app, Atspi.Role.TEXT, arguments[0])
        if not Atspi.EditableText.set_text_contents(field, arguments[1]):
            raise Failure(f"the text of {arguments[0]!r} was not set")
    elif command == "get-text" and len(arguments) == 1:
        print(Atspi.Text.get_text(control(app, Atspi.Role.TEXT, arguments[0]), 0, -1))
    elif command == "toggle" and len(arguments) == 1:
        box = control(app, Atspi.Role.CHECK_BOX, arguments[0])
        was = box.get_state_set().contains(Atspi.StateType.CHECKED)
        activate(box)
        wait_for(f"{arguments[0]!r} did not change",
                 lambda: True if box.get_state_set().contains(Atspi.StateType.CHECKED) != was
                 else None)
    elif command == "terminal-text" and len(arguments) == 1:
        def shown():
            for each in applications(argv[1]):
                for node in descendants(each):
                    if node.get_role() == Atspi.Role.TERMINAL:
                        text = Atspi.Text.get_text(node, 0, -1)
                        if arguments[0] in text:
                            return text
            return None

        print(wait_for(f"no terminal that shows {arguments[0]!r}", shown))
    elif command == "answer" and len(arguments) in (2, 3):
        answer(app, *arguments)
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as failure:
        print(f"failed: {failure}")
        sys.exit(1)
