"""Compares norvala-decode's JSON Lines with what the parser made from
kaitai/norvala1.ksy reads in the same log: every value of every record,
numbers within 1e-9 of each other (relative), texts equal, and the records
each frame gives. Run by scripts/kaitai-check.sh.

usage: kaitai_compare.py PARSER_DIR KSY NAMES LOG JSONL

NAMES is `norvala-make-ksy --names` (kind, value name and identifier,
tab-separated); the path of an identifier is its `:field ID: PATH` line in
the .ksy's doc.
"""

import collections
import json
import re
import sys

FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD
STAMP = 9
RELATIVE = 1e-9

# The JSON Lines records each packet kind gives, in their order.
RECORDS = {
    "eps": ["eps", "com"],
    "com": ["com"],
    "com_2": ["com"],
    "cdhs": ["cdhs"],
    "adcs_a": ["adcs"],
    "adcs_b": ["adcs"],
    "telemetry_request": ["request"],
    "camera_chunk": ["cam"],
    "none": [],
}


def kiss_frames(data):
    """The de-escaped frames of a log, as norvala-decode's framer finds them:
    nothing before the first FEND, no empty frame, none the log leaves open;
    a FESC before another byte stays and that byte is read anew."""
    frames = []
    at = data.find(bytes([FEND]))
    if at < 0:
        return frames
    frame = bytearray()
    escape = False
    for b in data[at + 1:]:
        if b == FEND:
            if escape:
                frame.append(FESC)
            escape = False
            if frame:
                frames.append(bytes(frame))
            frame = bytearray()
            continue
        if escape:
            escape = False
            if b == TFEND:
                frame.append(FEND)
                continue
            if b == TFESC:
                frame.append(FESC)
                continue
            frame.append(FESC)
        if b == FESC:
            escape = True
        else:
            frame.append(b)
    return frames


def field_paths(ksy_text):
    paths = {}
    for line in ksy_text.splitlines():
        m = re.match(r"\s*:field ([a-z0-9_]+): (.*)$", line)
        if m:
            if m.group(1) in paths:
                raise SystemExit("kaitai-check: %s has two :field lines" % m.group(1))
            paths[m.group(1)] = m.group(2).strip()
    return paths


def is_path(path):
    return re.fullmatch(r"[a-z_][a-z0-9_]*(\.[a-z_][a-z0-9_]*)*", path) is not None


def resolve(parsed, path):
    value = parsed
    for part in path.split("."):
        value = getattr(value, part)
    return value


def same(expected, got):
    """'exact', 'close' or None."""
    if isinstance(expected, str) or isinstance(got, str):
        return "exact" if expected == got else None
    if isinstance(expected, bool) or isinstance(got, bool) or expected is None or got is None:
        return None
    if expected == got:
        return "exact"
    if abs(expected - got) <= RELATIVE * max(abs(expected), abs(got)):
        return "close"
    return None


def main():
    parser_dir, ksy, names_file, log, jsonl = sys.argv[1:6]
    sys.path.insert(0, parser_dir)
    from kaitaistruct import KaitaiStream, BytesIO  # noqa: E402
    from norvala1 import Norvala1  # noqa: E402

    paths = field_paths(open(ksy, encoding="utf-8").read())
    identifiers = {}
    for line in open(names_file, encoding="utf-8").read().splitlines():
        kind, name, identifier = line.split("\t")
        identifiers[(kind, name)] = identifier

    frames = [f for f in kiss_frames(open(log, "rb").read()) if f[0] != STAMP]
    parsed = {}
    problems = []

    def problem(text):
        problems.append(text)

    def frame(number):
        if number not in parsed:
            try:
                parsed[number] = Norvala1(KaitaiStream(BytesIO(frames[number - 1])))
            except Exception as e:  # end of stream and the like
                parsed[number] = e
        return parsed[number]

    counts = collections.Counter()
    skipped = collections.Counter()
    seen = collections.defaultdict(list)  # frame number -> record kinds, in order
    lines = open(jsonl, encoding="utf-8").read().splitlines()
    for line in lines:
        record = json.loads(line)
        kind, number = record["kind"], record["frame"]
        seen[number].append(kind)
        if not 1 <= number <= len(frames):
            problem("frame %d: a %s record, but the log has %d data frames" % (number, kind, len(frames)))
            continue
        f = frame(number)
        if isinstance(f, Exception):
            problem("frame %d (%d bytes): the parser failed: %s" % (number, len(frames[number - 1]), f))
            continue
        values = list(record["channels"].items())
        if kind == "eps":
            values.append(("obc_time", record["obc_time"]))
        for name, expected in values:
            identifier = "obc_time" if name == "obc_time" and kind == "eps" else identifiers.get((kind, name))
            if identifier is None:
                problem("frame %d: %s value %r has no identifier in the names" % (number, kind, name))
                continue
            path = paths.get(identifier)
            if path is None:
                problem("frame %d: %s has no :field line in the .ksy" % (number, identifier))
                continue
            if not is_path(path):
                skipped[identifier] += 1
                continue
            try:
                got = resolve(f, path)
            except Exception as e:
                problem("frame %d: %s (%s): %s" % (number, identifier, path, e))
                continue
            verdict = same(expected, got)
            if verdict is None:
                verdict = "differ"
                problem("frame %d: %s: norvala-decode %r, the parser %r" % (number, identifier, expected, got))
            counts[verdict] += 1

    # Every frame gives the records its packet kind names, and no others.
    kinds = collections.Counter()
    for number in range(1, len(frames) + 1):
        f = frame(number)
        packet = "none" if isinstance(f, Exception) else f.packet_kind.name
        kinds[packet] += 1
        if RECORDS[packet] != seen.get(number, []):
            problem("frame %d: a %s packet to the parser, records %s from norvala-decode"
                    % (number, packet, seen.get(number, [])))

    compared = sum(counts.values())
    print("kaitai-check: %s: %d data frames (%s), %d records, %d values compared: %d equal, %d within %g, %d differ"
          % (log, len(frames), ", ".join("%s %d" % kv for kv in sorted(kinds.items())), len(lines), compared,
             counts["exact"], counts["close"], RELATIVE, counts["differ"]))
    for identifier, n in sorted(skipped.items()):
        print("kaitai-check:   not compared: %s (%d values): %s" % (identifier, n, paths[identifier]))
    if compared == 0:
        problem("no value was compared")
    for text in problems[:20]:
        print("kaitai-check:   MISMATCH " + text)
    if len(problems) > 20:
        print("kaitai-check:   ... and %d more" % (len(problems) - 20))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
