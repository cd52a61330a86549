#!/usr/bin/python3
"""The demo site in a real browser: Debian's Chromium, headless, driven over its DevTools protocol.

browser_check.py --wjsite PROGRAM --site FOLDER [--wjsite-testing PROGRAM] [--chromium PROGRAM]

Makes the demo site as web/site/run-demo makes it (in a folder of its own), starts it on a free port
of 127.0.0.1 and walks a visitor's pages, first visits, a browser that refuses the site's cookie, a
post and a frame from another site, the administrator's whole menu, a login that ran out included,
and the refusal pages (a form gone stale, too many wrong passwords, an action opened by its address,
the error page opened first, the site without its database and while another program holds its
lock, where a signed-in administrator is offered 退出 and still signs out and is told so, another
site's link to 退出, which only asks, and, with the tests' own host program beside the demo on www.example.net, a queue of
password checks that is full), each of which must lead somewhere; a browser that lost its cookie between the login form and the post, one whose cookies grew
past the host's limits, a domain not opened with scripts off, a browser where a member signs in after
the administrator, and an administrator whose password another program changes while he works. Each
step fails on a console error, an uncaught exception, a redirect loop, a page left blank, a text it
does not find or one it must not find, or a link missing. Prints "N passed, N failed" and exits 1 on
any failure.
"""
import argparse
import base64
import http.client
import json
import os
import re
import select
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse

PASSWORDS = ("admin-browser-1", "member-browser-2", "download-browser-3")
WWW = "http://www.example.com"
# Long past what a step takes on a machine loaded many times over: only a step that never ends runs
# it out.
STEP_SECONDS = 120
QUIET_SECONDS = 0.3


class Failure(Exception):
    pass


class Browser:
    """Chromium with its DevTools protocol on a pipe (fd 3 in, fd 4 out; JSON messages ending in NUL)."""

    def __init__(self, program, rules, profile, log):
        to_read, self._to_browser = os.pipe()
        self._from_browser, to_write = os.pipe()

        def pipes():
            a, b = os.dup(to_read), os.dup(to_write)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.process = subprocess.Popen(
            [program, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--remote-debugging-pipe",
             # the site's domain at the host under test; plain http, as the demo serves it
             "--host-resolver-rules=" + ", ".join("MAP *.%s 127.0.0.1:%d" % rule for rule in rules),
             "--disable-features=HttpsUpgrades,HttpsFirstBalancedModeAutoEnable",
             "about:blank"],
            pass_fds=(3, 4), preexec_fn=pipes, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            start_new_session=True)
        os.close(to_read)
        os.close(to_write)
        self._buffer = b""
        self._next = 0
        self._replies = {}
        self.tabs = {}

    def send(self, method, params=None, session=None):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        return self._next

    def call(self, method, params=None, session=None, timeout=STEP_SECONDS):
        ident = self.send(method, params, session)
        end = time.monotonic() + timeout
        while ident not in self._replies:
            if time.monotonic() > end:
                raise Failure("the browser did not answer %s" % method)
            self.pump(end - time.monotonic())
        reply = self._replies.pop(ident)
        if "error" in reply:
            raise Failure("%s: %s" % (method, reply["error"].get("message")))
        return reply.get("result", {})

    def pump(self, timeout):
        """Reads and handles what arrives within `timeout` seconds."""
        end = time.monotonic() + max(0.0, timeout)
        while b"\0" not in self._buffer:
            ready, _, _ = select.select([self._from_browser], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                return
            data = os.read(self._from_browser, 1 << 16)
            if not data:
                raise Failure("the browser closed its pipe")
            self._buffer += data
        while b"\0" in self._buffer:
            raw, self._buffer = self._buffer.split(b"\0", 1)
            message = json.loads(raw)
            if "id" in message:
                self._replies[message["id"]] = message
            elif message.get("sessionId") in self.tabs:
                self.tabs[message["sessionId"]].event(message["method"], message.get("params", {}))

    def close(self):
        try:
            self.send("Browser.close")
            self.process.wait(timeout=10)
        except Exception:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


class Tab:
    """A page in a browser context of its own (its own cookies and storage)."""

    def __init__(self, browser, name, refuse_cookies_of=None, phone=False):
        self.browser = browser
        self.name = name
        self.refuse_cookies_of = refuse_cookies_of
        self.context = browser.call("Target.createBrowserContext")["browserContextId"]
        target = browser.call("Target.createTarget", {"url": "about:blank", "browserContextId": self.context})
        self.session = browser.call("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True})[
            "sessionId"]
        browser.tabs[self.session] = self
        self.reset()
        for method in ("Page.enable", "Runtime.enable", "Log.enable", "Network.enable"):
            self.call(method)
        if refuse_cookies_of:
            # A browser that refuses the site's cookie: the tab's requests to the site are made here
            # and answered to it without their Set-Cookie (the browser would store a cookie before
            # any interception of the answer could drop it).
            self.call("Fetch.enable", {"patterns": [{"urlPattern": "*example.com*", "requestStage": "Request"}]})
        if phone:
            self.call("Emulation.setDeviceMetricsOverride",
                      {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})

    def reset(self):
        self.errors = []
        self.dialogs = []
        self.documents = 0
        self.site_requests = 0
        self.activity = time.monotonic()

    def call(self, method, params=None):
        return self.browser.call(method, params, self.session)

    def event(self, method, params):
        if method in ("Page.frameStartedLoading", "Page.frameNavigated", "Page.frameRequestedNavigation",
                      "Page.loadEventFired", "Page.frameStoppedLoading", "Page.javascriptDialogClosed"):
            self.activity = time.monotonic()
        if method == "Page.javascriptDialogOpening":
            self.activity = time.monotonic()
            self.dialogs.append(params.get("message", ""))
            self.browser.send("Page.handleJavaScriptDialog", {"accept": True}, self.session)
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            self.errors.append("console: " + " ".join(str(a.get("value", a.get("description", "")))
                                                      for a in params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.errors.append("exception: %s %s" % (details.get("text", ""),
                                                     details.get("exception", {}).get("description", "")))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            entry = params["entry"]
            self.errors.append("log: %s %s" % (entry.get("text", ""), entry.get("url", "")))
        elif method == "Network.requestWillBeSent":
            self.activity = time.monotonic()
            if "example.com" in params.get("request", {}).get("url", ""):
                self.site_requests += 1
            if params.get("type") == "Document":
                self.documents += 1
        elif method == "Network.loadingFailed":
            if "REDIRECT" in params.get("errorText", ""):
                self.errors.append("loading failed: " + params["errorText"])
        elif method == "Fetch.requestPaused":
            request = params["request"]
            url = urllib.parse.urlsplit(request["url"])
            headers = dict(request.get("headers", {}), Host=url.netloc)
            connection = http.client.HTTPConnection("127.0.0.1", self.refuse_cookies_of, timeout=STEP_SECONDS)
            connection.request(request["method"], url.path + ("?" + url.query if url.query else ""),
                               body=request.get("postData", "").encode() or None, headers=headers)
            answer = connection.getresponse()
            body = answer.read()
            connection.close()
            self.browser.send("Fetch.fulfillRequest", {
                "requestId": params["requestId"], "responseCode": answer.status,
                "responseHeaders": [{"name": k, "value": v} for k, v in answer.getheaders()
                                    if k.lower() != "set-cookie"],
                "body": base64.b64encode(body).decode()}, self.session)

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise})
        if "exceptionDetails" in result:
            raise Failure("the page's script failed: %s" % result["exceptionDetails"].get("text"))
        return result["result"].get("value")

    def settle(self):
        """Waits until the page has loaded and nothing has moved for a moment."""
        end = time.monotonic() + STEP_SECONDS
        while time.monotonic() < end:
            self.browser.pump(0.1)
            if time.monotonic() - self.activity < QUIET_SECONDS:
                continue
            try:
                if self.evaluate("document.readyState") == "complete" and \
                        time.monotonic() - self.activity >= QUIET_SECONDS:
                    return
            except Failure:
                pass  # a page going away while asked
        raise Failure("the page did not settle within %d s" % STEP_SECONDS)

    def navigate(self, url, referrer=None):
        """Goes to `url`, as typed (a first visit) or, with `referrer`, as from a link on that page."""
        result = self.call("Page.navigate", dict({"url": url}, **({"referrer": referrer} if referrer else {})))
        if result.get("errorText"):
            raise Failure("navigating to %s: %s" % (url, result["errorText"]))

    def submit(self, form_action, values, submitter="button[type=submit]"):
        """Fills the form that posts to `form_action` and presses its button."""
        script = ("(function(){var f=document.querySelector('form[action=\"%s\"]')||document.forms[0];"
                  "var v=%s;Object.keys(v).forEach(function(n){f.elements.namedItem(n).value=v[n];});"
                  "f.querySelector(%s).click();return true;})()") % (form_action, json.dumps(values),
                                                                       json.dumps(submitter))
        self.evaluate(script)

    def location(self):
        return self.evaluate("location.href")

    def text(self):
        return self.evaluate("document.body ? document.body.innerText : ''") or ""

    def links(self):
        return self.evaluate("Array.from(document.querySelectorAll('a[href]')).map(function(a){"
                             "return a.getAttribute('href');})") or []

    def click_link(self, href):
        self.evaluate("document.querySelector('a[href=\"%s\"]').click()" % href)


class Check:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def step(self, tab, name, action, expect=(), path=None, dialogs=(), allow=(), max_documents=4,
             fits_phone=False, absent=(), links=()):
        """One step: `action` moves the tab; then the page must have settled with no unexpected console
        error, no redirect loop, some text, each of `expect` and none of `absent`, a link to each of
        `links`, the URL path `path` and a dialog containing each of `dialogs`."""
        tab.reset()
        begun = time.monotonic()
        label = "%s: %s" % (tab.name, name)
        try:
            action()
            tab.settle()
            # The browser asks every site for /favicon.ico of its own accord, the pages aside.
            problems = [e for e in tab.errors
                        if not any(re.search(a, e) for a in allow + (r"status of 404 .*/favicon\.ico$",))]
            if problems:
                raise Failure("; ".join(problems))
            if tab.documents > max_documents:
                raise Failure("%d documents loaded: a redirect loop" % tab.documents)
            shown = tab.text()
            if not shown.strip():
                raise Failure("a blank page at %s" % tab.location())
            for part in expect:
                if part not in shown:
                    raise Failure("%r is not on the page at %s: %r" % (part, tab.location(), shown[:400]))
            for part in absent:
                if part in shown:
                    raise Failure("%r is on the page at %s" % (part, tab.location()))
            found = tab.links()
            for link in links:
                if link not in found:
                    raise Failure("no link to %s on the page at %s (links: %r)" % (link, tab.location(), found))
            if path is not None:
                here = re.sub(r"^https?://[^/]+", "", tab.location())
                if here.lower() != path.lower():
                    raise Failure("the page is %s, not %s" % (here, path))
            for part in dialogs:
                if not any(part in d for d in tab.dialogs):
                    raise Failure("no message said %r (messages: %r)" % (part, tab.dialogs))
            if fits_phone:
                width = tab.evaluate("document.documentElement.scrollWidth")
                if width > 390:
                    raise Failure("the page is %d px wide on a phone of 390" % width)
        except Failure as failure:
            self.failed += 1
            print("FAIL %s: %s" % (label, failure), flush=True)
            return False
        self.passed += 1
        print("ok   %s (%.1f s)" % (label, time.monotonic() - begun), flush=True)
        return True


    def holds(self, label, what, condition):
        """A check beside the steps: `condition` is true, or says why not."""
        try:
            ok = condition()
        except Failure as failure:
            ok, what = False, str(failure)
        if ok:
            self.passed += 1
            print("ok   %s" % label, flush=True)
        else:
            self.failed += 1
            print("FAIL %s: %s" % (label, what), flush=True)


def start_demo(site, wjsite, data, log, settings=None, **more_env):
    """The demo as web/site/run-demo makes and starts it, on a free port; with `settings` ({key: value}
    of its configuration file) it is started again with them in place of the demo's."""
    process, port = run_demo(site, wjsite, data, log, **more_env)
    if not settings:
        return process, port
    os.killpg(process.pid, signal.SIGTERM)
    process.wait()
    config = os.path.join(data, "wjsite.ini")
    with open(config, encoding="utf-8") as f:
        text = f.read()
    for key, value in settings.items():
        text, found = re.subn(r"(?m)^%s = .*$" % re.escape(key), "%s = %s" % (key, value), text)
        if not found:
            raise Failure("the demo's configuration has no %s" % key)
    with open(config, "w", encoding="utf-8") as f:
        f.write(text)
    return run_demo(site, wjsite, data, log, **more_env)


def run_demo(site, wjsite, data, log, **more_env):
    env = dict(os.environ, WJSITE=wjsite, **more_env)
    process = subprocess.Popen([os.path.join(site, "run-demo"), data, "0"], env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=log, start_new_session=True)
    process.stdin.write(("\n".join(PASSWORDS) + "\n").encode())
    process.stdin.close()
    end = time.monotonic() + 30
    line = b""
    while time.monotonic() < end:
        line = process.stdout.readline()
        if not line:
            break
        found = re.search(rb"listening on http://127\.0\.0\.1:(\d+)/", line)
        if found:
            return process, int(found.group(1))
    process.kill()
    raise Failure("the demo site did not start: %r" % line)


HELD = "held-wrong"
# Clicks the page's 退出, whose link carries the session's form token.
SIGN_OUT = "document.querySelector('a[href^=\"/logout.asp?Logout=True&\"]').click()"


def logged(work, what):
    with open(os.path.join(work, "processes.log"), "rb") as f:
        return f.read().decode("utf-8", "replace").count(what)


def fill_checks(port, work):
    """Sign-ins from 34 addresses of networks of their own, their checks held: both common checks run
    and the queue's 32 places are taken. The connections, which wait for their answers."""
    held, queued = logged(work, "is held for the test"), logged(work, "waits for its turn")
    form = http.client.HTTPConnection("127.0.0.1", port, timeout=STEP_SECONDS)
    form.request("GET", "/member/login.asp", headers={"Host": "www.example.net"})
    token = re.search(r'name="token" value="([0-9a-f]{32})"', form.getresponse().read().decode()).group(1)
    form.close()
    body = "name=member&password=%s&token=%s" % (HELD, token)
    posts = []
    for n in range(34):
        post = socket.create_connection(("127.0.0.1", port), timeout=STEP_SECONDS,
                                        source_address=("127.0.%d.1" % (10 + n), 0))
        post.sendall(("POST /member/login.asp HTTP/1.1\r\nHost: www.example.net\r\nContent-Type: "
                      "application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))
                     .encode())
        posts.append(post)
    end = time.monotonic() + STEP_SECONDS
    while logged(work, "is held for the test") < held + 2 or logged(work, "waits for its turn") < queued + 32:
        if time.monotonic() > end:
            raise Failure("the flood's checks were not held and queued")
        time.sleep(0.05)
    return posts


def run(args, work):
    begun = time.monotonic()
    log = open(os.path.join(work, "processes.log"), "wb")
    site_process, port = start_demo(args.site, args.wjsite, os.path.join(work, "data"), log)
    files = os.path.join(work, "data", "www", "files")
    rules = [("example.com", port)]
    hold = os.path.join(work, "hold-checks")
    held_process = None
    if args.wjsite_testing:
        # The checks it queues wait for as long as the walk may take to come to them.
        held_process, held_port = start_demo(args.site, args.wjsite_testing, os.path.join(work, "held"), log,
                                             settings={"check_wait": 600}, WJSITE_TEST_HOLD_CHECKS=hold)
        rules.append(("example.net", held_port))
    print("the demo site is up (%.1f s)" % (time.monotonic() - begun), flush=True)
    browser = Browser(args.chromium, rules, os.path.join(work, "profile"), log)
    check = Check()
    try:
        browser.call("Browser.getVersion")
        print("the browser is up (%.1f s)" % (time.monotonic() - begun), flush=True)

        # A visitor, on a phone.
        v = Tab(browser, "visitor", phone=True)
        check.step(v, "the site's root leads to its home page", lambda: v.navigate(WWW + "/"),
                   expect=("维尔诺演示网站", "您好，游客。", "公告"), path="/default.asp", fits_phone=True)
        check.step(v, "the static page", lambda: v.navigate(WWW + "/about.html"), expect=("关于本站",),
                   fits_phone=True)
        check.step(v, "the e-mail check", lambda: v.navigate(WWW + "/tools/email.asp?Email=abc%40example.com"),
                   expect=("有效", "是"))
        check.step(v, "a missing page", lambda: v.navigate(WWW + "/nothing.html"), expect=("404",),
                   allow=(r"status of 404",), fits_phone=True)
        check.step(v, "the download opened directly", lambda: v.navigate(WWW + "/download.asp"),
                   expect=("下载密码",), path="/download.asp", fits_phone=True)
        check.step(v, "a wrong download password goes back to the form",
                   lambda: v.submit("", {"downpass": "wrong"}), dialogs=("下载密码不正确！",),
                   path="/download.asp")
        check.step(v, "the error page goes back where its window stays open",
                   lambda: v.navigate(WWW + "/error.asp", referrer=WWW + "/download.asp"),
                   dialogs=("系统现在无法完成操作",), allow=(r"Scripts may close only",), path="/download.asp")
        check.step(v, "a second-level domain not opened leads to the main site",
                   lambda: v.navigate("http://xyz.example.com/"), dialogs=("此二级域名尚未开通！",),
                   expect=("维尔诺演示网站",), path="/default.asp")
        s = Tab(browser, "no scripts", phone=True)
        s.call("Emulation.setScriptExecutionDisabled", {"value": True})
        check.step(s, "a second-level domain not opened says so and links to the main site",
                   lambda: s.navigate("http://xyz.example.com/"), expect=("此二级域名尚未开通！", "前往主站"),
                   links=("http://www.example.com",), path="/", fits_phone=True)
        check.step(s, "which the link leads to", lambda: s.click_link("http://www.example.com"),
                   expect=("维尔诺演示网站",), path="/default.asp")
        check.step(v, "an open second-level domain", lambda: v.navigate("http://abc.example.com/"),
                   expect=("ABC 分站",), path="/default.asp")
        check.step(v, "a member signs in", lambda: (v.navigate(WWW + "/member/login.asp"), v.settle(),
                                                     v.submit("", {"name": "member", "password": PASSWORDS[1]})),
                   expect=("欢迎您，member。",), path="/default.asp")
        check.step(v, "a post from another site", lambda: v.navigate(
            "data:text/html,<form method=post action='http://www.example.com/tools/email.asp'>"
            "<input name=Email value='a@example.com'></form><script>document.forms[0].submit()</script>"),
                   expect=("邮件地址检查",))
        check.step(v, "leaves the member signed in", lambda: v.navigate(WWW + "/default.asp"),
                   expect=("欢迎您，member。",))
        check.step(v, "a frame of another site comes to no redirect loop", lambda: v.navigate(
            "data:text/html,<p>another site</p><iframe src='http://www.example.com/default.asp'></iframe>"),
                   allow=(r"X-Frame-Options",), expect=("another site",))
        check.holds("visitor: the frame asked the site once", "asked %d times: a redirect loop" % v.site_requests,
                    lambda: v.site_requests <= 2)

        # First visits, each in a browser of its own: the forms, with no word of cookies.
        cookie_note = "需要浏览器接受本站的 Cookie"
        for page in ("/admin/login.asp", "/member/login.asp", "/download.asp"):
            f = Tab(browser, "first visit")
            check.step(f, page + " opened first", lambda f=f, page=page: f.navigate(WWW + page),
                       expect=("密码",), absent=(cookie_note,), path=page)
        e = Tab(browser, "first visit")
        check.step(e, "the error page opened first says its message and leads home",
                   lambda: e.navigate(WWW + "/error.asp"), dialogs=("系统现在无法完成操作",),
                   expect=("系统现在无法完成操作", "如有任何疑问请联系webmaster@example.com"),
                   allow=(r"Scripts may close only",), path="/error.asp", links=("/default.asp",))

        # A browser that refuses the site's cookie.
        c = Tab(browser, "no cookies", refuse_cookies_of=port)
        check.step(c, "the site's root leads to its home page", lambda: c.navigate(WWW + "/"),
                   expect=("维尔诺演示网站",), path="/default.asp", absent=(cookie_note,))
        check.step(c, "the download reached from the home page says it needs the cookie",
                   lambda: c.click_link("/download.asp"), expect=(cookie_note,), path="/download.asp")
        not_kept = "本站无法保持您的登录，所以这次没有登录"
        check.step(c, "a member is told after signing in that the sign-in was not kept",
                   lambda: (c.navigate(WWW + "/member/login.asp"), c.settle(),
                            c.submit("", {"name": "member", "password": PASSWORDS[1]})),
                   expect=(not_kept, "重新登录"), links=("/member/login.asp", "/default.asp"))
        check.step(c, "and is indeed a guest", lambda: c.click_link("/default.asp"), expect=("您好，游客。",),
                   path="/default.asp")
        check.step(c, "so is the administrator",
                   lambda: (c.navigate(WWW + "/admin/login.asp"), c.settle(),
                            c.submit("", {"name": "admin", "password": PASSWORDS[0]})),
                   expect=(not_kept,), links=("/admin/login.asp", "/default.asp"))

        # A browser that loses its cookie between the login form and the post: told the truth, it
        # signs in with the link it is given.
        lost = Tab(browser, "lost cookie")
        check.step(lost, "a member whose cookie went after the form is told the sign-in was not kept",
                   lambda: (lost.navigate(WWW + "/member/login.asp"), lost.settle(),
                            lost.call("Network.deleteCookies", {"name": "wjsid", "url": WWW + "/"}),
                            lost.submit("", {"name": "member", "password": PASSWORDS[1]})),
                   expect=(not_kept,), links=("/member/login.asp",))
        check.step(lost, "and is a guest on the home page", lambda: lost.navigate(WWW + "/default.asp"),
                   expect=("您好，游客。",), absent=("欢迎您，member。",))
        check.step(lost, "signs in again from the login page",
                   lambda: (lost.navigate(WWW + "/member/login.asp"), lost.settle(),
                            lost.submit("", {"name": "member", "password": PASSWORDS[1]})),
                   expect=("欢迎您，member。",), path="/default.asp")

        # A browser whose cookies for the site grew past the host's header limits: every page says how
        # to get out, and once the site's cookies are cleared the site opens again.
        big = Tab(browser, "too many cookies", phone=True)
        piled = ["piled%02d" % n for n in range(24)]
        for name in piled:
            big.call("Network.setCookie", {"name": name, "value": "x" * 400, "url": WWW + "/"})
        check.step(big, "the home page says the headers are too large and what to do",
                   lambda: big.navigate(WWW + "/default.asp"),
                   expect=("请求头过大", "请清除本站的 Cookie"), allow=(r"status of 431",), fits_phone=True,
                   links=("/default.asp",))
        check.step(big, "after clearing the site's cookies the site opens again",
                   lambda: ([big.call("Network.deleteCookies", {"name": name, "url": WWW + "/"}) for name in piled],
                            big.click_link("/default.asp")),
                   expect=("维尔诺演示网站",), path="/default.asp")

        # The administrator, who opens the login page first.
        a = Tab(browser, "administrator")
        check.step(a, "signs in", lambda: (a.navigate(WWW + "/admin/login.asp"), a.settle(),
                                           a.submit("", {"name": "admin", "password": PASSWORDS[0]})),
                   expect=("网站管理", "生成文件", "删除文件", "发送邮件"), path="/admin/default.asp")
        placeholder = a.evaluate("document.querySelector('input[name=FileName]') ?"
                                 "document.querySelector('input[name=FileName]').placeholder : ''")
        check.step(a, "makes the example file", lambda: a.submit(
            "/admin/makefile.asp", {"FileName": placeholder, "FileInfo": "<p>今日新闻 ¥5</p>"}),
                   dialogs=("文件已生成！", "已替换为“?”：¥"), path="/admin/default.asp")
        check.step(a, "the file is served", lambda: a.navigate(WWW + "/files/" + placeholder),
                   expect=("今日新闻 ?5",))
        check.step(a, "goes back to the menu", lambda: a.navigate(WWW + "/admin/default.asp"),
                   expect=("生成文件",))
        contact = "如有任何疑问请联系webmaster@example.com"
        refusals = [
            ("an extension not allowed", "/admin/makefile.asp", {"FileName": "x.php", "FileInfo": "x"},
             ("只能使用以下扩展名的文件", contact)),
            ("a folder that is missing", "/admin/makefile.asp", {"FileName": "none/x.html", "FileInfo": "x"},
             ("文件夹“none”不存在", contact)),
            ("a name outside the files folder", "/admin/deletefile.asp", {"FileName": "../about.html"},
             ("文件名指向文件目录之外", contact)),
            ("a name that is not there", "/admin/deletefile.asp", {"FileName": "missing.html"},
             ("文件不存在：missing.html",)),
            ("mail without a mail account", "/admin/sendmail.asp",
             {"kind": "SendMail", "Mailto": "boss@example.com", "MailSubject": "hi", "Mailbody": "x"},
             ("网站没有设置邮件账户", contact)),
            ("SendMail1 without a mail account", "/admin/sendmail.asp",
             {"kind": "SendMail1", "Mailto": "boss@example.com", "MailSubject": "hi", "Mailbody": "x"},
             ("网站没有设置邮件账户", contact)),
        ]
        # Each message leads back to the menu, where the next is sent from.
        holding = ("(function(){var f=document.querySelector('form[action=\"%s\"]'),v=%s;"
                   "return Object.keys(v).every(function(n){return f.elements.namedItem(n).value===v[n];});})()")
        for name, form, values, says in refusals:
            check.step(a, "is told why: " + name, lambda form=form, values=values: a.submit(form, values),
                       dialogs=says, path="/admin/default.asp", expect=("网站管理", "您上次未能提交的内容已恢复"))
            check.holds("administrator: the form holds what was typed after " + name, "it holds something else",
                        lambda form=form, values=values: a.evaluate(holding % (form, json.dumps(values))))
        check.holds("administrator: a refused delete leaves about.html", "it is gone",
                    lambda: os.path.exists(os.path.join(work, "data", "www", "about.html")))
        check.step(a, "deletes the example file",
                   lambda: a.submit("/admin/deletefile.asp", {"FileName": placeholder}),
                   dialogs=("文件已删除！",), path="/admin/default.asp")
        check.step(a, "is greeted by name on the home page", lambda: a.navigate(WWW + "/default.asp"),
                   expect=("欢迎您，管理员 admin。",))
        check.step(a, "and finds the way back to the menu",
                   lambda: a.evaluate("document.querySelector('a[href=\"/admin/default.asp\"]').click()"),
                   path="/admin/default.asp", expect=("生成文件",))

        # The login runs out while the administrator types: what he typed comes back after the login.
        a.call("Network.setCookie", {"name": "wjsid", "value": "0" * 32, "url": WWW + "/"})
        check.step(a, "posts after the login ran out", lambda: a.submit(
            "/admin/makefile.asp", {"FileName": "news/kept.html", "FileInfo": "保留的内容"}),
                   dialogs=("对不起,请先登陆本系统再进行操作！",), path="/admin/login.asp")
        check.step(a, "signs in again and finds the form as it was",
                   lambda: a.submit("", {"name": "admin", "password": PASSWORDS[0]}),
                   expect=("您上次未能提交的内容已恢复",), path="/admin/default.asp")
        form = "document.querySelector('form[action=\"/admin/makefile.asp\"]')"
        kept = "%s ? [%s.FileName.value, %s.FileInfo.value] : null" % (form, form, form)
        check.holds("administrator: the form holds what was typed", "it holds something else",
                    lambda: a.evaluate(kept) == ["news/kept.html", "保留的内容"])
        check.step(a, "and sends it", lambda: a.evaluate(
            "document.querySelector('form[action=\"/admin/makefile.asp\"] button').click()"),
                   dialogs=("文件已生成！",), path="/admin/default.asp")
        check.holds("administrator: the kept form made its file", "no file",
                    lambda: os.path.exists(os.path.join(files, "news", "kept.html")))
        check.step(a, "opens an action of the menu by its address and is led back to the menu",
                   lambda: a.navigate(WWW + "/admin/makefile.asp"), expect=("此页面只接受表单提交",),
                   allow=(r"status of 405",), links=("/admin/default.asp",))
        check.step(a, "follows the link back", lambda: a.click_link("/admin/default.asp"),
                   path="/admin/default.asp", expect=("生成文件",))
        check.step(a, "signs out, and is told so", lambda: a.evaluate(SIGN_OUT),
                   expect=("您已退出登录。",), path="/logout.asp",
                   links=("/default.asp", "/member/login.asp", "/admin/login.asp"))
        check.step(a, "goes home as a guest", lambda: a.click_link("/default.asp"),
                   expect=("您好，游客。",), path="/default.asp")

        # One sign-in a browser: a member signing in where the administrator is closes the menu.
        o = Tab(browser, "one sign-in")
        check.step(o, "the administrator signs in",
                   lambda: (o.navigate(WWW + "/admin/login.asp"), o.settle(),
                            o.submit("", {"name": "admin", "password": PASSWORDS[0]})),
                   expect=("生成文件",), path="/admin/default.asp")
        check.step(o, "a member signs in on the same browser",
                   lambda: (o.navigate(WWW + "/member/login.asp"), o.settle(),
                            o.submit("", {"name": "member", "password": PASSWORDS[1]})),
                   expect=("欢迎您，member。",), absent=("管理员 admin",), path="/default.asp")
        check.step(o, "and the menu is closed", lambda: o.navigate(WWW + "/admin/default.asp"),
                   expect=("管理员登录",), path="/admin/login.asp")

        # Another program changes the administrator's password in the site database while he works: his
        # next page is the sign-in page, which says why; a form he posts makes nothing and comes back
        # after he signs in with the new password.
        ended = "您的登录已结束：账号的密码已更改（或账号已不存在），请重新登录。"

        def site_database(statement, values=()):
            db = sqlite3.connect(os.path.join(work, "data", "data", "site.db"))
            try:
                with db:
                    return db.execute(statement, values).fetchone()
            finally:
                db.close()
        admin_hash = site_database("SELECT password FROM admin WHERE name = 'admin'")[0]
        member_hash = site_database("SELECT password FROM member WHERE name = 'member'")[0]
        check.step(o, "the administrator signs in again",
                   lambda: o.submit("", {"name": "admin", "password": PASSWORDS[0]}), expect=("生成文件",),
                   path="/admin/default.asp")
        site_database("UPDATE admin SET password = ? WHERE name = 'admin'", (member_hash,))
        check.step(o, "the menu opened again after his password changed is the sign-in page",
                   lambda: o.navigate(WWW + "/admin/default.asp"), expect=(ended,), path="/admin/login.asp")
        check.step(o, "where the new password signs in",
                   lambda: o.submit("", {"name": "admin", "password": PASSWORDS[1]}), expect=("生成文件",),
                   path="/admin/default.asp")
        site_database("UPDATE admin SET password = ? WHERE name = 'admin'", (admin_hash,))
        check.step(o, "a file posted after his password changed back leads to the sign-in page",
                   lambda: o.submit("/admin/makefile.asp", {"FileName": "news/late.html", "FileInfo": "晚了"}),
                   dialogs=("对不起,请先登陆本系统再进行操作！",), expect=(ended,), path="/admin/login.asp")
        check.holds("one sign-in: the form posted after the change made no file", "the file was made",
                    lambda: not os.path.exists(os.path.join(files, "news", "late.html")))
        check.step(o, "signs in with the password now stored and finds the form as it was",
                   lambda: o.submit("", {"name": "admin", "password": PASSWORDS[0]}),
                   expect=("您上次未能提交的内容已恢复",), path="/admin/default.asp")

        # Another site's link to 退出 only asks; the site's own link signs out.
        x = Tab(browser, "sign-out from another site")
        check.step(x, "a member signs in",
                   lambda: (x.navigate(WWW + "/member/login.asp"), x.settle(),
                            x.submit("", {"name": "member", "password": PASSWORDS[1]})),
                   expect=("欢迎您，member。",), path="/default.asp")
        check.step(x, "another site's link to 退出 asks whether to sign out", lambda: (x.navigate(
            "data:text/html,<a href='http://www.example.com/logout.asp?Logout=True'>out</a>"), x.settle(),
            x.evaluate("document.querySelector('a').click()")),
                   expect=("确认退出",), absent=("您已退出登录。",), path="/logout.asp?Logout=True")
        check.step(x, "and the member is still signed in", lambda: x.navigate(WWW + "/default.asp"),
                   expect=("欢迎您，member。",))
        check.step(x, "the question's link signs out", lambda: (x.navigate(WWW + "/logout.asp"), x.settle(),
                                                                x.evaluate(SIGN_OUT)),
                   expect=("您已退出登录。",), path="/logout.asp")

        # Another program holds the site database's lock: a page says the site cannot be reached.
        locker = sqlite3.connect(os.path.join(work, "data", "data", "site.db"), isolation_level=None)
        try:
            locker.execute("BEGIN EXCLUSIVE")
            k = Tab(browser, "database locked")
            check.step(k, "the home page says the site cannot be reached", lambda: k.navigate(WWW + "/default.asp"),
                       expect=("网站暂时无法访问", "请在 60 秒后再试"), allow=(r"status of 503",),
                       links=("/default.asp",), path="/default.asp")
        finally:
            locker.execute("ROLLBACK")
            locker.close()

        # Refusals of the forms: each says why and leads back to its form.
        r = Tab(browser, "refusals")
        check.step(r, "a login form gone stale is refused",
                   lambda: (r.navigate(WWW + "/admin/login.asp"), r.settle(),
                            r.submit("", {"name": "admin", "password": PASSWORDS[0], "token": "0" * 32})),
                   expect=("表单已失效",), allow=(r"status of 403",), links=("/admin/login.asp", "/default.asp"))
        check.step(r, "and leads back to the form", lambda: r.click_link("/admin/login.asp"),
                   path="/admin/login.asp", expect=("密码",))
        check.step(r, "the download after its session ran out is refused",
                   lambda: (r.navigate(WWW + "/download.asp"), r.settle(),
                            r.call("Network.setCookie", {"name": "wjsid", "value": "0" * 32, "url": WWW + "/"}),
                            r.submit("", {"downpass": PASSWORDS[2]})),
                   expect=("下载中心", "表单已失效"), allow=(r"status of 403",),
                   links=("/download.asp", "/default.asp"))
        # Wrong passwords sent from the form's page until the site refuses one (the demo allows ten a
        # minute, earned back evenly however long the posts take), then the form at once. A form that
        # came just as an attempt was earned back is sent again so.
        wrong = ("(async function(){var f=document.forms[0];for(var n=0;n<100;n++){var d=new FormData(f);"
                 "d.set('name','member');d.set('password','wrong');"
                 "var r=await fetch(location.href,{method:'POST',body:new URLSearchParams(d)});"
                 "if(r.status==429)break;}"
                 "f.elements.namedItem('name').value='member';f.elements.namedItem('password').value='wrong';"
                 "f.querySelector('button[type=submit]').click();return true;})()")

        def too_many():
            for _ in range(3):
                r.navigate(WWW + "/member/login.asp")
                r.settle()
                r.evaluate(wrong, True)
                r.settle()
                if "尝试次数过多" in r.text():
                    return

        check.step(r, "too many wrong passwords are refused", too_many,
                   expect=("尝试次数过多", "请在 60 秒后再试"), allow=(r"status of 429",),
                   links=("/member/login.asp", "/default.asp"), max_documents=12)

        # The site without its database says it cannot be reached, a sign-in included; an administrator
        # signed in before it went away still signs out, and the page he lands on says so.
        s = Tab(browser, "sign-out without the database")
        check.step(s, "the administrator signs in",
                   lambda: (s.navigate(WWW + "/admin/login.asp"), s.settle(),
                            s.submit("", {"name": "admin", "password": PASSWORDS[0]})),
                   expect=("生成文件",), path="/admin/default.asp")
        site_db = os.path.join(work, "data", "data", "site.db")
        os.rename(site_db, site_db + ".away")
        n = Tab(browser, "no database")
        check.step(n, "the home page says the site cannot be reached", lambda: n.navigate(WWW + "/"),
                   expect=("网站暂时无法访问", "请在 60 秒后再试"), allow=(r"status of 503",), links=("/default.asp",))
        check.step(n, "a sign-in says so too, not a wrong password",
                   lambda: (n.navigate(WWW + "/admin/login.asp"), n.settle(),
                            n.submit("", {"name": "admin", "password": PASSWORDS[0]})),
                   expect=("网站暂时无法访问",), absent=("用户名或密码错误",), allow=(r"status of 503",),
                   links=("/admin/login.asp", "/default.asp"))
        check.step(s, "the menu opened again says the site cannot be reached and offers 退出",
                   lambda: s.navigate(WWW + "/admin/default.asp"), expect=("网站暂时无法访问", "退出"),
                   allow=(r"status of 503",), links=("/admin/default.asp", "/default.asp"))
        check.step(s, "signs out all the same, and is told so", lambda: s.evaluate(SIGN_OUT),
                   expect=("您已退出登录。",), absent=("网站暂时无法访问",),
                   links=("/default.asp", "/admin/login.asp"), path="/logout.asp")
        os.rename(site_db + ".away", site_db)
        check.step(s, "and the database back, the menu is the sign-in page",
                   lambda: s.navigate(WWW + "/admin/default.asp"), expect=("管理员登录",), path="/admin/login.asp")

        # A full queue of password checks asks to come back in so many seconds, and leads back.
        if held_process:
            with open(hold, "w") as f:
                f.write(HELD)
            posts = fill_checks(held_port, work)
            q = Tab(browser, "full queue")
            check.step(q, "a sign-in finding the queue full is asked to come back",
                       lambda: (q.navigate("http://www.example.net/member/login.asp"), q.settle(),
                                q.submit("", {"name": "member", "password": PASSWORDS[1]})),
                       expect=("服务器繁忙", "请在 5 秒后再试"), allow=(r"status of 503",),
                       links=("/member/login.asp", "/default.asp"))
            os.remove(hold)
            for post in posts:
                post.close()
    finally:
        browser.close()
        # Held checks hold their host's threads: they go first.
        if os.path.exists(hold):
            os.remove(hold)
        for process in (site_process, held_process):
            if process:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    # A loaded machine may take a while to run the checks still waiting: the
                    # walk has passed by now, so a slow stop is killed rather than failed.
                    process.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        log.close()
    return check


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wjsite", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--wjsite-testing", help="the tests' own host program, whose password checks it holds")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    args = parser.parse_args()
    if not os.access(args.chromium, os.X_OK):
        print("browser_check: no Chromium at %s (scripts/setup installs Debian's)" % args.chromium)
        print("0 passed, 1 failed")
        return 1
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="wjsite-browser-")
    try:
        check = run(args, work)
    except Failure as failure:
        print("FAIL %s" % failure)
        log = os.path.join(work, "processes.log")
        if os.path.exists(log):
            with open(log, "rb") as f:
                sys.stdout.write(f.read().decode("utf-8", "replace")[-4000:])
        print("0 passed, 1 failed")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("browser check: %.1f s" % (time.monotonic() - started))
    print("%d passed, %d failed" % (check.passed, check.failed))
    return 1 if check.failed else 0


if __name__ == "__main__":
    sys.exit(main())
