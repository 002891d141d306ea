#!/usr/bin/env python3
"""The seller's whole journey through an installed toolbox, against the local dev service.

kavrenup -> update check (the service offers an optional update once; 稍后再说) -> kavrenbox ->
login page -> main window with the user panel -> a pushed news popup -> the catalogue with an
install in progress -> the launched demo tool -> a tour of the pages and windows -> logout (the
login window comes back and does not log in by itself) -> exit.

Without a display the journey runs under its own Xvfb: every step is driven with the mouse and
the keyboard (xdotool) on the real windows and pages, each step waits for the programs to show
that it happened and leaves a numbered screenshot. A step that does not happen ends the journey
with exit status 1 and says which step it was; the README's demo and the end-to-end test both
run this file. With a display (and without --drive) the seller logs in and uses the toolbox;
the journey ends when the shell does.

Elements of a page are found through the dev service, which runs a script in the page and
answers with the element's place; the click itself is a real click at that place.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

ACCOUNT = "13800000001"
PASSWORD = "kavren123"
CATALOGUE = "RIRororiva/Index"
DEMO_APP = "5"  # 店铺数据助手: a small archive whose program shows a window


class JourneyFailed(Exception):
    pass


def percent(text):
    """The catalogue's progress argument ("24.0"), or -1 for its waiting text."""
    try:
        return float(text)
    except ValueError:
        return -1.0


class Journey:
    def __init__(self, args):
        self.app = os.path.abspath(args.app)
        self.shots = os.path.abspath(args.shots)
        self.work = os.path.abspath(args.work)
        self.drive = args.drive or not os.environ.get("DISPLAY")
        self.news_seconds = args.news_seconds
        self.processes = []
        self.shot_number = 0
        self.started = time.monotonic()
        self.timings = {}
        self.trace_path = os.path.join(self.work, "trace.log")
        self.service_log = os.path.join(self.work, "devservice.log")
        self.env = dict(os.environ)
        self.base = None

    # ---- processes and files

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def stop_all(self):
        # Everything started from the program folder, then the helpers (dev service, Xvfb).
        subprocess.run(["pkill", "-KILL", "-f", self.app + "/"], stderr=subprocess.DEVNULL)
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()

    @staticmethod
    def read(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait(self, what, condition, timeout=30.0, interval=0.1):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise JourneyFailed(what)
            time.sleep(interval)

    def trace_lines(self):
        return self.read(self.trace_path).splitlines()

    def trace_mark(self):
        return len(self.trace_lines())

    def wait_trace(self, what, pattern, since=0, timeout=60.0):
        regex = re.compile(pattern)

        def found():
            for line in self.trace_lines()[since:]:
                if regex.search(line):
                    return line
            return None

        return self.wait(what, found, timeout)

    # ---- the display

    def start_display(self):
        if not self.drive or os.environ.get("DISPLAY"):
            return
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                   pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise JourneyFailed("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise JourneyFailed("xdotool " + " ".join(map(str, args)) + ": " + result.stderr.strip())
        return result.stdout.strip()

    def window(self, title, timeout=60.0):
        def found():
            out = self.xdotool("search", "--onlyvisible", "--name", title, check=False)
            return out.splitlines()[0] if out else None

        return self.wait("no window " + title, found, timeout, interval=0.3)

    def window_gone(self, title, timeout=20.0):
        self.wait("the window " + title + " stayed",
                  lambda: not self.xdotool("search", "--onlyvisible", "--name", title, check=False), timeout)

    def window_width(self, window):
        geometry = self.xdotool("getwindowgeometry", "--shell", window)
        return int(re.search(r"WIDTH=(\d+)", geometry).group(1))

    def click(self, window, x, y, button=1):
        self.xdotool("mousemove", "--window", window, int(x), int(y), "click", button)

    def keys(self, *names):
        self.xdotool("key", "--delay", "80", *names)

    def type_text(self, text):
        self.xdotool("type", "--delay", "40", text)

    def shot(self, name):
        self.shot_number += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_number, name))
        time.sleep(0.7)  # let the last paint reach the screen
        subprocess.run(["import", "-display", self.env["DISPLAY"], "-window", "root", path], env=self.env,
                       stderr=subprocess.DEVNULL)
        print("  %-44s %6.1f s" % (os.path.basename(path), time.monotonic() - self.started), flush=True)

    # ---- the dev service

    def http(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=20) as reply:
            return json.loads(reply.read() or b"{}")

    def start_service(self):
        self.spawn([os.path.join(self.app, "kavren-devservice"), "--http-port", "0", "--session-port", "0",
                    "--log", self.service_log, "--offer-update-once", "--demo-news", str(self.news_seconds)])
        line = self.wait("the dev service did not start",
                         lambda: re.search(r"ready http=(\d+) session=(\d+)", self.read(self.service_log)), 15)
        self.base = "http://127.0.0.1:%s/" % line.group(1)
        self.env["KAVREN_BASE_URL"] = self.base
        self.env["KAVREN_SESSION_PORT"] = line.group(2)

    def page_open(self, page):
        instances = self.http("GET", "control/pages/open").get("instances", [])
        return any(i.get("page", "").lstrip("/").split("?")[0] == page for i in instances)

    def run_in(self, page, script, timeout=15.0):
        """Runs a script in the open page and returns what it evaluated to (JSON text)."""
        def attempt():
            sent = self.http("POST", "control/pages/run", {"page": page, "script": script, "waitMs": 10000})
            if not sent.get("ok"):
                return None
            run_id = sent["id"]
            deadline = time.monotonic() + 8
            while time.monotonic() < deadline:
                for run in self.http("GET", "control/pages/runs?since=%d" % (run_id - 1)).get("runs", []):
                    if run.get("id") == run_id:
                        return run
                time.sleep(0.1)
            return None

        run = self.wait("the page %s did not run %s" % (page, script[:60]), attempt, timeout, interval=0.5)
        if not run.get("ok"):
            return None
        return run.get("result")

    def element_centre(self, page, selector, text=None, timeout=20.0):
        """The centre of the first element matching selector (and text) in the page's view."""
        script = ("(function () { var all = Array.prototype.slice.call(document.querySelectorAll(%s));"
                  " var e = all.filter(function (x) { return %s === null || x.textContent.trim() === %s; })[0];"
                  " if (!e) throw new Error('no element'); e.scrollIntoView({block: 'center'});"
                  " var r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()"
                  % (json.dumps(selector), json.dumps(text), json.dumps(text)))

        def place():
            result = self.run_in(page, script)
            return json.loads(result) if result else None

        return self.wait("no element %s %s in %s" % (selector, text or "", page), place, timeout, interval=0.5)

    def page_calls(self, function):
        return [c for c in self.http("GET", "control/pages/log").get("entries", []) if c.get("call") == function]

    # ---- the main window

    def pages_origin(self):
        """Where the page browsers start inside the main window, from the shell's last layout."""
        for line in reversed(self.trace_lines()):
            match = re.search(r" layout .* pages=(\d+),(\d+),(\d+)x(\d+)", line)
            if match:
                return tuple(int(v) for v in match.groups())
        raise JourneyFailed("the shell traced no layout")

    def click_in_page(self, window, origin, page, selector, text=None):
        x, y = self.element_centre(page, selector, text)
        self.click(window, origin[0] + x, origin[1] + y)

    def click_page_button(self, main, page):
        since = self.trace_mark()
        self.click(main, 30 + (page - 1) * 127 + 51, 55)
        self.wait_trace("page button %d did not switch" % page, r" view button%d current=%d " % (page, page), since, 15)
        time.sleep(1.0)

    # ---- the journey

    def run(self):
        os.makedirs(self.work, exist_ok=True)
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        for path in (self.trace_path, self.service_log):
            if os.path.exists(path):
                os.remove(path)
        self.env["KAVREN_TRACE_FILE"] = self.trace_path
        self.env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu")
        self.start_display()
        self.start_service()

        print("The journey, step by step (screenshot, seconds since kavrenup started):", flush=True)
        self.started = time.monotonic()
        self.spawn([os.path.join(self.app, "kavrenup")], cwd=self.app)
        if not self.drive:
            print("Log in with the demo account %s, password %s. The journey ends with the toolbox."
                  % (ACCOUNT, PASSWORD), flush=True)
            self.wait("the toolbox did not end", lambda: not self.toolbox_processes(), timeout=24 * 3600, interval=1)
            return

        self.update_check()
        self.login()
        main = self.main_window()
        self.catalogue_install(main)
        self.tour(main)
        self.logout(main)
        self.exit()
        print("The journey took %.1f s; kavrenup to the catalogue: %.1f s."
              % (time.monotonic() - self.started, self.timings["catalogue"]), flush=True)

    def running(self, program):
        return subprocess.run(["pgrep", "-f", os.path.join(self.app, program)], capture_output=True).returncode == 0

    def toolbox_processes(self):
        """The programs of the folder that still run, the dev service aside."""
        out = subprocess.run(["pgrep", "-af", self.app + "/"], capture_output=True, text=True).stdout
        return [line for line in out.splitlines() if "kavren-devservice" not in line]

    def update_check(self):
        dialog = self.window("Kavren工具箱升级")
        time.sleep(0.5)
        self.shot("update-dialog")
        self.click(dialog, 339, 368)  # 稍后再说
        warn = self.window("Warn!", 20)
        self.shot("update-later")
        self.click(warn, 99, 69)  # OK, the left of the box's two buttons
        self.window_gone("Warn!")

    def login(self):
        window = self.window("Kavren工具箱登录页面")
        self.wait("the login page did not open", lambda: self.page_open("Account/Login"), 60, interval=0.3)
        origin = (1, 60)  # the login window's browser, below its header band
        self.element_centre("Account/Login", "#account")  # the page has built its form
        self.shot("login-window")
        self.click_in_page(window, origin, "Account/Login", "#account")
        self.keys("ctrl+a")
        self.type_text(ACCOUNT)
        self.click_in_page(window, origin, "Account/Login", "#password")
        self.keys("ctrl+a")
        self.type_text(PASSWORD)
        self.shot("login-typed")
        since = self.trace_mark()
        self.click_in_page(window, origin, "Account/Login", "#login")
        self.wait_trace("the login did not succeed", r" logged-in", since, 60)

    def main_window(self):
        self.wait_trace("the main window did not initialise", r"kavrenbox \d+ initialised", 0, 60)
        main = self.window("^Kavren工具箱$")
        # The one-time invitation to start with the desktop: shown, then declined for the journey.
        question = self.window("温馨提醒", 30)
        self.shot("autostart-question")
        self.click(question, 195, 150)
        self.window_gone("温馨提醒")
        self.wait_trace("the catalogue did not load", r" page-loaded .*" + re.escape(CATALOGUE), 0, 60)
        self.timings["catalogue"] = time.monotonic() - self.started
        self.wait_trace("the user panel got no data", r" top-data ", 0, 30)
        self.wait_trace("no news popup", r" news-popup", 0, self.news_seconds + 30)
        self.shot("main-window")
        return main

    def catalogue_install(self, main):
        origin = self.pages_origin()
        # Slow the archive down so that its download takes about six seconds and the progress
        # can be seen (its size depends on how the demo tool was built).
        archive = os.path.join(self.app, "devservice", "files", "apps", "kavren-demo-window.rar")
        rate = max(1024, os.path.getsize(archive) // 6)
        self.http("POST", "control/files", {"path": "/files/apps/kavren-demo-window.rar", "throttle": rate})
        self.click_in_page(main, origin, CATALOGUE, "#app-%s .actions button" % DEMO_APP, "安装")
        self.wait("the install made no progress",
                  lambda: any(c["args"][0] == DEMO_APP and percent(c["args"][1]) >= 20
                              for c in self.page_calls("uploadsoft")), 30, interval=0.3)
        self.shot("install-in-progress")
        self.wait("the install did not finish",
                  lambda: any(c["args"] == [DEMO_APP] for c in self.page_calls("uploadSuccess")), 60, interval=0.3)
        self.click_in_page(main, origin, CATALOGUE, "#app-%s .actions button" % DEMO_APP, "启动")
        tool = self.window("Kavren 演示工具", 30)
        # Without a window manager it opens over the top band: moved aside, as a user would.
        self.xdotool("windowmove", tool, 440, 330)
        self.shot("demo-tool")

    def tour(self, main):
        origin = self.pages_origin()
        for page, name in ((2, "courses"), (3, "services"), (4, "user-centre"), (5, "gold-exchange")):
            self.click_page_button(main, page)
            self.shot(name)
        # A course card opens its detail in the overlay over the pages; its button closes it.
        self.click_page_button(main, 2)
        since = self.trace_mark()
        self.click_in_page(main, origin, "Course/Index", ".kv-card")
        self.wait_trace("the overlay did not open", r" view \S+ current=\d+ \S+ overlay=1", since, 15)
        self.wait("the course detail did not open", lambda: self.page_open("Course/Detail"), 20, interval=0.3)
        self.shot("overlay")
        since = self.trace_mark()
        self.click(main, origin[0] + origin[2] - 26, origin[1] + 25)
        self.wait_trace("the overlay did not close", r" view \S+ current=\d+ \S+ overlay=0", since, 15)
        # 咨询 on a service opens the modal web dialog; its page closes it.
        self.click_page_button(main, 3)
        since = self.trace_mark()
        self.click_in_page(main, origin, "Service/Index", "button", "咨询")
        self.wait_trace("the web dialog did not open", r" web-dialog-open", since, 15)
        self.wait("the dialog's page did not open", lambda: self.page_open("Dialog/Confirm"), 20, interval=0.3)
        self.shot("web-dialog")
        since = self.trace_mark()
        self.run_in("Dialog/Confirm", "document.querySelector('button.kv-primary').click()")
        self.wait_trace("the web dialog did not close", r" web-dialog-closed", since, 15)
        # The message centre, from the catalogue's link.
        self.click_page_button(main, 1)
        since = self.trace_mark()
        self.click_in_page(main, origin, CATALOGUE, "#news-link")
        self.wait_trace("the message centre did not open", r" message-centre", since, 15)
        self.wait("the announcements did not open", lambda: self.page_open("Announcement/Index"), 20, interval=0.3)
        self.shot("message-centre")
        centre = self.window("消息管理中心")
        self.click(centre, self.window_width(centre) - 27, 13)  # its close button
        self.window_gone("消息管理中心")

    def logout(self, main):
        since = self.trace_mark()
        self.click(main, 1193, 17)  # 菜单
        self.wait_trace("the menu did not open", r" menu-shown mainMenu", since, 10)
        time.sleep(0.5)  # the display server hands the menu the keyboard a moment later
        self.shot("main-menu")
        since = self.trace_mark()
        self.keys("Down", "Down", "Down", "Down", "Return")  # 注销
        self.wait_trace("no logout question", r" prompt .*注销Kavren工具箱", since, 10)
        self.shot("logout-question")
        question = self.window("温馨提醒")
        self.click(question, self.window_width(question) // 2 - 50, 139)  # 确定
        shell = int(self.wait_trace("the shell did not log out", r"kavrenbox \d+ logout-shell", since, 20).split()[1])
        self.wait("the shell did not end", lambda: not os.path.exists("/proc/%d" % shell), 20, interval=0.3)
        self.wait("the demo tool did not end with the shell",
                  lambda: not self.xdotool("search", "--onlyvisible", "--name", "Kavren 演示工具", check=False), 10)
        self.wait_trace("the login window did not come back", r" login-window logged-out=1", since, 90)
        self.window("Kavren工具箱登录页面")
        self.wait("the login page did not open again", lambda: self.page_open("Account/Login"), 60, interval=0.3)
        time.sleep(3)
        # It stays: no automatic login after a logout.
        if any(" logged-in" in line for line in self.trace_lines()[since:]):
            raise JourneyFailed("the toolbox logged in by itself after the logout")
        self.shot("login-after-logout")

    def exit(self):
        window = self.window("Kavren工具箱登录页面")
        self.click(window, 348, 17)  # the login window's close button
        self.wait("the toolbox did not end", lambda: not self.toolbox_processes(), 20, interval=0.3)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the installed program folder")
    parser.add_argument("--shots", default=os.path.join(root, "demo-run", "screenshots"),
                        help="folder for the numbered screenshots (emptied first)")
    parser.add_argument("--work", default=None, help="folder for the trace and the dev service's log")
    parser.add_argument("--drive", action="store_true", help="drive every step even with a display")
    parser.add_argument("--news-seconds", type=int, default=8, help="seconds after the login until the news")
    args = parser.parse_args()
    if args.work is None:
        args.work = tempfile.mkdtemp(prefix="kavren-journey-")
    journey = Journey(args)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        journey.run()
    except JourneyFailed as failure:
        journey.shot("failed")
        print("The journey stopped: %s (trace: %s, dev service log: %s)"
              % (failure, journey.trace_path, journey.service_log), file=sys.stderr)
        return 1
    finally:
        journey.stop_all()
    print("Screenshots are in %s/" % journey.shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
