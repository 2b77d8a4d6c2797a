#!/usr/bin/env python3
"""Runs every example of README.md and docs/*.md and compares its output with
the output shown.

An example is a line "$ COMMAND" in a plain code block (a trailing backslash
continues it), followed by what the user sees, standard output and standard
error together, up to the next "$ " line or the end of the block. In what is
shown, a line "..." stands for any number of lines, and "..." within a line
for any text. "$ echo $?" shows the exit status of the command before it.

Each document's examples run in order, in a fresh temporary folder holding
a copy of the files make-example-files.py writes, with TZ=UTC and the given
quenlow-cli first on PATH. A block after the comment <!-- not run: REASON -->
is skipped, and said so.

usage: check-examples.py QUENLOW_CLI REPOSITORY
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The shared module is imported from the source tree, which a test leaves as
# it was: no __pycache__ beside it.
sys.dont_write_bytecode = True
from documents import documents, finish  # noqa: E402

COMMAND_TIMEOUT_SECONDS = 120
FENCE = re.compile(r'^```(\w*)\n(.*?)^```$', re.S | re.M)
NOT_RUN = re.compile(r'<!--\s*not run:\s*((?:(?!-->).)*?)\s*-->\s*\Z', re.S)


def examples(text):
    """Yields (line number, command, lines shown) for each example of a
    document, and (line number, None, reason) for each block not run."""
    for fence in FENCE.finditer(text):
        language, body = fence.group(1), fence.group(2)
        if language:
            continue
        first_line = text.count('\n', 0, fence.start()) + 2
        lines = body.splitlines()
        skip = NOT_RUN.search(text, 0, fence.start())
        if skip and any(line.startswith('$ ') for line in lines):
            yield first_line - 1, None, skip.group(1)
            continue
        i = 0
        while i < len(lines):
            if not lines[i].startswith('$ '):
                i += 1
                continue
            line_number = first_line + i
            command = lines[i][2:]
            i += 1
            while command.endswith('\\') and i < len(lines):
                command = command[:-1] + ' ' + lines[i].strip()
                i += 1
            shown = []
            while i < len(lines) and not lines[i].startswith('$ '):
                shown.append(lines[i])
                i += 1
            yield line_number, command, shown


def line_matches(shown, got):
    if '...' not in shown:
        return shown == got
    pattern = '.*'.join(re.escape(part) for part in shown.split('...'))
    return re.fullmatch(pattern, got) is not None


def output_matches(shown, got):
    """Whether the lines got fit the lines shown, a line "..." taking any
    number of lines."""
    ends = {0}  # the numbers of lines got that the lines shown so far can take
    for line in shown:
        if line == '...':
            ends = set(range(min(ends), len(got) + 1)) if ends else set()
        else:
            ends = {j + 1 for j in ends if j < len(got) and line_matches(line, got[j])}
    return len(got) in ends


def check_document(document, cli_folder, example_files, repository):
    """Runs one document's examples; returns (commands run, failures)."""
    name = os.path.relpath(document, repository)
    with open(document, encoding='utf-8') as text_file:
        text = text_file.read()
    found = list(examples(text))
    if not found:
        return 0, 0
    environment = dict(os.environ, PATH=cli_folder + os.pathsep + os.environ.get('PATH', ''),
                       TZ='UTC', LC_ALL='C.UTF-8')
    run = failures = 0
    with tempfile.TemporaryDirectory(prefix='quenlow-examples-') as folder:
        # copy2 keeps the files' times, the "ROM date:" shown.
        shutil.copytree(example_files, folder, copy_function=shutil.copy2, dirs_exist_ok=True)
        last_status = 0
        for line_number, command, shown in found:
            where = f'{name}:{line_number}'
            if command is None:
                print(f'skipped {where}: not run: {shown}')
                continue
            run += 1
            if command == 'echo $?':
                got, status = [str(last_status)], 'of the command before'
            else:
                try:
                    result = subprocess.run(command, shell=True, cwd=folder, env=environment,
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                            timeout=COMMAND_TIMEOUT_SECONDS)
                    got = result.stdout.decode('utf-8', 'replace').splitlines()
                    status = last_status = result.returncode
                except subprocess.TimeoutExpired:
                    got, status = [], f'none: stopped after {COMMAND_TIMEOUT_SECONDS} seconds'
            if output_matches(shown, got):
                print(f'ok      {where}: $ {command}')
                continue
            failures += 1
            print(f'FAILED  {where}: $ {command}')
            print('  shown:')
            print(''.join(f'    | {line}\n' for line in shown), end='')
            print(f'  got (exit status {status}):')
            print(''.join(f'    | {line}\n' for line in got), end='')
    return run, failures


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    cli, repository = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.access(cli, os.X_OK):
        sys.exit(f'check-examples.py: {cli} is no program to run')
    make_files = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'make-example-files.py')
    run = failures = 0
    with tempfile.TemporaryDirectory(prefix='quenlow-example-files-') as example_files:
        subprocess.run([sys.executable, make_files, example_files], check=True)
        for document in documents(repository):
            document_run, document_failures = check_document(document, os.path.dirname(cli), example_files,
                                                             repository)
            run += document_run
            failures += document_failures
    finish('check-examples.py', run, failures, f'{run} examples run, {failures} failed')


if __name__ == '__main__':
    main()
