#!/usr/bin/env python3
"""The floors of the source tree: a folder includes only folders on its own floor or below.

    floors.py [--root DIR] [--floors FILE]   check: name every upward include and every
                                             include between two folders of one floor that
                                             include each other; exit 1 if any
    floors.py --graph [--root DIR]           print the folder-to-folder include graph

The floors come from scripts/floors.txt (one line per floor, lowest first: "N: folder ...").
A source file belongs to the longest folder of the table that holds it; a quoted include is
looked up as the compiler does (beside the file, then under platform/, then at the top) and
belongs to the folder that holds the file found.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.inc')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# Folders that hold no source of the system (build trees, data, documentation).
SKIPPED = {'.git', 'build', 'data', 'docs', 'samples', 'scripts', 'cmake'}
SEARCH_PATH = ('platform', '.')


def read_floors(path):
    """{folder: floor} from the floors table; a folder named twice is an error."""
    floors = {}
    with open(path, encoding='utf-8') as table:
        for number, line in enumerate(table, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            level, _, folders = line.partition(':')
            if not level.strip().isdigit() or not folders.split():
                sys.exit(f'{path}:{number}: expected "FLOOR: folder ...", got "{line}"')
            for folder in folders.split():
                folder = folder.strip('/')
                if folder in floors:
                    sys.exit(f'{path}:{number}: {folder} is already on floor {floors[folder]}')
                floors[folder] = int(level)
    return floors


def owner(path, floors):
    """The longest folder of the table that holds PATH (relative, '/'-separated), or None."""
    parts = path.split('/')
    for length in range(len(parts) - 1, 0, -1):
        folder = '/'.join(parts[:length])
        if folder in floors:
            return folder
    return None


def sources(root):
    for directory, subdirs, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        if relative == '.':
            subdirs[:] = [d for d in subdirs if d not in SKIPPED and not d.startswith('.')]
        subdirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(relative, name)).replace(os.sep, '/')


def resolve(root, source, target):
    """Where the compiler finds the quoted include TARGET of SOURCE (relative path), or None."""
    candidates = [os.path.join(os.path.dirname(source), target)]
    candidates += [os.path.join(prefix, target) for prefix in SEARCH_PATH]
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if not candidate.startswith('..') and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, '/')
    return None


def includes(root, floors):
    """(source, line, include text, from folder, to folder) for every include between folders."""
    for source in sources(root):
        home = owner(source, floors)
        if home is None:
            continue
        with open(os.path.join(root, source), encoding='utf-8', errors='replace') as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                found = resolve(root, source, match.group(1))
                target = owner(found, floors) if found else None
                if target and target != home:
                    yield source, number, match.group(0).strip(), home, target


def unplaced(root, floors):
    """Top folders and platform/ subfolders holding sources that the table does not name."""
    missing = set()
    for source in sources(root):
        if owner(source, floors) is None and '/' in source:
            parts = source.split('/')
            missing.add('/'.join(parts[:2]) if parts[0] == 'platform' and len(parts) > 2 else parts[0])
    return sorted(missing)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--floors', default=None)
    parser.add_argument('--graph', action='store_true')
    args = parser.parse_args()
    floors = read_floors(args.floors or os.path.join(args.root, 'scripts', 'floors.txt'))

    if args.graph:
        edges = {}
        for _, _, _, home, target in includes(args.root, floors):
            edges[(home, target)] = edges.get((home, target), 0) + 1
        for (home, target), count in sorted(edges.items()):
            mark = '  UP' if floors[target] > floors[home] else ''
            print(f'{home} -> {target} {count}{mark}')
        return 0

    failures = [f'{folder}: a folder with sources that scripts/floors.txt does not place'
                for folder in unplaced(args.root, floors)]
    found = list(includes(args.root, floors))
    pairs = {(home, target) for _, _, _, home, target in found}
    circles = set()
    for source, number, text, home, target in found:
        if floors[target] > floors[home]:
            failures.append(f'{source}:{number}: {text}: {home} (floor {floors[home]}) '
                            f'includes {target} (floor {floors[target]})')
        elif floors[target] == floors[home] and (target, home) in pairs:
            # A circle is one fault: named once, at the first include of it found.
            if frozenset((home, target)) not in circles:
                circles.add(frozenset((home, target)))
                failures.append(f'{source}:{number}: {text}: {home} and {target} include each other')
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
