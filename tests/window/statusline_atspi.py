"""The status line and the message box as a screen reader meets them.

Runs the real program on a real X display with Qt's AT-SPI bridge switched
on, and talks to it over the AT-SPI bus as a screen reader does: pastes a
grouped number into the number box with a middle click (the X selection is
typed key by key), types it into a wrong number, leaves the box, and checks
that the status bar's text can be read (description and Text interface) and
that its change is announced (object:text-changed and object:property-change
events); then corrects the number, runs the query against a database without
the province's row, reads the import-data message box, closes it and hears
the completion notice.

Usage: statusline_atspi.py PROGRAM SUPPORT_NUMBER
Run it inside an X display and a private session bus (run_atspi.sh does).
Exit status 0 when every check holds, 1 otherwise.
"""

import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WRONG = "身份证号码输入有误,请改正"
IMPORT_DATA = "请先导入数据\n数据格式为\n100000,北京市"
TIMEOUT = 20.0

KEY_TAB, KEY_BACKSPACE, KEY_RETURN, KEY_SPACE = 0xFF09, 0xFF08, 0xFF0D, 0x20


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def pump(seconds):
    """Lets libatspi deliver events for a while."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, predicate):
    end = time.monotonic() + TIMEOUT
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        result = predicate()
        if result:
            return result
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    for node in walk(root):
        if node.get_role_name() == role and (name is None or node.get_name() == name):
            return node
    return None


def text_of(node):
    node.clear_cache()
    check("Text" in node.get_interfaces(), "%s %r has no Text interface" % (node.get_role_name(), node.get_name()))
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def press(keysym):
    Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
    pump(0.1)


def type_text(text):
    for ch in text:
        Atspi.generate_keyboard_event(0, ch, Atspi.KeySynthType.STRING)
        pump(0.03)


class Recorder:
    """Events whose source is the status bar, in the order they came."""

    def __init__(self, kinds):
        self.events = []
        self.status = None
        self.listener = Atspi.EventListener.new(self.on_event)
        for kind in kinds:
            self.listener.register(kind)

    def on_event(self, event):
        if self.status is not None and event.source == self.status:
            data = event.any_data if isinstance(event.any_data, str) else None
            self.events.append((event.type, data))

    def take(self):
        events, self.events = self.events, []
        return events


def application(process):
    def found():
        check(process.poll() is None, "the program ended early")
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == process.pid:
                return app
        return None

    return wait_for("the program on the AT-SPI bus", found)


def run(program, support):
    notice = "█ 查询完毕！如需显示详细资料，请咨询QQ客服：" + support + " █"
    recorder = Recorder(["object:text-changed", "object:property-change:accessible-description"])
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL)
    try:
        app = application(process)
        status = wait_for("the status bar", lambda: find(app, "status bar", "当前状态"))
        number_box = find(app, "text", "公民身份号码")
        check(number_box is not None, "no text box named 公民身份号码")
        recorder.status = status
        check(text_of(status) == "", "status text at start: %r" % text_of(status))
        pump(0.5)  # the bridge learns of the listeners

        # The X selection, pasted into the number box with a middle click, is
        # typed key by key: the grouping spaces stay out. The selection comes
        # from the name box (a placeholder nothing reads): a triple click
        # selects its text, and typing replaces it.
        name_box = find(app, "text", "姓名")
        check(name_box is not None, "no text box named 姓名")
        triple_click(name_box)
        type_text("110105 19491231 002X")
        wait_for("the name box's text", lambda: text_of(name_box) == "110105 19491231 002X")
        triple_click(name_box)
        click(number_box, "b2c")
        wait_for("the middle-click paste", lambda: text_of(number_box) == "11010519491231002X")
        check(number_box.get_state_set().contains(Atspi.StateType.FOCUSED), "the number box has no focus")

        # A wrong number (lower-case x); "-", "a" and the space are refused.
        press(KEY_BACKSPACE)
        type_text("-a x")
        wait_for("the typed number", lambda: text_of(number_box) == "11010519491231002x")
        recorder.take()
        press(KEY_TAB)
        wait_for("the wrong-number text to be announced",
                 lambda: ("object:text-changed:insert", WRONG) in recorder.events)
        check(status.get_description() == WRONG, "description: %r" % status.get_description())
        check(text_of(status) == WRONG, "status text: %r" % text_of(status))
        check(status.get_name() == "当前状态" and status.get_role_name() == "status bar",
              "status bar became %r %r" % (status.get_role_name(), status.get_name()))
        kinds = [kind for kind, _ in recorder.take()]
        check("object:property-change:accessible-description" in kinds, "no description change: %r" % kinds)
        check(number_box.get_state_set().contains(Atspi.StateType.FOCUSED), "focus did not come back")

        # Corrected and left again: the status line is cleared, and that too
        # is announced.
        press(KEY_BACKSPACE)
        type_text("X")
        press(KEY_TAB)
        wait_for("the cleared status to be announced",
                 lambda: ("object:text-changed:delete", WRONG) in recorder.events)
        check(text_of(status) == "", "status text after a good number: %r" % text_of(status))
        recorder.take()

        # The query: the focus is on the button; Space presses it. The
        # database has no row for the province: the message box comes first,
        # the status line keeps its text until the box is closed.
        press(KEY_SPACE)
        box = wait_for("the import-data message box",
                       lambda: next((n for n in walk(app) if n.get_role_name() == "label"
                                     and n.get_name() == IMPORT_DATA), None))
        check(text_of(status) == "", "status written before the box was closed: %r" % text_of(status))
        check(not [e for e in recorder.events if e[0].startswith("object:text-changed")],
              "status announced before the box was closed: %r" % recorder.events)
        dialog = box.get_parent()
        check(dialog.get_role_name() in ("alert", "dialog"), "message box role: %r" % dialog.get_role_name())
        press(KEY_RETURN)
        wait_for("the completion notice to be announced",
                 lambda: ("object:text-changed:insert", notice) in recorder.events)
        check(text_of(status) == notice, "status text after the query: %r" % text_of(status))
        check(status.get_description() == notice, "description after the query: %r" % status.get_description())
        return 0
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()


def click(node, button="b1c"):
    """A mouse click near the left end of node, where its text starts."""
    r = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    Atspi.generate_mouse_event(r.x + 5, r.y + r.height // 2, button)
    pump(0.15)


def triple_click(node):
    r = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    Atspi.generate_mouse_event(r.x + 5, r.y + r.height // 2, "b1d")
    Atspi.generate_mouse_event(r.x + 5, r.y + r.height // 2, "b1c")
    pump(0.15)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        result = run(sys.argv[1], sys.argv[2])
    except (Failure, GLib.Error) as failure:
        print("FAIL:", failure, file=sys.stderr)
        return 1
    print("PASS: status line and message box read and announced over AT-SPI")
    return result


if __name__ == "__main__":
    sys.exit(main())
