#!/usr/bin/python3
"""The web page in headless Chromium: Quenlow.run gives what the native
console program gives, byte for byte, over a table of commands on the same
files (the dates the file system gives are the same on both sides); the page
asks for nothing beyond itself, opened from disk and served; its size and
the time it takes to be ready are printed.

    page_test.py PAGE NATIVE-CLI PAGE-FIXTURES [SCREENSHOT.png]

The page a user sees is driven as a user would: files chosen, a card per
file read against the native --json, its commands run from its buttons and
their downloads compared with the files the native program writes, at a
phone's width and with the keyboard alone.
"""
import base64
import contextlib
import functools
import gzip
import http.server
import io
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
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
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


def now_masked(texts, began, ended):
    """`texts` with the minutes between `began` and `ended` (the clock's, in
    UTC as both sides show it) as "<now>": a file written now is dated by the
    clock, which the page and the native program read at different instants."""
    minutes = set()
    for moment in range(int(began) // 60 * 60, int(ended) + 60, 60):
        minutes.add(time.strftime("%d/%m/%Y %H:%M", time.gmtime(moment)))
    masked = []
    for text in texts:
        for minute in minutes:
            text = text.replace(minute, "<now>")
        masked.append(text)
    return masked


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


# The files chosen in the page, in this order: join and compare take the
# ticked cards in the order of the cards.
CHOSEN = ["bad.img", "tos.img", "swapped.img", "noise.bin", "hi.bin", "lo.bin", "roms.zip", "set.dat"]

# Commands run from the page's buttons: the cards ticked, the options filled
# in, the button (a card's, or one for the ticked cards), and the native
# command that must give the same answer, the same refusal and the same files
# (one file as itself, several as one zip).
ACTIONS = [
    ("split for EPROMs", [], {"eprom": "27C010"}, ("tos.img", "Split"), ["split", "tos.img", "--eprom", "27C010"]),
    ("split in four", [], {"chips": "4"}, ("tos.img", "Split"), ["split", "tos.img", "--chips", "4"]),
    ("split with a mistyped EPROM", [], {"eprom": "27C01"}, ("tos.img", "Split"), ["split", "tos.img", "--eprom", "27C01"]),
    ("split of a bad read", [], {}, ("bad.img", "Split"), ["split", "bad.img"]),
    ("join", ["hi.bin", "lo.bin"], {}, "join", ["join", "hi.bin", "lo.bin", "-o", "joined.img"]),
    ("repair", [], {}, ("swapped.img", "Repair"), ["repair", "swapped.img", "-o", "swapped-repaired.img"]),
    ("repair of no image", [], {}, ("noise.bin", "Repair"), ["repair", "noise.bin", "-o", "noise-repaired.bin"]),
    ("store the checksums", [], {}, ("tos.img", "Store checksums"), ["fix-crc", "tos.img", "-o", "tos-checksums.img"]),
    ("set the video", [], {"video": "ntsc"}, ("tos.img", "Set"), ["set", "tos.img", "-o", "tos-set.img", "--video", "ntsc"]),
    ("set a field the image lacks", [], {"boot-delay": "3"}, ("tos.img", "Set"),
     ["set", "tos.img", "-o", "tos-set.img", "--boot-delay", "3"]),
    ("compare", ["bad.img", "tos.img"], {}, "compare", ["compare", "bad.img", "tos.img"]),
    ("audit", ["hi.bin", "lo.bin", "roms.zip"], {}, "audit", ["audit", "hi.bin", "lo.bin", "roms.zip"]),
    ("audit against a DAT", ["roms.zip", "set.dat"], {"dat": "set.dat"}, "audit", ["audit", "roms.zip", "--dat", "set.dat"]),
    ("collect for a front end", ["tos.img", "roms.zip"], {"frontend": "hatari"}, "collect",
     ["audit", "tos.img", "roms.zip", "--collect", "collected", "--for", "hatari"]),
]

CARDS = """
return Array.from(document.querySelectorAll('.card'), (card) => ({
  file: card.dataset.file,
  stderr: (card.querySelector(':scope > [data-key=stderr]') || {}).textContent || '',
  entries: Array.from(card.querySelectorAll('.entry'), (entry) => {
    const keys = {};
    entry.querySelectorAll('[data-key]').forEach((shown) => { keys[shown.dataset.key] = shown.textContent; });
    const verdict = entry.querySelector('[data-verdict]');
    return {path: entry.dataset.path, keys: keys, verdict: verdict ? verdict.dataset.verdict : null,
            problems: Array.from(entry.querySelectorAll('.problems li'), (item) => item.textContent),
            frontends: Array.from(entry.querySelectorAll('.frontends li'), (item) => item.textContent)};
  })}));
"""

# Every text the status line shows, to see that a command is said to be
# working before the page runs it.
WATCH_STATUS = """
window.statusSeen = [];
new MutationObserver(() => statusSeen.push(document.getElementById('status').textContent))
  .observe(document.getElementById('status'), {childList: true, characterData: true, subtree: true});
"""

# The texts whose colour on their background falls short of WCAG AA (4.5:1).
LOW_CONTRAST = """
const parse = (colour) => colour.match(/[\\d.]+/g).map(Number);
const luminance = ([r, g, b]) => {
  const linear = (value) => { value /= 255; return value <= 0.03928 ? value / 12.92 : Math.pow((value + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
};
const background = (shown) => {
  for (; shown; shown = shown.parentElement) {
    const colour = parse(getComputedStyle(shown).backgroundColor);
    if (colour.length < 4 || colour[3] > 0) return colour;
  }
  return [255, 255, 255];
};
const low = [];
document.querySelectorAll('body *').forEach((shown) => {
  if (!Array.from(shown.childNodes).some((node) => node.nodeType === 3 && node.textContent.trim())) return;
  if (!shown.getClientRects().length) return;
  const text = luminance(parse(getComputedStyle(shown).color)), behind = luminance(background(shown));
  const ratio = (Math.max(text, behind) + 0.05) / (Math.min(text, behind) + 0.05);
  if (ratio < 4.5) low.push(shown.tagName + ' ' + shown.textContent.slice(0, 40) + ': ' + ratio.toFixed(2));
});
return low;
"""

SETTLED = "return document.body.getAttribute('aria-busy') === null && document.querySelectorAll('.result').length"

NEWEST = """
const shown = document.querySelector('#results .result');
const text = (selector) => { const found = shown.querySelector(selector); return found ? found.textContent : ''; };
const link = shown.querySelector('a.download');
return {status: Number(shown.dataset.status), stdout: text('pre.stdout'), stderr: text('pre.stderr'),
        download: link ? link.download : null};
"""

# Every option empty and no card ticked: each case sets only its own.
RESET = """
document.querySelectorAll('fieldset input[type=text], fieldset input[type=number], fieldset select')
  .forEach((field) => { field.value = ''; });
document.querySelectorAll('fieldset input[type=checkbox], .card .choose').forEach((box) => { box.checked = false; });
for (const [id, value] of Object.entries(arguments[0])) document.getElementById(id).value = value;
"""


def card_failures(shown, native_report, file):
    """What a card shows differently from the native program's --json of its file."""
    failures = []
    expected = json.loads(native_report["stdout"])
    if [entry["path"] for entry in shown["entries"]] != [report["path"] for report in expected]:
        return [f"{file}: the card shows {[e['path'] for e in shown['entries']]}, not {[r['path'] for r in expected]}"]
    if shown["stderr"] != native_report["stderr"]:
        failures.append(f"{file}: the card says {shown['stderr']!r}, the program {native_report['stderr']!r}")
    for entry, report in zip(shown["entries"], expected):
        keys = entry["keys"]
        wanted = {key: report[key] for key in ("name", "date", "size", "rom_id", "nation", "tos_version", "tos_date")
                  if key in report}
        dump = report.get("dump")
        if dump:
            wanted.update({key: dump[key] for key in ("crc32", "md5", "sha1", "video", "emutos_version") if dump[key]})
            wanted["kind"] = dump["kind_text"]
            if dump["runs_on"]:
                wanted["runs_on"] = dump["runs_on"]["text"]
            problems = [f"{problem['code']}: {problem['text']}" for problem in dump["problems"]]
            frontends = [f"{fit['name']}: {fit['text']}" for fit in dump["frontends"] or []]
            if (entry["verdict"], entry["problems"], entry["frontends"]) != (dump["verdict"], problems, frontends):
                failures.append(f"{report['path']}: the card shows {entry['verdict']}, {entry['problems']}, "
                                f"{entry['frontends']}; the program {dump['verdict']}, {problems}, {frontends}")
            for row in dump["known"] or []:
                if row["version"] not in keys.get("known", "") or row["source"] not in keys.get("known", ""):
                    failures.append(f"{report['path']}: the card's known dump {keys.get('known')!r} lacks {row}")
        if "error" in report and report["error"] not in keys.get("error", ""):
            failures.append(f"{report['path']}: the card's error {keys.get('error')!r} is not {report['error']!r}")
        for key, value in wanted.items():
            if keys.get(key) != value:
                failures.append(f"{report['path']}: the card's {key} is {keys.get(key)!r}, the program's {value!r}")
    return failures


def downloaded(folder, name, timeout=30):
    """The bytes of the file the browser saved as `name`, once whole."""
    path = os.path.join(folder, name)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path) and not any(found.endswith(".crdownload") for found in os.listdir(folder)):
            with open(path, "rb") as file:
                return file.read()
        time.sleep(0.05)
    raise AssertionError(f"the browser saved no {name} in {timeout} s: {os.listdir(folder)}")


def press(driver, button):
    """Presses a card's button or one for the ticked cards; waits for its result."""
    before = driver.execute_script("statusSeen.length = 0; " + SETTLED)
    if isinstance(button, tuple):
        found = driver.find_element(By.CSS_SELECTOR, f'.card[data-file="{button[0]}"] button[data-action="{button[1]}"]')
    else:
        found = driver.find_element(By.ID, button)
    found.click()
    WebDriverWait(driver, 60).until(lambda d: (d.execute_script(SETTLED) or 0) > (before or 0))
    return dict(driver.execute_script(NEWEST), working=driver.execute_script(
        "return statusSeen.some((text) => text.startsWith('Working: '))"))


def action_failures(driver, cli, inputs, work, downloads, case):
    name, ticked, options, button, args = case
    failures = []
    driver.execute_script(RESET, options)
    for file in ticked:
        driver.find_element(By.CSS_SELECTOR, f'.card[data-file="{file}"] .choose').click()
    began = time.time()
    got = press(driver, button)
    expected = native(cli, inputs, args, work)
    for part in ("stdout", "stderr"):
        got[part], expected[part] = now_masked((got[part], expected[part]), began, time.time())
    if not got["working"]:
        failures.append(f"{name}: the page never said it was working before it ran")
    for part in ("status", "stdout", "stderr"):
        if got[part] != expected[part]:
            failures.append(f"{name} from the page: {part} is {got[part]!r}, the native program's {expected[part]!r}")
    if not expected["files"]:
        if got["download"] is not None:
            failures.append(f"{name}: the page offers {got['download']}, the native program wrote nothing")
        if not expected["stderr"] and not expected["stdout"]:
            failures.append(f"{name}: the native program said nothing; the case tests nothing")
        return failures
    if got["download"] is None:
        return failures + [f"{name}: the page offers no download of {sorted(expected['files'])}"]
    for stale in os.listdir(downloads):
        os.remove(os.path.join(downloads, stale))
    driver.find_element(By.CSS_SELECTOR, "#results .result a.download").click()
    data = downloaded(downloads, got["download"])
    if len(expected["files"]) == 1:
        [(written, want)] = expected["files"].items()
        if (got["download"], data) != (os.path.basename(written), want):
            failures.append(f"{name}: the page's {got['download']} ({len(data)} bytes) is not the native {written}")
        return failures
    # Several files, one zip: read back by Python's zipfile, and by the
    # page's own audit as the native program audits it.
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            members = {member: archive.read(member) for member in archive.namelist()}
    except zipfile.BadZipFile as error:
        return failures + [f"{name}: Python's zipfile cannot read {got['download']}: {error}"]
    if members != expected["files"]:
        failures.append(f"{name}: {got['download']} holds {sorted(members)}, the native program wrote "
                        f"{sorted(expected['files'])} (or their bytes differ)")
    audited = driver.execute_async_script(RUN, ["audit", got["download"]],
                                          {got["download"]: base64.b64encode(data).decode()}, DATE * 1000)
    natively = native(cli, {got["download"]: data}, ["audit", got["download"]], work)
    if (audited.get("status"), audited.get("stdout")) != (natively["status"], natively["stdout"]) or not natively["stdout"]:
        failures.append(f"{name}: the page's audit of its own {got['download']} gives {audited!r}, not {natively!r}")
    return failures


def tab_stops(driver, count):
    """Where Tab goes from the top of the page, `count` times."""
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0);")
    stops = []
    for _ in range(count):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        stops.append(tuple(driver.execute_script(
            "const at = document.activeElement, card = at.closest('.card');"
            "return [at.id, card ? card.dataset.file : null, at.dataset.action || at.className];")))
    return stops


def the_page(driver, cli, files, fixture_folder, work, screenshot):
    failures = []
    downloads = os.path.join(work, "downloads")
    os.mkdir(downloads)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    dat = native(cli, files, ["dat", "roms.zip", "-o", "set.dat"], work)["files"]["set.dat"]
    with open(os.path.join(fixture_folder, "set.dat"), "wb") as file:
        file.write(dat)
    os.utime(os.path.join(fixture_folder, "set.dat"), (DATE, DATE))
    inputs = dict(files, **{"set.dat": dat})
    driver.find_element(By.ID, "files").send_keys("\n".join(os.path.join(fixture_folder, name) for name in CHOSEN))
    WebDriverWait(driver, 60).until(
        lambda d: d.execute_script("return document.querySelectorAll('.card').length") == len(CHOSEN)
        and d.execute_script("return document.body.getAttribute('aria-busy') === null"))
    cards = driver.execute_script(CARDS)
    if [card["file"] for card in cards] != CHOSEN:
        failures.append(f"the cards are {[card['file'] for card in cards]}, not {CHOSEN}")
    for card in cards:
        failures += card_failures(card, native(cli, inputs, ["--json", card["file"]], work), card["file"])
    # No image: the program's own words on its card.
    noise = next(card for card in cards if card["file"] == "noise.bin")
    if not any(problem.startswith("not-tos: ") for problem in noise["entries"][0]["problems"]):
        failures.append(f"noise.bin's card does not say it is no image: {noise}")

    driver.execute_script(WATCH_STATUS)
    for case in ACTIONS:
        failures += action_failures(driver, cli, inputs, work, downloads, case)

    # The report copied as text and as JSON: the program's own output.
    driver.execute_cdp_cmd("Browser.grantPermissions", {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    for action, args in (("Copy as text", ["tos.img"]), ("Copy as JSON", ["--json", "tos.img"])):
        driver.find_element(By.CSS_SELECTOR, f'.card[data-file="tos.img"] button[data-action="{action}"]').click()
        WebDriverWait(driver, 60).until(
            lambda d: d.find_element(By.ID, "status").text.startswith(("Copied", "The browser would not")))
        copied = driver.execute_async_script("navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('failed: ' + e))")
        expected = native(cli, inputs, args, work)
        if copied != expected["stdout"]:
            failures.append(f"{action}: the clipboard holds {copied[:200]!r}, not the program's {expected['stdout'][:200]!r}")

    driver.execute_script("document.querySelector('details').open = true")
    failures += [f"too little contrast: {low}" for low in driver.execute_script(LOW_CONTRAST)]

    # With the keyboard alone: Tab reaches the file chooser and every card's
    # ticking box and buttons; Space ticks, Enter presses.
    stops = tab_stops(driver, 40 + 12 * len(CHOSEN))
    if ("files", None, "") not in stops:
        failures.append(f"Tab never reaches the file chooser: {stops[:5]}")
    for file in CHOSEN:
        for action in ("choose", "Split", "Repair", "Store checksums", "Set", "Copy as text", "Copy as JSON", "Remove"):
            if not any(stop[1] == file and stop[2] == action for stop in stops):
                failures.append(f"Tab never reaches {file}'s {action}")
    driver.execute_script(RESET, {})
    box = driver.find_element(By.CSS_SELECTOR, '.card[data-file="swapped.img"] .choose')
    box.send_keys(Keys.SPACE)
    if not box.is_selected():
        failures.append("Space does not tick a card")
    before = driver.execute_script(SETTLED)
    driver.find_element(By.CSS_SELECTOR, '.card[data-file="swapped.img"] button[data-action="Repair"]').send_keys(Keys.ENTER)
    WebDriverWait(driver, 60).until(lambda d: (d.execute_script(SETTLED) or 0) > before)
    if driver.execute_script(NEWEST)["status"] != 0:
        failures.append(f"Enter on Repair: {driver.execute_script(NEWEST)}")

    # A phone's screen, and 200 % zoom of a 720-pixel window: 360 CSS pixels,
    # every card whole, nothing to scroll sideways.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
    width, outside = driver.execute_script(
        "return [document.documentElement.scrollWidth, Array.from(document.querySelectorAll('.card, .result'))"
        ".filter((shown) => { const box = shown.getBoundingClientRect(); return box.left < 0 || box.right > 360; })"
        ".map((shown) => shown.dataset.file || shown.dataset.command)];")
    if width > 360 or outside:
        failures.append(f"at 360 pixels the page is {width} wide; outside it: {outside}")
    if screenshot:
        driver.execute_script("document.querySelector('details').open = false;"
                              "document.activeElement.blur(); document.querySelector('.card').scrollIntoView();")
        driver.save_screenshot(screenshot.replace(".png", "-phone.png"))
    # Nothing kept for the next visit.
    kept = driver.execute_script("return [localStorage.length, sessionStorage.length, document.cookie]")
    if kept != [0, 0, ""]:
        failures.append(f"the page keeps {kept} (local and session storage, cookies)")

    # A file dropped on the page, anywhere: a card as for a chosen one.
    driver.execute_script("""
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
const carried = new DataTransfer();
carried.items.add(new File([bytes], 'dropped.img', {lastModified: arguments[1]}));
document.querySelector('h1').dispatchEvent(new DragEvent('drop', {dataTransfer: carried, bubbles: true, cancelable: true}));
""", base64.b64encode(files["tos.img"]).decode(), DATE * 1000)
    WebDriverWait(driver, 60).until(lambda d: d.execute_script(
        "const card = document.querySelector('.card[data-file=\"dropped.img\"]');"
        "return card && card.querySelector('[data-key=name]') && document.body.getAttribute('aria-busy') === null"))
    shown = next(card for card in driver.execute_script(CARDS) if card["file"] == "dropped.img")
    failures += card_failures(shown, native(cli, {"dropped.img": files["tos.img"]}, ["--json", "dropped.img"], work),
                              "dropped.img")
    if screenshot:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1000, "height": 1300, "deviceScaleFactor": 1, "mobile": False})
        driver.execute_script("document.querySelector('details').open = false;"
                              "document.activeElement.blur(); window.scrollTo(0, 0);")
        driver.save_screenshot(screenshot)
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    return failures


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
    # A fifth argument: where to save a picture of the page in use (the README's).
    screenshot = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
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
                began = time.time()
                expected = native(cli, inputs, args, work)
                encoded = {key: base64.b64encode(data).decode() for key, data in inputs.items()}
                got = driver.execute_async_script(RUN, args, encoded, DATE * 1000)
                if "error" not in got:
                    for part in ("stdout", "stderr"):
                        got[part], expected[part] = now_masked((got[part], expected[part]), began, time.time())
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

            # The page a user sees: files chosen in its file input, a card
            # each, its commands run from its buttons.
            failures += the_page(driver, cli, files, fixture_folder, work, screenshot)
            # The log was read above: any request since is one too many.
            failures += [f"using the page, it asked for {other}" for other in requests(driver)]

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
    print(f"{len(CASES)} commands and, from the page's cards and buttons, {len(CHOSEN) + 1} files' cards and "
          f"{len(ACTIONS)} commands compared with the native program: {len(failures)} differences or failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
