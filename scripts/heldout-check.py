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
           - member text: every comment of the source and of the members it
             includes (each inclusion counted) stands in the output or in
             the members its %INCLUDE statements name (beside the output
             first, then in include/), for every writer but the plain one;
             the layout writer writes members in place, so its output is
             checked with them this way too.
  rules    generate, specialize (no values), deadcode, dce and slice of every
           procedure: every program written parses good with no new message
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


def include_extensions(settings):
    """The include extensions the settings name, when they are not the programs' own."""
    for setting in settings:
        key, _, value = setting.partition("=")
        if key.strip() == "IncludeExtensions":
            extensions = (ext.strip() for ext in value.split(","))
            return [ext for ext in extensions if ext and ext.lower() not in (".pli", ".pl1")]
    return []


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


def find_member(name, folders, extensions):
    """The file of an included member: by its name with each include
    extension, ignoring case, in the first folder that holds it."""
    wanted = {(name + ext).lower() for ext in extensions} | {name.lower()}
    for folder in folders:
        if not folder.is_dir():
            continue
        for entry in sorted(folder.iterdir()):
            if entry.is_file() and entry.name.lower() in wanted:
                return entry
    return None


def comments_with_members(path, folders, extensions, depth=0):
    """{comment text: count} of a file and of the members it includes, each
    inclusion counted (blank runs inside a comment count as one blank)."""
    found = {}
    if depth > 16 or not path.exists():
        return found
    data = path.read_bytes()
    for m in COMMENT_RE.finditer(data):
        text = BLANKS_RE.sub(b" ", m.group(0))
        found[text] = found.get(text, 0) + 1
    code = STRING_RE.sub(b"''", COMMENT_RE.sub(b" ", data))
    for statement in INCLUDE_RE.finditer(code):
        for member in MEMBER_RE.findall(statement.group(1)):
            name = member.strip(b"'").replace(b"''", b"'").decode("utf-8", "replace")
            member_path = find_member(name, [path.parent] + folders, extensions)
            if member_path:
                for text, count in comments_with_members(member_path, folders, extensions, depth + 1).items():
                    found[text] = found.get(text, 0) + count
    return found


def lost_comments(source, output, folders, extensions):
    """How many comments of the source and its members the output and its
    members hold fewer times."""
    kept = comments_with_members(output, folders, extensions)
    return sum(max(0, count - kept.get(text, 0))
               for text, count in comments_with_members(source, folders, extensions).items())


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

    extensions = [".pli", ".pl1"]
    for setting in settings:
        if setting.startswith("IncludeExtensions="):
            extensions = [e if e.startswith(".") else "." + e
                          for e in setting.split("=", 1)[1].split(",") if e] + extensions
    members = [folder / "include"]
    result["comments"] = sum(comments_with_members(folder / name, members, extensions).values())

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
        if writer in KEPT_LAYOUT:
            w["lost_comments"] = lost_comments(folder / name, folder / first, members, extensions)
            if w["lost_comments"]:
                fault(writer, f"{w['lost_comments']} comments of the source or its members lost ({first})")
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
        result["rules"] = check_rules(zv, folder, name, base, fault, meaning_of)
    return result


def check_rules(zv, folder, name, base, fault, meaning_of):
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
        # A member the run changed is written beside the output: read
        # through the program that includes it, it is no program itself.
        members = tuple(ext.lower() for ext in include_extensions(zv.settings))
        written = sorted(str(p.relative_to(folder)) for p in (folder / out).glob("*")
                         if p.suffix.lower() in (".pli", ".pl1") and not p.name.lower().endswith(members))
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
    lines.append(f"{'writer':<12} {'subset':<8} {'byte-equal':>12} {'meaning-chg':>12} {'re-wrap':>8} "
                 f"{'not-fixpt':>10} {'not-reparse':>12} {'errors':>7} {'lost-comments':>14}")
    for writer in WRITERS:
        for subset, chosen in (("all", clean), ("no-pp", [r for r in clean if not r["preprocessor"]])):
            ws = [r["writers"][writer] for r in chosen if "writers" in r]
            total = len(ws)
            ok = [w for w in ws if "error" not in w]
            equal = (f"{sum(w.get('byte_equal', False) for w in ok)}/{total}"
                     if writer in KEPT_LAYOUT else "-")
            # Comments lost, in how many programs.
            losing = [w["lost_comments"] for w in ok if w.get("lost_comments")]
            lost = f"{sum(losing)} in {len(losing)}" if writer in KEPT_LAYOUT else "-"
            lines.append(f"{writer:<12} {subset:<8} {equal:>12} {sum(not w['meaning'] for w in ok):>12} "
                         f"{sum(w.get('rewrap', False) for w in ok):>8} "
                         f"{sum(not w['fixpoint'] for w in ok):>10} {sum(not w['reparses'] for w in ok):>12} "
                         f"{total - len(ok):>7} {lost:>14}")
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
