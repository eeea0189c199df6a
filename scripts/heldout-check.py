#!/usr/bin/env python3
"""The held-out check: every writer and every rules run on real programs.

    scripts/heldout-check.py CORPUS [--zvanalyze PATH] [--work DIR] [--jobs N]

CORPUS is a folder of PL/I programs (*.pli, *.pl1, searched recursively; a
folder named "include" holds include members, not programs). A program's
settings are NAME.settings beside it, else "default.settings" in its folder
(one KEY=VALUE a line). Each program is copied into a folder of its own under
WORK (with its folder's include/), and every zvanalyze run is a process of its
own with a time limit, so that one program's crash or hang costs that program
only.

For each program that parses clean (status good):
  writers  layout (`regenerate`, the default), macro (PreserveLegacyMacro=yes),
           multi (`regenerate --multi-file`), macro-multi (both), include
           (PreserveLegacyIncludes=yes), plain (`regenerate --plain`):
           - byte-equal: the output is the source under the writer's header
             (every writer but the plain one);
           - reparses: the output parses good with no message number the
             source did not give;
           - meaning: its plain regeneration has the tokens of the source's
             (comments and string constants without their blanks, which a
             wrapped line may move); the same tokens laid out otherwise is a
             re-wrap, counted apart;
           - fixpoint: regenerating the output gives it again, byte for byte;
           - model: the output's typed model (its dump after typing, ids,
             positions and files left out) is the source's;
           - member text: every comment and every line of the source and
             of the members it includes (each inclusion counted; number-only
             lines, listing and options lines too; a line holding an
             %INCLUDE counts by its listing statements) stands in the output
             or in the members its %INCLUDE statements name, for every
             writer but the plain one; the layout writer writes members in
             place, so its output is checked with them this way too;
           - member files: every member a writer wrote as a file of its own
             is its source member byte for byte.
           Members are found as the preprocessor finds them: the program's
           own folder first, then the include folders; in each the include
           extensions in their order, then the name as written; the name as
           written first, else the smallest name equal in capitals.
  rules    generate, specialize (no values), deadcode, dce and slice of every
           procedure: every program written (not a member written beside
           it, which a program of the output includes) parses good with no new message
           number; generate also keeps the meaning and, as it changes
           nothing, gives the source back byte for byte past the writer's
           header and the run's comment block (counted apart: "gives-back").

Prints the figures per writer (also for the programs that hold no
preprocessor statement) and per rules command; every fault goes to
WORK/faults.txt and the per-program results to WORK/results.json, the files
stay in WORK for a look. Exit code 0 when the run finished (faults or not).
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HEADER = " /* {name} */\n /*Regenerated from the program model.*/\n"
HEADER_RE = re.compile(rb"^ /\*[^\n]*\*/\n /\*Regenerated from the program model\.\*/\n")
# The comment block a rules run may write under the header (what it was
# generated from and with).
RUN_BLOCK_RE = re.compile(rb"^ /\*\n Generated from: .*?\*/\n", re.S)
BOM = b"\xef\xbb\xbf"
MESSAGE_RE = re.compile(r"^(\d+) (information|warning|error|severe|critical) ")
# Listing statements are no preprocessor statements: the layout-keeping
# writer keeps them.
LISTING_WORDS = {"PAGE", "SKIP", "PRINT", "NOPRINT", "PROCESS"}

# What a model dump holds of the layout, the files and the run (as the
# regeneration corpus test leaves it out).
MODEL_LAYOUT = [
    (re.compile(r' (ID|id|IDREF) = "[^"]*"'), ""),
    (re.compile(r' (NodeStart|NodeEnd|start|stop)="[^"]*"'), ""),
    (re.compile(r'"Coords:[^"]*"'), '""'),
    (re.compile(r' (present|SourceLinesNum|startID|stopID) = "[0-9]+"'), ""),
]

WRITERS = {
    # name: (regenerate flags, settings)
    "layout": ([], []),
    "macro": ([], ["PreserveLegacyMacro=yes"]),
    "multi": (["--multi-file"], []),
    "macro-multi": (["--multi-file"], ["PreserveLegacyMacro=yes"]),
    "include": ([], ["PreserveLegacyIncludes=yes"]),
    "plain": (["--plain"], []),
}
# Every writer but the plain one copies what nobody touched as it stands.
KEPT_LAYOUT = {"layout", "macro", "multi", "macro-multi", "include"}
RULES = ["generate", "specialize", "deadcode", "dce", "slice"]


class Runner:
    """zvanalyze in one program's folder, with its settings."""

    def __init__(self, exe, folder, settings, timeout):
        self.exe = exe
        self.folder = folder
        self.settings = settings
        self.timeout = timeout

    def run(self, *args, extra=()):
        command = [self.exe, "--project", str(self.folder), "--set", "IncludeDirectories=include"]
        for setting in list(self.settings) + list(extra):
            command += ["--set", setting]
        command += list(args)
        try:
            done = subprocess.run(command, cwd=self.folder, capture_output=True, timeout=self.timeout)
        except subprocess.TimeoutExpired:
            return "timeout", ""
        text = (done.stdout + done.stderr).decode("utf-8", "replace")
        if done.returncode < 0:
            return f"signal {-done.returncode}", text
        return done.returncode, text

    def model(self, source, extra=()):
        """The typed model of a program (its dump after typing) without what
        depends on the layout: ids, positions, source items, line counts,
        whether a keyword was written and the files' names; None when it
        was not written."""
        self.run("parse", "--dump", source, extra=extra)
        dump = self.folder / f"{source}.aftercast.xml"
        if not dump.exists():
            return None
        tree = dump.read_text(errors="replace")
        dump.unlink()
        for ending in (".afterpsr.xml", ".afteridnt.xml"):
            (self.folder / f"{source}{ending}").unlink(missing_ok=True)
        for pattern, by in MODEL_LAYOUT:
            tree = pattern.sub(by, tree)
        return tree

    def parse(self, *sources):
        """{source: (status or None, set of message numbers)} for one run."""
        rc, text = self.run("parse", *sources)
        result = {s: (None, set()) for s in sources}
        current = sources[0]
        for line in text.splitlines():
            if line.startswith("source "):
                current = line[len("source "):]
                result.setdefault(current, (None, set()))
                continue
            m = MESSAGE_RE.match(line)
            if m:
                result[current][1].add(int(m.group(1)))
            elif line.startswith("status "):
                result[current] = (line[len("status "):].strip(), result[current][1])
        if not isinstance(rc, int):
            for s in sources:
                result[s] = (f"crash ({rc})", result[s][1])
        return result


def read_settings(path):
    if not path.exists():
        return []
    return [line.strip() for line in path.read_text().splitlines() if line.strip() and not line.startswith("#")]


def has_preprocessor(text):
    """Whether the program holds a preprocessor statement (listing statements aside)."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"'(?:[^']|'')*'", "''", text)
    text = re.sub(r'"(?:[^"]|"")*"', '""', text)
    for m in re.finditer(r"%\s*([A-Za-z_#@$][\w#@$]*)", text):
        if m.group(1).upper() not in LISTING_WORDS:
            return True
    return False


TOKEN_RE = re.compile(rb"""
    /\*.*?\*/                               # a comment
  | '(?:[^']|'')*'[A-Za-z]*                  # a string constant and its suffix (B, X, BX, GX)
  | "(?:[^"]|"")*"[A-Za-z]*
  | [A-Za-z0-9_#@$]+(?:\.[0-9]*)?(?:[EeSsDdQq][+-]?[0-9]+)?   # a name or a number
  | ->|\*\*|\|\||\^=|\^<|\^>|<=|>=|<>|!=|~=|~<|~>
  | [^\s]
""", re.S | re.X)
BLANKS_RE = re.compile(rb"\s+")


def tokens(text):
    """The tokens of a plain text: what it means, blanks and line ends aside.
    Inside comments blank runs count as one blank, inside string constants
    not at all (a wrapped constant's line end stands for a blank or none)."""
    found = []
    for m in TOKEN_RE.finditer(text):
        token = m.group(0)
        if token.startswith(b"/*"):
            token = BLANKS_RE.sub(b" ", token)
        elif token[:1] in (b"'", b'"'):
            body, suffix = token.rsplit(token[:1], 1)
            token = BLANKS_RE.sub(b"", body) + token[:1] + suffix.upper()
        else:
            token = token.upper()
        found.append(token)
    return found


COMMENT_RE = re.compile(rb"/\*.*?\*/", re.S)
# An %INCLUDE statement outside comments and strings: its members.
INCLUDE_RE = re.compile(rb"%\s*include\b([^;]*);", re.I)
MEMBER_RE = re.compile(rb"[A-Za-z0-9_#@$]+|'(?:[^']|'')*'")
STRING_RE = re.compile(rb"'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"")


class MemberSearch:
    """Where the preprocessor looks for an included member: the main
    program's own folder first, then the include folders in their order;
    in each folder every include extension in its order and then the name
    as written; a name is taken as written first, else the smallest name
    that is the same in capitals (DIDAzivo's look-up)."""

    def __init__(self, program_folder, include_folders, extensions):
        self.folders = [program_folder] + list(include_folders)
        self.extensions = list(extensions) + [""]

    def find(self, name):
        for folder in self.folders:
            if not folder.is_dir():
                continue
            for ext in self.extensions:
                exact = folder / (name + ext)
                if exact.is_file():
                    return exact
                wanted = (name + ext).upper()
                spellings = sorted(entry.name for entry in folder.iterdir() if entry.name.upper() == wanted)
                for spelling in spellings:
                    if (folder / spelling).is_file():
                        return folder / spelling
        return None

    def beside(self, program):
        """The same search for a program in another folder (an output)."""
        search = MemberSearch(program.parent, self.folders[1:], self.extensions[:-1])
        return search


def search_settings(settings):
    """The include folders and extensions the settings give zvanalyze (the
    checker passes IncludeDirectories=include first; a program's settings
    come after it and win)."""
    folders, extensions = "include", ".pli"
    for setting in settings:
        key, _, value = setting.partition("=")
        if key.strip() == "IncludeDirectories":
            folders = value
        elif key.strip() == "IncludeExtensions":
            extensions = value
    folders = [f.strip() for f in folders.split(",") if f.strip()]
    extensions = [e.strip() if e.strip().startswith(".") else "." + e.strip()
                  for e in extensions.split(",") if e.strip()]
    return folders, extensions


def included_members(statement):
    """The members an %INCLUDE statement's list names, as the preprocessor
    reads it: `M`, `'M'`, `(M)` and `DD(M)` (a ddname, then the member)."""
    members = []
    for item in statement.split(b","):
        item = item.strip()
        inner = re.search(rb"\(\s*([^()]*?)\s*\)", item)
        name = inner.group(1) if inner else item
        name = name.strip()
        if name.startswith(b"'"):
            name = name[1:-1].replace(b"''", b"'")
        elif not re.fullmatch(rb"[A-Za-z0-9_#@$]+", name):
            continue
        members.append(name.decode("utf-8", "replace"))
    return members


def include_tree(path, search, depth=0):
    """The file and the members it includes, in the order the preprocessor
    reads them, each inclusion once: [(path, depth), ...]."""
    found = [(path, depth)]
    if depth > 16 or not path.exists():
        return found
    data = path.read_bytes()
    code = STRING_RE.sub(lambda m: m.group(0) if m.group(0).startswith(b"'") else b"''",
                         COMMENT_RE.sub(b" ", data))
    for statement in INCLUDE_RE.finditer(code):
        for name in included_members(statement.group(1)):
            member = search.find(name)
            if member:
                found += include_tree(member, search, depth + 1)
    return found


def comments_with_members(path, search):
    """{comment text: count} of a file and of the members it includes, each
    inclusion counted (blank runs inside a comment count as one blank)."""
    found = {}
    for file, _ in include_tree(path, search):
        if not file.exists():
            continue
        for m in COMMENT_RE.finditer(file.read_bytes()):
            text = BLANKS_RE.sub(b" ", m.group(0))
            found[text] = found.get(text, 0) + 1
    return found


def lost_comments(source, output, search):
    """How many comments of the source and its members the output and its
    members hold fewer times."""
    kept = comments_with_members(output, search.beside(output))
    return sum(max(0, count - kept.get(text, 0))
               for text, count in comments_with_members(source, search).items())


LISTING_RE = re.compile(rb"%\s*(?:PAGE|SKIP(?:\s*\(\s*\d*\s*\))?|PRINT|NOPRINT)\s*;", re.I)


def lines_with_members(path, search):
    """{line: count} of a file and of the members it includes, each
    inclusion counted, right blanks trimmed, blank lines left out. A line
    that holds an %INCLUDE is written anew or renamed by a writer: its
    listing statements count instead, one entry each."""
    found = {}

    def add(key):
        found[key] = found.get(key, 0) + 1

    for file, _ in include_tree(path, search):
        if not file.exists():
            continue
        for line in file.read_bytes().splitlines():
            line = line.rstrip()
            if not line:
                continue
            if INCLUDE_RE.search(line) or re.search(rb"%\s*include\b", line, re.I):
                for listing in LISTING_RE.finditer(line):
                    add(b"listing " + BLANKS_RE.sub(b"", listing.group(0)).upper())
                continue
            add(line)
    return found


def lost_lines(source, output, search):
    """The lines of the source and its members (sequence-number lines,
    listing and options lines too) that the output and its members hold
    fewer times: (count, a few of them)."""
    kept = lines_with_members(output, search.beside(output))
    # A listing statement of an include line may stand on a line of its own.
    for line, count in list(kept.items()):
        for listing in LISTING_RE.finditer(line):
            key = b"listing " + BLANKS_RE.sub(b"", listing.group(0)).upper()
            kept[key] = kept.get(key, 0) + count
    lost = []
    for line, count in lines_with_members(source, search).items():
        lost += [line] * max(0, count - kept.get(line, 0))
    return len(lost), [line.decode("utf-8", "replace") for line in lost[:3]]


def member_files(source, output, search):
    """The members a writer wrote as files of their own, each beside its
    source member: [(output member, source member)] in reading order, for
    each inclusion the output reads from a file that is not the source's
    own member (a kept %INCLUDE reads the member itself)."""
    written = include_tree(output, search.beside(output))[1:]
    read = include_tree(source, search)[1:]
    pairs = []
    for k, (member, _) in enumerate(written):
        original = read[k][0] if k < len(read) else None
        if original is None or member.resolve() != original.resolve():
            pairs.append((member, original))
    return pairs


# A member's header stands inside the margins the member is read with.
MEMBER_HEADER_RE = re.compile(rb"^[ \t]*/\*[^\n]*\*/\n[ \t]*/\*Regenerated from the program model\.\*/\n")


def past_member_header(data):
    """A member file without the writer's header (a byte order mark stays)."""
    mark = b""
    if data.startswith(BOM):
        mark, data = BOM, data[len(BOM):]
    return mark + MEMBER_HEADER_RE.sub(b"", data, count=1)


def member_faults(source, output, search):
    """The member files a writer wrote that are not their source members
    under the writer's header byte for byte (or that stand for no member of
    the source)."""
    faults = []
    pairs = member_files(source, output, search)
    for member, original in pairs:
        if original is None:
            faults.append(f"{member.name} stands for no member of the source")
        elif past_member_header(member.read_bytes()) != original.read_bytes():
            faults.append(f"{member.name} is not {original.name} byte for byte")
    written = len(include_tree(output, search.beside(output))) - 1
    read = len(include_tree(source, search)) - 1
    if written < read:
        faults.append(f"{read - written} inclusions of the source read no member in the output")
    return len(pairs), faults


def plain_text(path):
    """A plain regeneration without the writer's header."""
    if not path.exists():
        return None
    data = path.read_bytes()
    return HEADER_RE.sub(b"", data, count=1)


def expected_kept(name, source):
    mark = b""
    if source.startswith(BOM):
        mark, source = BOM, source[len(BOM):]
    header = b"" if HEADER_RE.match(source) else HEADER.format(name=name).encode()
    return mark + header + source


def past_run_header(data):
    """A rules output without the writer's header and the run's comment block."""
    mark = b""
    if data.startswith(BOM):
        mark, data = BOM, data[len(BOM):]
    data = HEADER_RE.sub(b"", data, count=1)
    return mark + RUN_BLOCK_RE.sub(b"", data, count=1)


def gives_back(output, source):
    """Whether a rules output that changed nothing is its source: past its
    header and comment block the source (without a writer's header of its
    own, which the output's replaces)."""
    mark = b""
    if source.startswith(BOM):
        mark, source = BOM, source[len(BOM):]
    return past_run_header(output) == mark + HEADER_RE.sub(b"", source, count=1)


def new_numbers(parsed, base):
    status, numbers = parsed
    return status != "good" or bool(numbers - base)


def describe(parsed, base):
    status, numbers = parsed
    new = sorted(numbers - base)
    return f"status {status}" + (f", new messages {new}" if new else "")


def check_program(args, source_path, corpus):
    rel = source_path.relative_to(corpus)
    slug = re.sub(r"[^\w.-]", "_", str(rel))
    folder = Path(args.work) / slug
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    name = source_path.name
    shutil.copy2(source_path, folder / name)
    if (source_path.parent / "include").is_dir():
        shutil.copytree(source_path.parent / "include", folder / "include")
    base_name = source_path.stem
    settings = read_settings(source_path.parent / f"{base_name}.settings") or read_settings(
        source_path.parent / "default.settings")
    zv = Runner(args.zvanalyze, folder, settings, args.timeout)
    source = (folder / name).read_bytes()
    result = {"program": str(rel), "folder": str(folder), "faults": [],
              "preprocessor": has_preprocessor(source.decode("utf-8", "replace"))}

    def fault(kind, text):
        result["faults"].append({"kind": kind, "text": text})

    parsed = zv.parse(name)[name]
    result["status"] = parsed[0]
    if parsed[0] != "good":
        if parsed[0] and parsed[0].startswith("crash"):
            fault("parse", f"the source: {parsed[0]}")
        return result
    base = parsed[1]

    def regen(flags, extra, src, out):
        (folder / out).parent.mkdir(parents=True, exist_ok=True)
        rc, text = zv.run("regenerate", *flags, src, out, extra=extra)
        return rc, text

    for d in ("plain-src",):
        (folder / d).mkdir(exist_ok=True)
    regen(["--plain"], [], name, f"plain-src/{name}")
    plain_source = plain_text(folder / "plain-src" / name)

    def meaning_of(output, tag):
        """"same" when OUTPUT's plain regeneration is the source's, "re-wrap"
        when only its layout differs, else "changed"."""
        out = f"plain-{tag}/{name}"
        regen(["--plain"], [], output, out)
        mine = plain_text(folder / out)
        if mine is not None and mine == plain_source:
            return "same"
        if mine is not None and plain_source is not None and tokens(mine) == tokens(plain_source):
            return "re-wrap"
        return "changed"

    include_folders, extensions = search_settings(list(zv.settings))
    search = MemberSearch(folder, [folder / f for f in include_folders], extensions)
    result["comments"] = sum(comments_with_members(folder / name, search).values())
    source_model = zv.model(name)

    writers = {}
    for writer, (flags, extra) in WRITERS.items():
        w = {}
        writers[writer] = w
        first, second = f"{writer}1/{name}", f"{writer}2/{name}"
        rc, text = regen(flags, extra, name, first)
        if rc != 0 or not (folder / first).exists():
            w["error"] = f"exit {rc}"
            fault(writer, f"regenerate: exit {rc}: {text.strip().splitlines()[-1:]}")
            continue
        output = (folder / first).read_bytes()
        if writer in KEPT_LAYOUT:
            w["byte_equal"] = output == expected_kept(name, source)
            if not w["byte_equal"]:
                fault(writer, f"not byte-equal ({first})")
            w["lost_comments"] = lost_comments(folder / name, folder / first, search)
            if w["lost_comments"]:
                fault(writer, f"{w['lost_comments']} comments of the source or its members lost ({first})")
            w["lost_lines"], examples = lost_lines(folder / name, folder / first, search)
            if w["lost_lines"]:
                fault(writer, f"{w['lost_lines']} lines of the source or its members lost ({first}): {examples}")
            # The layout writer writes the members in place: no member files.
            if writer != "layout":
                w["members"], faults = member_faults(folder / name, folder / first, search)
                w["members_unequal"] = len(faults)
                for text in faults:
                    fault(writer, f"member file: {text} ({first})")
        model = zv.model(first)
        w["model"] = model is not None and model == source_model
        if not w["model"]:
            fault(writer, f"model differs: {first}.aftercast.xml is not {name}.aftercast.xml, positions aside")
        again = zv.parse(first)[first]
        w["reparses"] = not new_numbers(again, base)
        if not w["reparses"]:
            fault(writer, f"does not reparse: {describe(again, base)} ({first})")
        meaning = meaning_of(first, writer)
        w["meaning"] = meaning != "changed"
        w["rewrap"] = meaning == "re-wrap"
        if meaning == "changed":
            fault(writer, f"meaning changed: plain-{writer}/{name} has other tokens than plain-src/{name}")
        elif meaning == "re-wrap":
            fault(writer, f"re-wrapped: plain-{writer}/{name} lays out the tokens of plain-src/{name} otherwise")
        rc, text = regen(flags, extra, first, second)
        w["fixpoint"] = rc == 0 and (folder / second).exists() and (folder / second).read_bytes() == output
        if not w["fixpoint"]:
            fault(writer, f"not a fixpoint ({second}, exit {rc})")
    result["writers"] = writers
    if not args.no_rules:
        result["rules"] = check_rules(zv, folder, name, base, fault, meaning_of, search)
    return result


def check_rules(zv, folder, name, base, fault, meaning_of, search):
    stem = Path(name).stem
    ws = str(folder / "ws.db")
    rules = {r: {"runs": 0, "errors": 0, "outputs": 0, "bad": 0} for r in RULES}
    rc, text = zv.run("verify", "--jobs", "1", "--workspace", ws, name)
    if rc != 0:
        fault("verify", f"exit {rc}: {text.strip().splitlines()[-1:]}")
        return rules
    (folder / "none.xml").write_text("<slice><definition><points></points></definition></slice>\n")
    # The procedures the source writes (not the one the parser makes around
    # loose statements): a label and PROC or PROCEDURE at the position.
    procedures = []
    lines = (folder / name).read_text(errors="replace").splitlines()
    rc, text = zv.run("parse", "--info", name)
    for line in text.splitlines():
        m = re.match(r"^(\d+):(\d+) pliProcedure ", line)
        if not m:
            continue
        row, col = int(m.group(1)), int(m.group(2))
        written = "\n".join(lines[row - 1:row + 2])[col - 1:] if row <= len(lines) else ""
        if re.match(r"(?is)\s*[\w#@$]+\s*:\s*(?:[\w#@$]+\s*:\s*)*PROC(EDURE)?\b", written):
            procedures.append((m.group(1), m.group(2)))

    runs = [("generate", "gen", ["rules", "generate", "--workspace", ws, name], [f"PLIRules.SliceName={stem}"]),
            ("specialize", "spec", ["rules", "specialize", "--workspace", ws, "--description", "none.xml", name],
             ["PLIRules.SliceName=S"])]
    # Slices before deadcode: a procedure deadcode reports is not sliced.
    for row, col in procedures:
        description = f"slice_{row}_{col}.xml"
        (folder / description).write_text(
            f'<slice><definition><entry file="{name}" row="{row}" col="{col}"/></definition></slice>\n')
        runs.append(("slice", f"sl/{row}_{col}",
                     ["rules", "slice", "--workspace", ws, "--description", description, name],
                     ["PLIRules.SliceName=S"]))
    runs += [("deadcode", None, ["rules", "deadcode", "--workspace", ws, name], []),
             ("dce", "dce", ["rules", "dce", "--workspace", ws], ["PLIRules.SliceName=DCE"])]
    for command, out, args, extra in runs:
        entry = rules[command]
        entry["runs"] += 1
        if out:
            extra = extra + [f"PLIRules.OutPath={out}/"]
        rc, text = zv.run(*args, extra=extra)
        if rc != 0:
            entry["errors"] += 1
            fault(command, f"exit {rc} ({out or command}): {text.strip().splitlines()[-1:]}")
            continue
        if not out:
            continue
        written = [str(p.relative_to(folder)) for p in rules_programs(folder / out, search)]
        if not written:
            # dce writes nothing when deadcode found nothing to remove.
            if command != "dce":
                entry["errors"] += 1
                fault(command, f"no program written in {out}/")
            continue
        parsed = zv.parse(*written)
        for output in written:
            entry["outputs"] += 1
            if new_numbers(parsed.get(output, (None, set())), base):
                entry["bad"] += 1
                fault(command, f"{output}: {describe(parsed.get(output, (None, set())), base)}")
        if command == "generate":
            entry.setdefault("meaning_changed", 0)
            entry.setdefault("given_back", 0)
            entry["back_checked"] = entry.get("back_checked", 0) + 1
            if meaning_of(written[0], "gen") == "changed":
                entry["meaning_changed"] += 1
                fault(command, f"meaning changed: plain-gen/{name} differs from plain-src/{name}")
            if gives_back((folder / written[0]).read_bytes(), (folder / name).read_bytes()):
                entry["given_back"] += 1
            else:
                fault(command, f"not the source past its header: {written[0]}")
    return rules


def rules_programs(out, search):
    """The programs a rules run wrote into OUT: its PL/I files but the
    members one of them includes (a member the run changed is written
    beside the output, read through the program that includes it)."""
    written = sorted(p for p in out.glob("*") if p.is_file() and p.suffix.lower() in (".pli", ".pl1"))
    members = set()
    for program in written:
        members |= {member.resolve() for member, _ in include_tree(program, search.beside(program))[1:]}
    return [p for p in written if p.resolve() not in members]


def programs_of(corpus):
    found = []
    for path in sorted(corpus.rglob("*")):
        if path.suffix.lower() in (".pli", ".pl1") and path.is_file() and "include" not in path.relative_to(
                corpus).parts[:-1]:
            found.append(path)
    return found


def figures(results):
    clean = [r for r in results if r.get("status") == "good"]
    lines = [f"programs {len(results)}, clean {len(clean)} "
             f"({sum(not r['preprocessor'] for r in clean)} without preprocessor statements)"]
    crashes = [r for r in results if (r.get("status") or "").startswith("crash")]
    if crashes:
        lines.append(f"parse crashes or timeouts: {len(crashes)}")
    lines.append("")
    lines.append(f"comments in the clean programs and their members: {sum(r.get('comments', 0) for r in clean)}")
    lines.append("")
    lines.append(f"{'writer':<12} {'subset':<8} {'byte-equal':>12} {'meaning-chg':>12} {'model-chg':>10} "
                 f"{'re-wrap':>8} {'not-fixpt':>10} {'not-reparse':>12} {'errors':>7} {'lost-comments':>14} "
                 f"{'lost-lines':>12} {'member-files':>13}")
    for writer in WRITERS:
        for subset, chosen in (("all", clean), ("no-pp", [r for r in clean if not r["preprocessor"]])):
            ws = [r["writers"][writer] for r in chosen if "writers" in r]
            total = len(ws)
            ok = [w for w in ws if "error" not in w]
            kept = writer in KEPT_LAYOUT
            equal = f"{sum(w.get('byte_equal', False) for w in ok)}/{total}" if kept else "-"

            def lost(key):
                # How many lost, in how many programs.
                losing = [w[key] for w in ok if w.get(key)]
                return f"{sum(losing)} in {len(losing)}" if kept else "-"

            # Member files written, and how many of them are not their member.
            files = (f"{sum(w.get('members', 0) - w.get('members_unequal', 0) for w in ok)}/"
                     f"{sum(w.get('members', 0) for w in ok)}" if kept and writer != "layout" else "-")
            lines.append(f"{writer:<12} {subset:<8} {equal:>12} {sum(not w['meaning'] for w in ok):>12} "
                         f"{sum(not w.get('model', True) for w in ok):>10} "
                         f"{sum(w.get('rewrap', False) for w in ok):>8} "
                         f"{sum(not w['fixpoint'] for w in ok):>10} {sum(not w['reparses'] for w in ok):>12} "
                         f"{total - len(ok):>7} {lost('lost_comments'):>14} {lost('lost_lines'):>12} {files:>13}")
    lines.append("")
    lines.append(f"{'rules':<12} {'runs':>6} {'errors':>7} {'outputs':>8} {'bad':>5} {'meaning-chg':>12} "
                 f"{'gives-back':>11}")
    for command in RULES:
        rs = [r["rules"][command] for r in clean if "rules" in r]
        generate = command == "generate"
        # Of the programs generate wrote: those it gave back.
        back = f"{sum(x.get('given_back', 0) for x in rs)}/{sum(x.get('back_checked', 0) for x in rs)}"
        lines.append(f"{command:<12} {sum(x['runs'] for x in rs):>6} {sum(x['errors'] for x in rs):>7} "
                     f"{sum(x['outputs'] for x in rs):>8} {sum(x['bad'] for x in rs):>5} "
                     f"{sum(x.get('meaning_changed', 0) for x in rs) if generate else '-':>12} "
                     f"{back if generate else '-':>11}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corpus")
    root = Path(__file__).resolve().parent.parent
    parser.add_argument("--zvanalyze", default=str(root / "build/dev/bin/zvanalyze"))
    parser.add_argument("--work", default=None, help="folder for the outputs (default: a new temporary folder)")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=int, default=120, help="seconds for one zvanalyze run")
    parser.add_argument("--no-rules", action="store_true", help="check the writers only")
    args = parser.parse_args()
    corpus = Path(args.corpus).resolve()
    if not corpus.is_dir():
        sys.exit(f"no folder {corpus}")
    # Every run starts in a program's own folder: a relative path would name nothing there.
    args.zvanalyze = str(Path(args.zvanalyze).resolve())
    if not os.access(args.zvanalyze, os.X_OK):
        sys.exit(f"no zvanalyze at {args.zvanalyze} (build it, or give --zvanalyze)")
    args.work = str(Path(args.work or tempfile.mkdtemp(prefix="heldout-")).resolve())
    if Path(args.work).is_relative_to(corpus) or corpus.is_relative_to(Path(args.work)):
        sys.exit("the work folder and the corpus must not hold each other")
    Path(args.work).mkdir(parents=True, exist_ok=True)
    programs = programs_of(corpus)
    if not programs:
        sys.exit(f"no programs in {corpus}")

    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(check_program, args, p, corpus): p for p in programs}
        for future in concurrent.futures.as_completed(futures):
            try:
                results.append(future.result())
            except Exception as error:  # a fault of this script, not of the program
                results.append({"program": str(futures[future].relative_to(corpus)), "status": None,
                                "preprocessor": False, "faults": [{"kind": "script", "text": repr(error)}]})
    results.sort(key=lambda r: r["program"])
    work = Path(args.work)
    (work / "results.json").write_text(json.dumps(results, indent=1, default=sorted))
    with open(work / "faults.txt", "w") as out:
        for r in results:
            for f in r["faults"]:
                out.write(f"{r['program']}\t{f['kind']}\t{f['text']}\n")
    print(figures(results))
    print(f"\nfaults: {work / 'faults.txt'}; results: {work / 'results.json'}")
    unchecked = sum(any(f["kind"] == "script" for f in r["faults"]) for r in results)
    if unchecked:
        sys.exit(f"{unchecked} of {len(results)} programs not checked: this script failed on them (faults.txt)")


if __name__ == "__main__":
    main()
