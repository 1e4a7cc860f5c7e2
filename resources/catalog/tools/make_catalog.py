#!/usr/bin/env python3
"""Writes the built-in song catalog from its sources.

    make_catalog.py [--out DIR]   write the catalog (default: the folder above tools/)
    make_catalog.py --check       write it to a temporary folder and compare it
                                  with the committed files; exit 1 on a difference

Sources: sources/catalog.json lists the books, their songs in order and the
default favourites; sources/<book folder>/<id>.notes holds one piece each.

A .notes file has "name: value" header lines and then the voices, each
line starting with the voice's name (RH, RH2 on the upper staff; LH, LH2 on
the lower staff); lines of the same voice are joined.  A voice is a list of
tokens with "|" between measures:

    c#5/8.   a note: letter, accidentals (# or b, doubled for double), octave
             (c4 is middle C), then "/" and the length (1 2 4 8 16 32) with
             dots; without "/length" the previous length holds
    <c4 e4 g4>/2   a chord; "~" after a note or after ">" ties into the next
    r/4      a rest
    R        a rest of the whole measure

Header lines: title, composer, section, book (the folder), score (mxl,
musicxml or none), key (fifths, -7 to 7), mode (major/minor), time (3/4),
tempo ("4=112" or "4.=60": beat unit and beats per minute) and pickup (the
length of an incomplete first measure, "8" or "4." ...).

Only the Python standard library is used, and the output is a pure
function of the sources: the files are committed and a test regenerates
them byte for byte.
"""

import argparse
import filecmp
import json
import os
import re
import struct
import sys
import tempfile
import zipfile
from fractions import Fraction

DIVISIONS = 24          # per quarter note in the scores
TICKS = 480             # per quarter note in the MIDI files
VOICES = {"RH": (1, 1), "RH2": (2, 1), "LH": (5, 2), "LH2": (6, 2)}  # voice number, staff
VELOCITY = {1: 80, 2: 64}
CHANNEL = {1: 0, 2: 1}
TYPES = {1: "whole", 2: "half", 4: "quarter", 8: "eighth", 16: "16th", 32: "32nd"}
STEPS = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}
SHARP_ORDER = "FCGDAEB"
ACCIDENTALS = {-2: "flat-flat", -1: "flat", 0: "natural", 1: "sharp", 2: "double-sharp"}
RIGHTS = "Public domain work. This edition: CC0 1.0, the Clavern project."

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class SourceError(Exception):
    pass


def length_of(text, where):
    m = re.fullmatch(r"(1|2|4|8|16|32)(\.*)", text)
    if not m:
        raise SourceError(f"{where}: bad length '{text}'")
    base = int(m.group(1))
    dots = len(m.group(2))
    value = Fraction(1, base)
    add = value
    for _ in range(dots):
        add /= 2
        value += add
    return value, base, dots  # value in whole notes


class Note:
    """One written note or rest of one voice."""

    def __init__(self, pitches, value, base, dots, ties, rest=False, measure_rest=False):
        self.pitches = pitches      # list of (step letter, alter, octave)
        self.value = value          # whole notes
        self.base = base
        self.dots = dots
        self.ties = ties            # per pitch: tied into the next note
        self.rest = rest
        self.measure_rest = measure_rest
        self.tied_from = [False] * len(pitches)
        self.start = Fraction(0)    # whole notes from the start of the piece
        self.beams = {}


def parse_pitch(text, where):
    m = re.fullmatch(r"([a-g])(##|#|bb|b)?(\d)(~?)", text)
    if not m:
        raise SourceError(f"{where}: bad pitch '{text}'")
    acc = m.group(2) or ""
    alter = {"": 0, "#": 1, "##": 2, "b": -1, "bb": -2}[acc]
    return (m.group(1), alter, int(m.group(3))), m.group(4) == "~"


def midi_number(pitch):
    step, alter, octave = pitch
    return (octave + 1) * 12 + STEPS[step] + alter


def parse_voice(name, text, measure_len, pickup, where):
    measures = []
    current = []
    last = None
    tokens = re.findall(r"<[^>]*>\S*|\S+", text)
    for tok in tokens:
        if tok == "|":
            measures.append(current)
            current = []
            continue
        if tok == "R":
            current.append(Note([], None, None, 0, [], rest=True, measure_rest=True))
            continue
        body, slash, length = tok.partition("/")
        if slash:
            last = length_of(length.rstrip("~"), where)
            if length.endswith("~"):
                body += "~"
        if last is None:
            raise SourceError(f"{where}: {name}: first note without a length")
        value, base, dots = last
        if body == "r":
            current.append(Note([], value, base, dots, [], rest=True))
            continue
        if body.startswith("<"):
            inner, _, after = body[1:].partition(">")
            all_tied = after == "~"
            if after not in ("", "~"):
                raise SourceError(f"{where}: bad chord '{tok}'")
            parsed = [parse_pitch(p, where) for p in inner.split()]
            pitches = [p for p, _ in parsed]
            ties = [t or all_tied for _, t in parsed]
        else:
            p, t = parse_pitch(body, where)
            pitches, ties = [p], [t]
        current.append(Note(pitches, value, base, dots, ties))
    if current:
        measures.append(current)
    for i, m in enumerate(measures):
        expected = pickup if (i == 0 and pickup) else measure_len
        for n in m:
            if n.measure_rest:
                if len(m) != 1:
                    raise SourceError(f"{where}: {name}: R must fill measure {i + 1} alone")
                n.value = expected
        total = sum((n.value for n in m), Fraction(0))
        if total != expected:
            raise SourceError(f"{where}: {name}: measure {i + 1} lasts {total}, expected {expected}")
    return measures


def parse_piece(path):
    header = {}
    voices = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("%", 1)[0].strip()
            if not line:
                continue
            key, sep, value = line.partition(":")
            if not sep:
                raise SourceError(f"{path}:{number}: expected 'name: value'")
            key = key.strip()
            if key in VOICES:
                voices[key] = voices.get(key, "") + " " + value
            else:
                header[key] = value.strip()
    for required in ("title", "composer", "section", "book", "score", "key", "mode", "time", "tempo"):
        if required not in header:
            raise SourceError(f"{path}: missing '{required}'")
    if "RH" not in voices or "LH" not in voices:
        raise SourceError(f"{path}: both RH and LH are needed")
    num, den = (int(x) for x in header["time"].split("/"))
    measure_len = Fraction(num, den)
    pickup = length_of(header["pickup"], path)[0] if header.get("pickup") else Fraction(0)
    unit, bpm = header["tempo"].split("=")
    beat = length_of(unit, path)
    piece = {
        "id": os.path.splitext(os.path.basename(path))[0],
        "header": header,
        "fifths": int(header["key"]),
        "mode": header["mode"],
        "beats": num,
        "beat_type": den,
        "measure_len": measure_len,
        "pickup": pickup,
        "beat_unit": beat,
        "bpm": int(bpm),
        # quarter notes per minute
        "quarter_bpm": Fraction(int(bpm)) * beat[0] * 4,
        "voices": {},
    }
    if piece["quarter_bpm"].denominator != 1:
        raise SourceError(f"{path}: the tempo must be a whole number of quarters per minute")
    counts = set()
    for name in ("RH", "RH2", "LH", "LH2"):
        if name in voices:
            measures = parse_voice(name, voices[name], measure_len, pickup, path)
            piece["voices"][name] = measures
            counts.add(len(measures))
    if len(counts) != 1:
        raise SourceError(f"{path}: the voices have different numbers of measures")
    link_voices(piece, path)
    return piece


def link_voices(piece, where):
    """Sets start times, resolves ties and checks that no pitch of one hand
    sounds twice at once (the MIDI file could not tell the notes apart)."""
    for name, measures in piece["voices"].items():
        t = Fraction(0)
        pending = set()  # pitches the previous note ties into this one
        for m in measures:
            for n in m:
                n.start = t
                t += n.value
                for i, p in enumerate(n.pitches):
                    if midi_number(p) in pending:
                        n.tied_from[i] = True
                        pending.discard(midi_number(p))
                if pending:
                    raise SourceError(f"{where}: {name}: a tie at {n.start} finds no note of its pitch")
                pending = {midi_number(p) for i, p in enumerate(n.pitches) if n.ties[i]}
        if pending:
            raise SourceError(f"{where}: {name}: a tie runs past the end")
    for staff in (1, 2):
        spans = []
        for name, measures in piece["voices"].items():
            if VOICES[name][1] != staff:
                continue
            spans += [(s, e, k) for s, e, k in sounding(measures)]
        spans.sort()
        last_end = {}
        for s, e, k in spans:
            if last_end.get(k, -1) > s:
                raise SourceError(f"{where}: staff {staff}: pitch {k} sounds twice at {s}")
            last_end[k] = e


def sounding(measures):
    """(start, end, midi number) of every sounding note, ties joined."""
    notes = [n for m in measures for n in m]
    open_ = {}
    out = []
    for n in notes:
        for i, p in enumerate(n.pitches):
            k = midi_number(p)
            if n.tied_from[i]:
                start = open_.pop(k)
            else:
                start = n.start
            if n.ties[i]:
                open_[k] = start
            else:
                out.append((start, n.start + n.value, k))
    return out


# ---------------------------------------------------------------- MusicXML

def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def key_alters(fifths):
    alters = {}
    if fifths > 0:
        for s in SHARP_ORDER[:fifths]:
            alters[s.lower()] = 1
    elif fifths < 0:
        for s in reversed(SHARP_ORDER[fifths:]):
            alters[s.lower()] = -1
    return alters


def beat_groups(piece):
    """Length of one beaming group in whole notes."""
    if piece["beat_type"] == 8 and piece["beats"] % 3 == 0:
        return Fraction(3, 8)
    return Fraction(1, piece["beat_type"])


def set_beams(notes, group_len, measure_start):
    """Beams eighths and shorter within each beat; rests break a beam."""
    runs = []
    run = []
    group = None
    for n in notes:
        g = (n.start - measure_start) // group_len
        beamable = not n.rest and n.base is not None and n.base >= 8
        if not beamable or g != group:
            if len(run) > 1:
                runs.append(run)
            run = []
        group = g
        if beamable:
            run.append(n)
    if len(run) > 1:
        runs.append(run)
    for run in runs:
        for level in (1, 2, 3):
            need = 8 * 2 ** (level - 1)
            flags = [n.base >= need for n in run]
            for i, n in enumerate(run):
                if not flags[i]:
                    continue
                prev = i > 0 and flags[i - 1]
                nxt = i + 1 < len(run) and flags[i + 1]
                if level == 1:
                    state = "begin" if not prev else ("continue" if nxt else "end")
                elif prev and nxt:
                    state = "continue"
                elif prev:
                    state = "end"
                elif nxt:
                    state = "begin"
                else:
                    state = "backward hook" if i > 0 else "forward hook"
                n.beams[level] = state


def score_xml(piece):
    h = piece["header"]
    div = Fraction(DIVISIONS * 4)  # per whole note
    out = []
    w = out.append
    w('<?xml version="1.0" encoding="UTF-8" standalone="no"?>')
    w('<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 4.0 Partwise//EN" '
      '"http://www.musicxml.org/dtds/partwise.dtd">')
    w('<score-partwise version="4.0">')
    w(f'  <work><work-title>{esc(h["title"])}</work-title></work>')
    w(f'  <movement-title>{esc(h["section"])}</movement-title>')
    w('  <identification>')
    w(f'    <creator type="composer">{esc(h["composer"])}</creator>')
    w(f'    <rights>{esc(RIGHTS)}</rights>')
    w('    <encoding><software>Clavern catalog generator</software></encoding>')
    w('  </identification>')
    w('  <part-list>')
    w('    <score-part id="P1"><part-name>Piano</part-name>'
      '<score-instrument id="P1-I1"><instrument-name>Piano</instrument-name></score-instrument>'
      '<midi-instrument id="P1-I1"><midi-channel>1</midi-channel><midi-program>1</midi-program></midi-instrument>'
      '</score-part>')
    w('  </part-list>')
    w('  <part id="P1">')
    names = [n for n in ("RH", "RH2", "LH", "LH2") if n in piece["voices"]]
    count = len(piece["voices"]["RH"])
    key = key_alters(piece["fifths"])
    group_len = beat_groups(piece)
    start = Fraction(0)
    for index in range(count):
        number = index if piece["pickup"] else index + 1
        length = piece["pickup"] if (index == 0 and piece["pickup"]) else piece["measure_len"]
        implicit = ' implicit="yes"' if number == 0 else ""
        w(f'    <measure number="{number}"{implicit}>')
        if index == 0:
            w('      <attributes>')
            w(f'        <divisions>{DIVISIONS}</divisions>')
            w(f'        <key><fifths>{piece["fifths"]}</fifths><mode>{piece["mode"]}</mode></key>')
            w(f'        <time><beats>{piece["beats"]}</beats><beat-type>{piece["beat_type"]}</beat-type></time>')
            w('        <staves>2</staves>')
            w('        <clef number="1"><sign>G</sign><line>2</line></clef>')
            w('        <clef number="2"><sign>F</sign><line>4</line></clef>')
            w('      </attributes>')
            unit = piece["beat_unit"]
            dots = "<beat-unit-dot/>" * unit[2]
            w('      <direction placement="above">')
            w(f'        <direction-type><metronome><beat-unit>{TYPES[unit[1]]}</beat-unit>{dots}'
              f'<per-minute>{piece["bpm"]}</per-minute></metronome></direction-type>')
            w('        <staff>1</staff>')
            w(f'        <sound tempo="{piece["quarter_bpm"]}"/>')
            w('      </direction>')
        state = {1: {}, 2: {}}  # staff -> (step, octave) -> alter shown in this measure
        for vi, name in enumerate(names):
            voice, staff = VOICES[name]
            if vi > 0:
                w(f'      <backup><duration>{int(length * div)}</duration></backup>')
            notes = piece["voices"][name][index]
            set_beams(notes, group_len, start)
            for n in notes:
                dur = int(n.value * div)
                if n.rest:
                    w('      <note>')
                    w('        <rest measure="yes"/>' if n.measure_rest else '        <rest/>')
                    w(f'        <duration>{dur}</duration>')
                    w(f'        <voice>{voice}</voice>')
                    if not n.measure_rest:
                        w(f'        <type>{TYPES[n.base]}</type>')
                        for _ in range(n.dots):
                            w('        <dot/>')
                    w(f'        <staff>{staff}</staff>')
                    w('      </note>')
                    continue
                for i, (step, alter, octave) in enumerate(n.pitches):
                    w('      <note>')
                    if i > 0:
                        w('        <chord/>')
                    w('        <pitch>')
                    w(f'          <step>{step.upper()}</step>')
                    if alter:
                        w(f'          <alter>{alter}</alter>')
                    w(f'          <octave>{octave}</octave>')
                    w('        </pitch>')
                    w(f'        <duration>{dur}</duration>')
                    if n.tied_from[i]:
                        w('        <tie type="stop"/>')
                    if n.ties[i]:
                        w('        <tie type="start"/>')
                    w(f'        <voice>{voice}</voice>')
                    w(f'        <type>{TYPES[n.base]}</type>')
                    for _ in range(n.dots):
                        w('        <dot/>')
                    shown = state[staff].get((step, octave), key.get(step, 0))
                    if alter != shown and not n.tied_from[i]:
                        w(f'        <accidental>{ACCIDENTALS[alter]}</accidental>')
                    state[staff][(step, octave)] = alter
                    w(f'        <staff>{staff}</staff>')
                    if i == 0:
                        for level in sorted(n.beams):
                            w(f'        <beam number="{level}">{n.beams[level]}</beam>')
                    ties = []
                    if n.tied_from[i]:
                        ties.append('<tied type="stop"/>')
                    if n.ties[i]:
                        ties.append('<tied type="start"/>')
                    if ties:
                        w(f'        <notations>{"".join(ties)}</notations>')
                    w('      </note>')
        if index == count - 1:
            w('      <barline location="right"><bar-style>light-heavy</bar-style></barline>')
        w('    </measure>')
        start += length
    w('  </part>')
    w('</score-partwise>')
    return ("\n".join(out) + "\n").encode("utf-8")


CONTAINER = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<container>\n'
    '  <rootfiles>\n'
    '    <rootfile full-path="{name}" media-type="application/vnd.recordare.musicxml+xml"/>\n'
    '  </rootfiles>\n'
    '</container>\n')


def mxl_bytes(piece, xml):
    import io
    buf = io.BytesIO()
    name = piece["id"] + ".musicxml"

    def add(zf, entry, data, method):
        info = zipfile.ZipInfo(entry, date_time=(1980, 1, 1, 0, 0, 0))
        info.compress_type = method
        info.external_attr = 0o644 << 16
        info.create_system = 3
        zf.writestr(info, data, compress_type=method, compresslevel=9 if method == zipfile.ZIP_DEFLATED else None)

    with zipfile.ZipFile(buf, "w") as zf:
        add(zf, "mimetype", b"application/vnd.recordare.musicxml", zipfile.ZIP_STORED)
        add(zf, "META-INF/container.xml", CONTAINER.format(name=name).encode("utf-8"), zipfile.ZIP_DEFLATED)
        add(zf, name, xml, zipfile.ZIP_DEFLATED)
    return buf.getvalue()


# ---------------------------------------------------------------- MIDI

def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def meta(kind, payload):
    return bytes([0xFF, kind]) + varlen(len(payload)) + payload


def midi_bytes(piece):
    h = piece["header"]
    ticks_per_whole = TICKS * 4
    count = len(piece["voices"]["RH"])
    end = piece["pickup"] + piece["measure_len"] * (count - (1 if piece["pickup"] else 0))
    end_tick = int(end * ticks_per_whole)
    tempo_us = int(round(Fraction(60_000_000) / piece["quarter_bpm"]))
    denom_pow = piece["beat_type"].bit_length() - 1
    fifths = piece["fifths"] & 0xFF
    conductor = [
        (0, 0, meta(0x03, h["title"].encode("utf-8"))),
        (0, 1, meta(0x58, bytes([piece["beats"], denom_pow, 24, 8]))),
        (0, 2, meta(0x59, bytes([fifths, 1 if piece["mode"] == "minor" else 0]))),
        (0, 3, meta(0x51, tempo_us.to_bytes(3, "big"))),
    ]
    # Every track, the conductor's too, lasts to the end of the last measure.
    tracks = [track_chunk(conductor, end_tick)]
    for staff, name in ((1, "Right Hand"), (2, "Left Hand")):
        ch = CHANNEL[staff]
        events = [
            (0, 0, meta(0x03, name.encode("utf-8"))),
            (0, 1, bytes([0xC0 | ch, 0])),
        ]
        for vname, measures in piece["voices"].items():
            if VOICES[vname][1] != staff:
                continue
            for s, e, k in sounding(measures):
                on = int(s * ticks_per_whole)
                off = int(e * ticks_per_whole)
                events.append((on, 3, bytes([0x90 | ch, k, VELOCITY[staff]])))
                events.append((off, 2, bytes([0x80 | ch, k, 0])))
        events.sort(key=lambda e: (e[0], e[1], e[2]))
        tracks.append(track_chunk(events, end_tick))
    head = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    return head + b"".join(tracks)


def track_chunk(events, end_tick):
    """events: (tick, order, bytes), sorted; an end-of-track closes the track."""
    data = bytearray()
    now = 0
    for tick, _, body in events:
        data += varlen(tick - now) + body
        now = tick
    data += varlen(max(end_tick - now, 0)) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


# ---------------------------------------------------------------- catalog

def json_text(value):
    return (json.dumps(value, ensure_ascii=False, indent=2) + "\n").encode("utf-8")


def build(src_root):
    """Returns {relative path: bytes} of every generated file."""
    with open(os.path.join(src_root, "sources", "catalog.json"), encoding="utf-8") as f:
        catalog = json.load(f)
    files = {}
    index = []
    ids = set()
    for book in catalog["books"]:
        folder = book["BaseFolder"]
        songs = []
        for song_id in book["Songs"]:
            path = os.path.join(src_root, "sources", folder, song_id + ".notes")
            piece = parse_piece(path)
            h = piece["header"]
            if h["book"] != folder:
                raise SourceError(f"{path}: book '{h['book']}' is not '{folder}'")
            if song_id in ids:
                raise SourceError(f"{path}: the id {song_id} is used twice")
            ids.add(song_id)
            midi_name = song_id + ".mid"
            files[f"songs/{folder}/{midi_name}"] = midi_bytes(piece)
            entry = {"Id": song_id, "Title": h["title"], "Text1": h["composer"], "Text2": h["section"],
                     "MidiFileName": midi_name}
            if h["score"] == "musicxml":
                entry["ScoreFileName"] = song_id + ".musicxml"
                files[f"songs/{folder}/{entry['ScoreFileName']}"] = score_xml(piece)
            elif h["score"] == "mxl":
                entry["ScoreFileName"] = song_id + ".mxl"
                files[f"songs/{folder}/{entry['ScoreFileName']}"] = mxl_bytes(piece, score_xml(piece))
            elif h["score"] != "none":
                raise SourceError(f"{path}: score must be mxl, musicxml or none")
            songs.append(entry)
        name = book["Key"] + ".json"
        files[f"books/{name}"] = json_text(
            {"Key": book["Key"], "Title": book["Title"], "BaseFolder": folder, "Songs": songs})
        index.append(name)
    for fav in catalog["Favorites"]:
        if fav not in ids:
            raise SourceError(f"favourite {fav} is not in the catalog")
    files["index.json"] = json_text(index)
    files["favorites.json"] = json_text(catalog["Favorites"])
    return files


def write(files, out):
    for rel, data in files.items():
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def generated_paths(root):
    out = set()
    for top in ("books", "songs"):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                out.add(os.path.relpath(os.path.join(dirpath, n), root).replace(os.sep, "/"))
    for n in ("index.json", "favorites.json"):
        if os.path.exists(os.path.join(root, n)):
            out.add(n)
    return out


def same_zip_entries(a, b):
    """Two .mxl files with the same entries, byte for byte: another zlib may
    compress the same score to other bytes."""
    if not a.endswith(".mxl"):
        return False
    try:
        with zipfile.ZipFile(a) as za, zipfile.ZipFile(b) as zb:
            names = za.namelist()
            return names == zb.namelist() and all(za.read(n) == zb.read(n) for n in names)
    except zipfile.BadZipFile:
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=ROOT)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    try:
        files = build(ROOT)
    except SourceError as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    if not args.check:
        write(files, args.out)
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        write(files, tmp)
        problems = []
        for rel in sorted(files):
            committed = os.path.join(ROOT, rel)
            if not os.path.exists(committed):
                problems.append(f"missing: {rel}")
            elif not filecmp.cmp(committed, os.path.join(tmp, rel), shallow=False) and \
                    not same_zip_entries(committed, os.path.join(tmp, rel)):
                problems.append(f"differs from its source: {rel}")
        for rel in sorted(generated_paths(ROOT) - set(files)):
            problems.append(f"not generated by any source: {rel}")
    for p in problems:
        print(p)
    print(f"{len(files)} generated files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
