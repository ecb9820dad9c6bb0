"""A newcomer's first minutes with kelm_host, played with real pointer and key events.

Usage: tour.py HOST FOLDER, on an X display of 96 DPI without a window manager.
"""
import ctypes
import json
import os
import pathlib
import subprocess
import sys
import time

HOST, FOLDER = sys.argv[1], pathlib.Path(sys.argv[2])
STATE = FOLDER / "state"

# Places in the window, which fits itself to the host's default image.
WINDOW_SIZE = "1442x711"
FILE_MENU, SAVE_ALL_ENTRY = (248, 12), (300, 86)
REGION_BUTTON, RENDER_BUTTON = (988, 43), (1121, 43)
CREATE_BUTTON, EXPOSURE_ENTRY = (1162, 46), (1172, 168)
EXPOSURE_BOX = (1370, 513)


def output_of(*command):
    return subprocess.run([str(word) for word in command], capture_output=True).stdout


def wait_for(what, condition):
    deadline = time.monotonic() + 60
    while not (result := condition()):
        assert time.monotonic() < deadline, f"never saw {what}"
        time.sleep(0.1)
    return result


def act(*words):
    """Sends events, and waits until the screen shows nothing new; a caret may blink."""
    output_of("xdotool", *words)
    shots = []

    def at_rest():
        shots.append(hash(output_of("xwd", "-root", "-silent")))
        return len(shots) > 3 and set(shots[-3:]) <= set(shots[:-3])

    wait_for("a still screen", at_rest)


def click(place):
    act("mousemove", *place, "click", 1)


def history():
    return list(STATE.glob("history/*.tnimg"))


def ask_to_close(window):
    """Sends what a window manager sends for its close button."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    protocols, delete = (x11.XInternAtom(display, name, 0)
                         for name in (b"WM_PROTOCOLS", b"WM_DELETE_WINDOW"))
    client_message = 33
    event = (ctypes.c_long * 24)(client_message, 0, 0, 0, window, protocols, 32, delete)
    x11.XSendEvent(display, ctypes.c_long(window), 0, ctypes.c_long(0), event)
    x11.XCloseDisplay(display)


def stored_scene():
    return json.loads((STATE / "spheres.scene").read_bytes()[8:])


def start(*options):
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_DATA_HOME=str(FOLDER),
                       XDG_CONFIG_HOME=str(FOLDER))
    return subprocess.Popen([HOST, "--state", STATE, *options], env=environment)


def tour(host):
    wait_for("the first render in the history", history)
    window = int(output_of("xdotool", "search", "--name", "Frame buffer").split()[0])
    act("windowfocus", window)
    assert WINDOW_SIZE in output_of("xdotool", "getwindowgeometry", window).decode()

    click(CREATE_BUTTON)
    click(EXPOSURE_ENTRY)
    click(EXPOSURE_BOX)
    act("key", "ctrl+a", "2", "Return")

    click(REGION_BUTTON)
    act("mousemove", 500, 200, "mousedown", 1, "mousemove", 800, 500, "mouseup", 1)
    click(RENDER_BUTTON)
    wait_for("the second render in the history", lambda: len(history()) == 2)

    saved = FOLDER / "saved.exr"
    click(FILE_MENU)
    click(SAVE_ALL_ENTRY)
    dialog = wait_for("the dialog", lambda: output_of("xdotool", "search", "--onlyvisible",
                                                      "--name", "^[^k]").split())[-1]
    act("windowfocus", int(dialog), "type", saved)
    act("key", "Return")
    wait_for("the saved image", saved.exists)
    assert b"Normal" in output_of("oiiotool", "--info", "-v", saved)

    ask_to_close(window)
    assert host.wait(60) == 0


def main():
    host = start()
    try:
        tour(host)
    finally:
        host.kill()

    left = stored_scene()
    exposure = left["层级"]["sub-layers"][0]["sub-layers"][-1]
    assert exposure["properties"]["exposure"] == 2, exposure
    assert left["RenderView"]["enable_render_region"]

    assert start("--exit-after-render").wait(60) == 0
    assert stored_scene() == left
    assert len(history()) == 3


main()
