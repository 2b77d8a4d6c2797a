"""What check-examples.py and check-links.py share: the documents a user
reads, and how a check ends."""
import glob
import os
import sys


def documents(repository):
    """README.md and the guides in docs/."""
    return [os.path.join(repository, 'README.md')] + sorted(glob.glob(os.path.join(repository, 'docs', '*.md')))


def finish(program, checked, failed, summary):
    """Prints the summary and exits: 1 when anything failed, and when nothing
    was found to check, since a check of nothing proves nothing."""
    print(summary)
    if checked == 0:
        sys.exit(f'{program}: nothing found to check in the documents')
    sys.exit(1 if failed else 0)
