#!/usr/bin/env python3
"""scripts/heldout-check.py's token comparison: a re-wrap is no meaning change."""
import importlib.util
import os
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'heldout-check.py')
spec = importlib.util.spec_from_file_location('heldout_check', SCRIPT)
heldout = importlib.util.module_from_spec(spec)
spec.loader.exec_module(heldout)


class Tokens(unittest.TestCase):
    SOURCE = b" IF A > B THEN\n   X = 'AB CD'B; /* a  note */\n"

    def test_layouts_of_the_same_tokens_compare_equal(self):
        rewraps = [
            b"IF A>B THEN X='AB CD'B;/* a note */",
            b" if a > b\nthen x = 'AB\n  CD'b;\n /* a\n    note */",
        ]
        for text in rewraps:
            with self.subTest(text=text):
                self.assertEqual(heldout.tokens(text), heldout.tokens(self.SOURCE))

    def test_other_tokens_differ(self):
        changes = [
            b" IF A >= B THEN X = 'AB CD'B; /* a note */",   # another operator
            b" IF A > B THEN X = 'ab cd'B; /* a note */",    # a constant's case counts
            b" IF A > B THEN X = 'AB CD'X; /* a note */",    # another suffix
            b" IF A > B THEN; X = 'AB CD'B; /* a note */",   # the statement moved out of the IF
            b" IF A > B THEN X = 'AB CD'B;",                 # the comment lost
            b" IF A > B THEN X = 'AB CD''B'; /* a note */",  # a quote inside the constant
        ]
        for text in changes:
            with self.subTest(text=text):
                self.assertNotEqual(heldout.tokens(text), heldout.tokens(self.SOURCE))


if __name__ == '__main__':
    unittest.main()
