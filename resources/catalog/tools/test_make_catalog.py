#!/usr/bin/env python3
"""The generator's refusals: a source with a wrong measure, tie or pitch
must stop the generator rather than write wrong music."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_catalog  # noqa: E402

HEADER = """title: T
composer: C
section: S
book: B
score: musicxml
key: 0
mode: major
time: 3/4
tempo: 4=90
"""


def piece(body, header=HEADER):
    with tempfile.NamedTemporaryFile("w", suffix=".notes", delete=False, encoding="utf-8") as f:
        f.write(header + body)
    try:
        return make_catalog.parse_piece(f.name)
    finally:
        os.unlink(f.name)


class Refusals(unittest.TestCase):
    def test_bad_sources_are_refused(self):
        cases = {
            "short measure": "RH: c4/4 d4 |\nLH: R |\n",
            "long measure": "RH: c4/4 d4 e4 f4 |\nLH: R |\n",
            "pickup of the wrong length": "RH: c4/4 | d4/2. |\nLH: r/8 | R |\n",
            "hands of different lengths": "RH: c4/2. | d4/2. |\nLH: R |\n",
            "tie to another pitch": "RH: c4/4~ d4/2 |\nLH: R |\n",
            "tie past the end": "RH: c4/2.~ |\nLH: R |\n",
            "a held pitch struck again": "RH: c4/2. |\nRH2: r/4 c4/2 |\nLH: R |\n",
            "bad pitch": "RH: h4/2. |\nLH: R |\n",
            "bad length": "RH: c4/3 |\nLH: R |\n",
            "one hand only": "RH: c4/2. |\n",
        }
        for name, body in cases.items():
            with self.subTest(name):
                header = HEADER + ("pickup: 4\n" if name.startswith("pickup") else "")
                with self.assertRaises(make_catalog.SourceError):
                    piece(body, header)

    def test_ties_join_notes_across_the_bar(self):
        p = piece("RH: <c4 e4>/2.~ | <c4 e4>/4 g4/2 |\nLH: c3/2.~ | c3/2. |\n")
        starts = sorted(make_catalog.sounding(p["voices"]["RH"]))
        self.assertEqual([(float(s), float(e), k) for s, e, k in starts],
                         [(0.0, 1.0, 60), (0.0, 1.0, 64), (1.0, 1.5, 67)])
        self.assertEqual(len(make_catalog.sounding(p["voices"]["LH"])), 1)


if __name__ == "__main__":
    unittest.main()
