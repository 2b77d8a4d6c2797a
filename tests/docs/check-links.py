#!/usr/bin/env python3
"""Checks that every relative link of README.md and docs/*.md leads to a file,
and every #anchor to a heading of the document it names, as GitHub makes
anchors of headings.

usage: check-links.py REPOSITORY
"""
import os
import re
import sys

# The shared module is imported from the source tree, which a test leaves as
# it was: no __pycache__ beside it.
sys.dont_write_bytecode = True
from documents import documents, finish  # noqa: E402

FENCE = re.compile(r'^```.*?^```$', re.S | re.M)
CODE_SPAN = re.compile(r'`[^`]*`')
LINK = re.compile(r'\]\(([^)\s]+)\)')


def prose(path):
    """The document without its code blocks, where neither a "# " line nor a
    "](...)" is markup."""
    with open(path, encoding='utf-8') as text:
        return FENCE.sub('', text.read())


def anchors(path):
    """GitHub's anchors: the heading in lower case, without punctuation,
    spaces as hyphens, and -1, -2, ... after a heading's repeats."""
    found = set()
    for line in prose(path).splitlines():
        heading = re.match(r'#{1,6} +(.*?) *#* *$', line)
        if not heading:
            continue
        slug = re.sub(r'[^\w\- ]', '', heading.group(1).lower()).replace(' ', '-')
        anchor, repeat = slug, 0
        while anchor in found:
            repeat += 1
            anchor = f'{slug}-{repeat}'
        found.add(anchor)
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    repository = os.path.abspath(sys.argv[1])
    checked = bad = 0
    for document in documents(repository):
        name = os.path.relpath(document, repository)
        for target in LINK.findall(CODE_SPAN.sub('', prose(document))):
            if re.match(r'[a-z][a-z0-9+.-]*:', target):
                continue  # a web address, checked by nobody here
            checked += 1
            path, _, anchor = target.partition('#')
            full = os.path.normpath(os.path.join(os.path.dirname(document), path)) if path else document
            if not os.path.isfile(full):
                print(f'{name}: the link ({target}) leads to no file')
                bad += 1
            elif anchor and full.endswith('.md') and anchor not in anchors(full):
                print(f'{name}: the link ({target}) names no heading of {os.path.relpath(full, repository)}')
                bad += 1
    finish('check-links.py', checked, bad, f'{checked} links checked, {bad} lead nowhere')


if __name__ == '__main__':
    main()
