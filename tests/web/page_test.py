#!/usr/bin/python3
"""The web page in headless Chromium: Quenlow.run gives what the native
console program gives, byte for byte, over a table of commands on the same
files (the dates the file system gives are the same on both sides); the page
asks for nothing beyond itself, opened from disk and served; its size and
the time it takes to be ready are printed.

    page_test.py PAGE NATIVE-CLI PAGE-FIXTURES
"""
import base64
import contextlib
import functools
import gzip
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

# Every case runs in a fresh folder holding the fixtures, once natively and
# once in the page; the audit against a DAT uses the one "dat of a
# collection" wrote.
CASES = [
    ("report", ["tos.img"]),
    ("report of several, one bad", ["tos.img", "swapped.img", "noise.bin"]),
    ("report as JSON", ["--json", "tos.img"]),
    ("report of a missing file", ["missing.img"]),
    ("split", ["split", "tos.img"]),
    ("split for EPROMs", ["split", "tos.img", "--eprom", "27C010"]),
    ("join", ["join", "hi.bin", "lo.bin", "-o", "joined.img"]),
    ("join as they are", ["join", "hi.bin", "lo.bin", "-o", "joined.img", "--as-is"]),
    ("join in the wrong order", ["join", "lo.bin", "hi.bin", "-o", "joined.img"]),
    ("repair", ["repair", "swapped.img", "-o", "fixed.img"]),
    ("repair onto an existing file", ["repair", "swapped.img", "-o", "tos.img"]),
    ("repair over an existing file", ["repair", "swapped.img", "-o", "bad.img", "--force"]),
    ("compare", ["compare", "bad.img", "tos.img"]),
    ("report of a gzip file", ["tos.img.gz"]),
    ("audit of a zip archive", ["audit", "roms.zip"]),
    ("audit of several inputs", ["audit", "roms.zip", "bad.img", "hi.bin", "lo.bin"]),
    ("dat of a collection", ["dat", "roms.zip", "-o", "set.dat"]),
    ("dat of the catalogue", ["dat", "-o", "tos.dat"]),
    ("audit against a DAT", ["audit", "roms.zip", "--dat", "set.dat"]),
    ("mistyped command", ["splt", "tos.img"]),
    ("mistyped option", ["split", "tos.img", "--chip", "2"]),
    ("help", ["--help"]),
]
# The first case again at the end: a run leaves nothing behind for the next.
CASES.append(("report again", CASES[0][1]))

DATE = 1_577_836_800  # 2020-01-01 00:00 UTC, every fixture's date


def fixtures(writer, folder):
    subprocess.run([writer, folder], check=True)
    # Each member in another of the methods the archive reader decodes.
    with zipfile.ZipFile(os.path.join(folder, "roms.zip"), "w") as archive:
        for name, method in (("tos.img", zipfile.ZIP_DEFLATED), ("swapped.img", zipfile.ZIP_BZIP2),
                             ("noise.bin", zipfile.ZIP_LZMA)):
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            with open(os.path.join(folder, name), "rb") as file:
                archive.writestr(info, file.read())
    with open(os.path.join(folder, "tos.img"), "rb") as image, \
            gzip.GzipFile(os.path.join(folder, "tos.img.gz"), "wb", mtime=DATE) as packed:
        packed.write(image.read())
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        os.utime(path, (DATE, DATE))
        with open(path, "rb") as file:
            files[name] = file.read()
    return files


def snapshot(folder):
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as file:
                found[os.path.relpath(path, folder)] = (os.stat(path).st_mtime_ns, file.read())
    return found


def native(cli, files, args, work):
    folder = tempfile.mkdtemp(dir=work)
    for name, data in files.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as file:
            file.write(data)
        os.utime(path, (DATE, DATE))
    before = snapshot(folder)
    done = subprocess.run([cli] + args, cwd=folder, capture_output=True, env=dict(os.environ, TZ="UTC"))
    after = snapshot(folder)
    written = {name: data for name, (date, data) in after.items() if before.get(name) != (date, data)}
    return {"status": done.returncode, "stdout": done.stdout.decode(), "stderr": done.stderr.decode(),
            "files": written}


RUN = """
const [args, encoded, date, done] = arguments;
const files = {}, dates = {};
for (const [name, text] of Object.entries(encoded)) {
  files[name] = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  dates[name] = date;
}
Quenlow.run(args, files, dates).then((result) => {
  const written = {};
  for (const [name, bytes] of Object.entries(result.files))
    written[name] = btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
  done({status: result.status, stdout: result.stdout, stderr: result.stderr, files: written});
}, (error) => done({error: String(error)}));
"""

READY = """
const done = arguments[0];
Quenlow.ready.then(() => done(performance.now()), (error) => done('failed: ' + error));
"""


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-default-apps", "--disable-extensions"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    service = Service("/usr/bin/chromedriver", env=dict(os.environ, TZ="UTC"))
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_script_timeout(120)
    return driver


def requests(driver):
    """The addresses the page asked for, from the browser's network log."""
    asked = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            asked.append(message["params"]["request"]["url"])
    return asked


def only_the_page(driver, address, how):
    """What the page asked for beyond itself since the log was last read."""
    asked = requests(driver)
    # The page's own address shows that the log sees requests at all.
    if address not in asked:
        return [f"{how}, the network log does not show the page itself: {asked}"]
    return [f"{how}, the page asked for {other}" for other in asked if other != address]


def open_page(driver, address):
    driver.get(address)
    ready = driver.execute_async_script(READY)
    if not isinstance(ready, (int, float)):
        raise AssertionError(f"{address}: {ready}")
    return ready


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *_):
        pass


@contextlib.contextmanager
def served(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()


def main():
    page, cli, writer = (os.path.abspath(path) for path in sys.argv[1:4])
    for program in (cli, writer):
        if not os.access(program, os.X_OK):
            print(f"{program} is missing: build the native preset first (scripts/test-all.sh does)")
            return 1
    failures = []
    with tempfile.TemporaryDirectory() as work:
        fixture_folder = os.path.join(work, "fixtures")
        os.mkdir(fixture_folder)
        files = fixtures(writer, fixture_folder)
        driver = browser()
        try:
            address = "file://" + page
            started = time.monotonic()
            ready = open_page(driver, address)
            print(f"page: {os.path.getsize(page)} bytes ({os.path.getsize(page) / 1048576:.2f} MiB); "
                  f"ready {ready:.0f} ms after navigation began (opened from disk, "
                  f"{(time.monotonic() - started) * 1000:.0f} ms with the browser's own steps)")
            written_by_earlier = {}
            for name, args in CASES:
                inputs = dict(files, **written_by_earlier)
                expected = native(cli, inputs, args, work)
                encoded = {key: base64.b64encode(data).decode() for key, data in inputs.items()}
                got = driver.execute_async_script(RUN, args, encoded, DATE * 1000)
                if "error" in got:
                    failures.append(f"{name}: the page failed: {got['error']}")
                    continue
                got["files"] = {key: base64.b64decode(data) for key, data in got["files"].items()}
                for part in ("status", "stdout", "stderr", "files"):
                    if got[part] != expected[part]:
                        shown = (sorted(got[part]), sorted(expected[part])) if part == "files" else (got[part], expected[part])
                        failures.append(f"{name} ({' '.join(args)}): {part} differs\n  page:   {shown[0]!r}\n"
                                        f"  native: {shown[1]!r}")
                if not expected["files"] and not expected["stdout"] and not expected["stderr"]:
                    failures.append(f"{name}: the native program said nothing; the case tests nothing")
                if args[0] == "dat" and "set.dat" in expected["files"]:
                    written_by_earlier["set.dat"] = expected["files"]["set.dat"]
            failures += only_the_page(driver, address, "opened from disk")

            # The page itself: a file chosen in its file input, its report in
            # the page as the console program gives it.
            chosen = os.path.join(fixture_folder, "tos.img")
            driver.find_element(By.ID, "files").send_keys(chosen)
            WebDriverWait(driver, 60).until(
                lambda d: d.find_element(By.ID, "report").get_attribute("textContent") != "")
            shown = driver.find_element(By.ID, "report").get_attribute("textContent")
            expected = native(cli, {"tos.img": files["tos.img"]}, ["tos.img"], work)
            if shown != expected["stdout"] + expected["stderr"]:
                failures.append(f"the page shows, for the chosen tos.img:\n{shown}\nnot:\n{expected['stdout']}")

            # Served by a static host: the same page, the same answers.
            with served(os.path.dirname(page)) as host:
                address = host + os.path.basename(page)
                ready = open_page(driver, address)
                print(f"served: ready {ready:.0f} ms after navigation began")
                got = driver.execute_async_script(RUN, ["tos.img"], {"tos.img": base64.b64encode(files["tos.img"]).decode()},
                                                  DATE * 1000)
                expected = native(cli, {"tos.img": files["tos.img"]}, ["tos.img"], work)
                if got.get("stdout") != expected["stdout"] or got.get("status") != expected["status"]:
                    failures.append(f"served, the report differs: {got!r}")
                failures += only_the_page(driver, address, "served")
            for entry in driver.get_log("browser"):
                if "Content Security Policy" in entry["message"] or entry["level"] == "SEVERE":
                    failures.append(f"the browser's console: {entry['message']}")
        finally:
            driver.quit()
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(CASES)} commands compared with the native program: {len(failures)} differences or failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
