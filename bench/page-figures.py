#!/usr/bin/python3
"""The page against the native console program on the same files, in
headless Chromium: the report of a folder of fifty dumps (--json), the audit
of a collection of 2,000 images (half of them in zip archives), the time from
opening the page from disk to Quenlow.ready, and the page's size. Prints the
median of ROUNDS rounds of each, page time over native time, and whether the
page's output was the native program's byte for byte.

A file's bytes are read into the page once, before anything is timed. What
Quenlow.run adds to the command (laying the files out in its in-memory
folder, and reading them back to find what the command wrote) is measured on
its own, by a run of --version over the same files, and shown beside the
run's whole time. A benchmark: nothing fails on a time.

    page-figures.py PAGE QUENLOW-CLI QUENLOW-BENCHMARKS [ROUNDS]
"""
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
import collection  # noqa: E402
from page_test import READY, browser  # noqa: E402

# Reads the files chosen in the input made for them into window.benchmarkFiles,
# under `folder`, with their dates.
READ_FILES = """
const [folder, done] = arguments;
const chosen = [...document.getElementById('benchmark-files').files];
Promise.all(chosen.map((file) => file.arrayBuffer().then((bytes) => [file, new Uint8Array(bytes)]))).then((read) => {
  const set = {files: {}, dates: {}};
  for (const [file, bytes] of read) {
    set.files[folder + '/' + file.name] = bytes;
    set.dates[folder + '/' + file.name] = file.lastModified;
  }
  (window.benchmarkFiles = window.benchmarkFiles || {})[folder] = set;
  done(read.length);
}, (error) => done('failed: ' + error));
"""

# One Quenlow.run over a set read before: its time in milliseconds and its
# standard output.
RUN = """
const [args, folder, done] = arguments;
const set = window.benchmarkFiles[folder];
const began = performance.now();
Quenlow.run(args, set.files, set.dates).then(
  (result) => done({ms: performance.now() - began, status: result.status, stdout: result.stdout}),
  (error) => done({failed: String(error)}));
"""


def native_ms(command, work):
    began = time.perf_counter()
    done = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, check=False)
    return (time.perf_counter() - began) * 1000, done.stdout.decode()


def page_run(driver, args, folder):
    result = driver.execute_async_script(RUN, args, folder)
    if "failed" in result:
        raise RuntimeError(f"quenlow-cli {' '.join(args)} in the page: {result['failed']}")
    return result


def choose(driver, work, folder):
    """Reads WORK/FOLDER's files into the page through a file input, as a
    user's choice would give them."""
    driver.execute_script("""
      const input = document.createElement('input');
      input.type = 'file'; input.multiple = true; input.id = 'benchmark-files'; input.hidden = true;
      document.body.append(input);""")
    paths = sorted(str(path) for path in (work / folder).iterdir())
    driver.find_element(By.ID, "benchmark-files").send_keys("\n".join(paths))
    count = driver.execute_async_script(READ_FILES, folder)
    if count != len(paths):
        raise RuntimeError(f"{folder}: the page read {count} of {len(paths)} files")
    driver.execute_script("document.getElementById('benchmark-files').remove();")


def main():
    page, cli, benchmarks = (pathlib.Path(argument).resolve() for argument in sys.argv[1:4])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    work = pathlib.Path(tempfile.mkdtemp())
    try:
        (work / "fifty").mkdir()
        subprocess.run([benchmarks, "--write-fifty", work / "fifty"], check=True)
        collection.write(str(work))
        cases = [("the report of 50 dumps (--json)", ["--json", "fifty"], "fifty"),
                 ("the audit of 2,000 images (1,000 loose, 1,000 in 200 zip archives)",
                  ["audit", "--json", "collection"], "collection")]

        driver = browser()
        driver.set_script_timeout(900)
        try:
            address = page.as_uri()
            ready = []
            started = []
            for _ in range(rounds + 1):
                driver.get(address)
                ready.append(driver.execute_async_script(READY))
                started.append(native_ms([cli, "--help"], work)[0])
            if not all(isinstance(ms, (int, float)) for ms in ready):
                raise RuntimeError(f"the page did not become ready: {ready}")
            for _, _, folder in cases:
                choose(driver, work, folder)

            print(f"The page against quenlow-cli on {processor()}, median of {rounds} rounds "
                  "(after one warm-up round):")
            size = page.stat().st_size
            print(f"  the page: {size:,} bytes ({size / 2**20:.2f} MiB)")
            ready_ms, started_ms = statistics.median(ready[1:]), statistics.median(started[1:])
            print(f"  opened from disk until Quenlow.ready: {ready_ms:.0f} ms "
                  f"(quenlow-cli --help, a whole run: {started_ms:.1f} ms)")
            for label, args, folder in cases:
                native, whole, lay_out = [], [], []
                same = True
                for round_ in range(rounds + 1):
                    ms, expected = native_ms([cli, *args], work)
                    result = page_run(driver, args, folder)
                    same = same and result["stdout"] == expected
                    overhead = page_run(driver, ["--version"], folder)
                    if round_ > 0:
                        native.append(ms)
                        whole.append(result["ms"])
                        lay_out.append(overhead["ms"])
                n, w, o = statistics.median(native), statistics.median(whole), statistics.median(lay_out)
                print(f"  {label}:")
                print(f"    native {n:.0f} ms; the page's Quenlow.run {w:.0f} ms, of which laying the files "
                      f"out and reading them back (a run of --version over them) {o:.0f} ms")
                print(f"    page / native: {w / n:.2f} with the lay-out, {(w - o) / n:.2f} without it; "
                      f"output {'the same' if same else 'DIFFERENT'} byte for byte")
        finally:
            driver.quit()
    finally:
        subprocess.run(["rm", "-rf", str(work)], check=True)


def processor():
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                name = line.split(":", 1)[1].strip()
                break
        else:
            name = "an unnamed processor"
    return f"{name}, {os.cpu_count()} cores"


if __name__ == "__main__":
    main()
