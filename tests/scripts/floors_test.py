#!/usr/bin/env python3
"""scripts/floors.py on small trees of its own: what it lets pass and what it names."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'floors.py')

FLOORS = """# lowest first
0: platform/base
1: Model
2: Rules Export
3: Host
"""

# A tree whose folders all include downward or sideways without a circle.
CLEAN = {
    'platform/base/Text.h': '#pragma once\n',
    'platform/base/Text.cpp': '#include "base/Text.h"\n',
    'Model/Node.h': '#pragma once\n#include "base/Text.h"\n',
    'Model/Node.cpp': '#include "Node.h"\n#include <vector>\n',
    'Rules/Run.cpp': '#include "Model/Node.h"\n#include "Export/Write.h"\n',
    'Export/Write.h': '#pragma once\n#include "Model/Node.h"\n',
    'Host/main.cpp': '#include "Rules/Run.h"\n#include "Model/Node.h"\n#include "Missing/Gone.h"\n',
    'Rules/Run.h': '#pragma once\n',
}


def run(files, floors=FLOORS):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**files, 'scripts/floors.txt': floors}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as out:
                out.write(text)
        done = subprocess.run([sys.executable, SCRIPT, '--root', root], capture_output=True, text=True)
        return done.returncode, done.stderr


class FloorsTest(unittest.TestCase):
    def test_a_tree_that_points_one_way_passes(self):
        self.assertEqual(run(CLEAN), (0, ''))

    def test_each_wrong_include_fails_naming_file_line_and_include(self):
        cases = [
            ('platform up to the model, through the platform search path',
             'platform/base/Text.cpp', '#include "base/Text.h"\n#include "Model/Node.h"\n',
             'platform/base/Text.cpp:2: #include "Model/Node.h": platform/base (floor 0) includes Model (floor 1)'),
            ('a relative include that climbs into another folder',
             'Model/Node.cpp', '#include "Node.h"\n\n#include "../Rules/Run.h"\n',
             'Model/Node.cpp:3: #include "../Rules/Run.h": Model (floor 1) includes Rules (floor 2)'),
            ('two folders of one floor including each other',
             'Export/Write.h', '#pragma once\n#  include "Rules/Run.h"\n',
             'Export/Write.h:2: #  include "Rules/Run.h": Export and Rules include each other'),
            ('a folder of sources the table does not place',
             'Tools/Lint.cpp', '#include "Host/main.h"\n',
             'Tools: a folder with sources that scripts/floors.txt does not place'),
        ]
        for what, path, text, message in cases:
            with self.subTest(what):
                status, errors = run({**CLEAN, path: text})
                self.assertEqual(status, 1)
                # One message for the fault, none for the includes around it.
                self.assertEqual(errors.splitlines(), [message])

    def test_a_malformed_table_is_rejected(self):
        for what, floors in [('no floor number', 'Model\n'), ('a folder on two floors', '0: Model\n1: Model\n')]:
            with self.subTest(what):
                status, errors = run(CLEAN, floors)
                self.assertNotEqual(status, 0)
                self.assertIn('floors.txt:', errors)


if __name__ == '__main__':
    unittest.main()
