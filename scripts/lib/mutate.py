"""Mutation check of the emulator's fast path (run through scripts/mutate).

The differential tests hold the fast path to the model; this holds the tests
to the code. Every site of chip/fast_step.cpp and of the model functions that
decide what the fast path may skip is mutated one at a time, with four
operators:

  delete   a statement removed
  negate   the condition of an if or while, or a bool function's result, negated
  constant an integer literal moved by one, up and down
  compare  < and <=, > and >= swapped

Each mutant is built into a copy of the sources (the chip library and
chip_tests only, incrementally, each chip source on its own so that a mutant
recompiles one file; --workers copies judge mutants side by side), then:
  - it does not compile: stillborn;
  - its machine code is the original's: equivalent (same code);
  - chip_tests fails, crashes or runs past --test-timeout: killed, by the
    first failing test (the tests stop at the first failure);
  - otherwise the fuzz target (clang, libFuzzer, from fuzz/corpus) runs on it
    for --fuzz-seconds: a failure kills it;
  - a mutant that still lives is either listed in
    scripts/lib/mutate_equivalent.txt, with the reason it cannot change the
    output (a threshold that chooses between two exact ways, say), or it
    SURVIVED: a gap in the tests.

The report (build-mutate/report.md by default) lists every mutant: its site,
operator, change and outcome. On a loaded machine chip_tests can be starved
past its time-out, which kills a mutant that may well live: --again REPORT
judges once more the mutants REPORT shows killed by a time-out, takes every
other outcome from it, and writes the whole report anew. The exit status is 1 when a mutant survived or
a listed equivalent was killed (the list is then wrong).
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EQUIVALENT_LIST = os.path.join(ROOT, "scripts", "lib", "mutate_equivalent.txt")

# The fast path whole, and the model's definitions it relies on to skip work:
# a rule wrong there is wrong on both paths, so only the rule's own tests can
# see it. The rules are the names chip/rules.h declares or defines; each is
# mutated where it is defined. Names defined nowhere are reported and skipped.
FAST_PATH = "chip/fast_step.cpp"
RULES = "chip/rules.h"
RULE_NAME = re.compile(r"^(?:constexpr [^=]*?(\w+) =|[A-Za-z][\w\s*]*?\b(\w+)\()")


def rule_names():
    with open(os.path.join(ROOT, RULES)) as f:
        found = (RULE_NAME.match(code_part(line)) for line in f)
        return [m.group(1) or m.group(2) for m in found if m]


def targets():
    """(file, names to mutate there or None for all of it), and the rules defined nowhere."""
    names = rule_names()
    defined = {}
    sources = sorted(os.listdir(os.path.join(ROOT, "chip")))
    for path in [RULES] + [f"chip/{name}" for name in sources if name.endswith(".cpp")]:
        if path == FAST_PATH:
            continue
        with open(os.path.join(ROOT, path)) as f:
            lines = f.read().split("\n")
        for name, first, last, kind in units(lines):
            code = "".join(code_part(line) for line in lines[first:last + 1])
            if name in names and name not in defined and ("{" in code or (kind == "constant" and "=" in code)):
                defined[name] = path
    picked = [(FAST_PATH, None)]
    for path in dict.fromkeys(defined.values()):
        picked.append((path, [n for n in names if defined.get(n) == path]))
    return picked, [f"{RULES}:{n}" for n in names if n not in defined]


DECLARATION = re.compile(
    r"^(const |static |auto |uint\d+_t |int\d+_t |bool |double |float |FmSlot\*? |ChipSchedule\*? |"
    r"FmPatch\*? |Ym2413Chip\*? |RateConverter\*? |enum |struct )")
LITERAL = re.compile(r"(?<![\w.])(0[xX][0-9A-Fa-f]+|\d+)([uU]?)(?![\w.])")
COMPARE = re.compile(r" (<=|>=|<|>) ")
CONDITION = re.compile(r"\b(if|while) \(")


class Mutant:
    def __init__(self, path, line, function, operator, original, mutated):
        self.path = path
        self.line = line  # 1-based
        self.function = function
        self.operator = operator
        self.original = original
        self.mutated = mutated
        self.outcome = ""
        self.detail = ""

    def key(self):
        text = self.mutated if self.mutated else self.original
        return f"{self.path}|{self.function}|{self.operator}|{text.strip()}"

    def change(self):
        a, b = self.original.strip(), self.mutated.strip()
        return f"`{a}` -> `{b}`" if b else f"`{a}` deleted"


def code_part(text):
    """The line without its // comment."""
    cut = text.find("//")
    return text if cut < 0 else text[:cut]


def units(lines):
    """Top-level definitions: (name, first line index, last line index, kind)."""
    found = []
    i = 0
    n = len(lines)
    while i < n:
        code = code_part(lines[i]).rstrip()
        if not code or code.startswith("#") or code.startswith(" ") or code.startswith("}"):
            i += 1
            continue
        depth = 0
        j = i
        while True:
            c = code_part(lines[j])
            depth += c.count("{") - c.count("}")
            end = c.rstrip()
            if depth == 0 and (end.endswith("}") or end.endswith(";")) and j >= i:
                if "{" in "".join(code_part(x) for x in lines[i:j + 1]) or end.endswith(";"):
                    break
            j += 1
            if j >= n:
                j = n - 1
                break
        head = code.split("=")[0]
        paren = head.find("(")
        if paren >= 0 and "=" not in code[:paren]:
            kind = "function"
            name = re.findall(r"[A-Za-z_]\w*", head[:paren])[-1]
        else:
            kind = "constant"
            names = re.findall(r"[A-Za-z_]\w*", head.split("[")[0])
            name = names[-1] if names else ""
        found.append((name, i, j, kind))
        i = j + 1
    return found


def balanced(text):
    return text.count("(") == text.count(")")


def matching_paren(text, open_index):
    depth = 0
    for k in range(open_index, len(text)):
        if text[k] == "(":
            depth += 1
        elif text[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


def line_mutants(path, function, index, text, body_start, previous_code, returns_bool, is_function):
    """Mutants of one line; body_start is where the mutable part of the line begins."""
    out = []
    code = code_part(text)
    head, body = code[:body_start], code[body_start:]
    comment = text[len(code):]
    stripped = body.strip()

    def emit(operator, new_body):
        out.append(Mutant(path, index + 1, function, operator, text, head + new_body + comment))

    if is_function and stripped.endswith(";") and balanced(stripped):
        starts = previous_code is None or previous_code.endswith((";", "{", "}", ":"))
        plain = not DECLARATION.match(stripped) and not stripped.startswith(("return ", "break;", "case "))
        if starts and plain and stripped != "}":
            out.append(Mutant(path, index + 1, function, "delete", text, ""))
    if is_function:
        for m in CONDITION.finditer(body):
            open_index = m.end() - 1
            close = matching_paren(body, open_index)
            if close < 0:
                continue
            inner = body[open_index + 1:close]
            emit("negate", body[:open_index + 1] + "!(" + inner + ")" + body[close:])
        if returns_bool:
            m = re.search(r"\breturn (.+);", body)
            if m and m.group(1) not in ("true", "false"):
                emit("negate", body[:m.start(1)] + "!(" + m.group(1) + ")" + body[m.end(1):])
    if not body.lstrip().startswith("#"):
        for m in COMPARE.finditer(body):
            swapped = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}[m.group(1)]
            emit("compare", body[:m.start(1)] + swapped + body[m.end(1):])
        for m in LITERAL.finditer(body):
            digits, suffix = m.group(1), m.group(2)
            value = int(digits, 16) if digits.lower().startswith("0x") else int(digits)
            for moved in (value + 1, value - 1):
                if moved < 0:
                    continue
                literal = (hex(moved).upper().replace("0X", "0x") if digits.lower().startswith("0x")
                           else str(moved)) + suffix
                emit("constant", body[:m.start()] + literal + body[m.end():])
    return out


def file_mutants(path, wanted):
    with open(os.path.join(ROOT, path)) as f:
        lines = f.read().split("\n")
    mutants = []
    seen = set()
    for name, first, last, kind in units(lines):
        if wanted is not None and name not in wanted:
            continue
        seen.add(name)
        head = code_part(lines[first])
        returns_bool = bool(re.match(r"(static )?(inline )?bool ", head))
        previous = None
        for index in range(first, last + 1):
            text = lines[index]
            if index == first:
                if kind == "function":
                    if "{" not in head or head.rstrip().endswith("{"):
                        continue  # the signature alone
                    start = head.index("{") + 1
                else:
                    start = head.index("=") + 1 if "=" in head else len(head)
            else:
                start = 0
            mutants += line_mutants(path, name, index, text, start, previous, returns_bool,
                                    kind == "function")
            code = code_part(text).strip()
            if code:
                previous = code
    missing = [] if wanted is None else [w for w in wanted if w not in seen]
    return lines, mutants, missing


def run(cmd, cwd, timeout=None, log=None):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout,
                           text=True, errors="replace")
        return p.returncode, p.stdout
    except subprocess.TimeoutExpired as e:
        out = e.stdout if isinstance(e.stdout, str) else (e.stdout or b"").decode(errors="replace")
        return None, out


def copy_sources(src):
    if os.path.exists(src):
        shutil.rmtree(src)
    ignore = shutil.ignore_patterns("build*", ".git", "node_modules", "ym2413_tone.wav", "ym2413_atlas.*")
    # Fresh times on every file, so that a build left by an earlier run (its
    # last mutant's objects) is rebuilt.
    shutil.copytree(ROOT, src, ignore=ignore, copy_function=shutil.copy)
    # The library is one translation unit for speed; here each source
    # compiles on its own, so that a mutant rebuilds only its file.
    lists = os.path.join(src, "chip", "CMakeLists.txt")
    with open(lists) as f:
        text = f.read()
    with open(lists, "w") as f:
        f.write(text.replace("UNITY_BUILD ON", "UNITY_BUILD OFF"))


def object_hash(build):
    """The hash of the library's object files; an error when there are none to compare."""
    h = hashlib.sha256()
    base = os.path.join(build, "chip", "CMakeFiles", "ym2413_objects.dir")
    count = 0
    for dirpath, _, files in sorted(os.walk(base)):
        for name in sorted(files):
            if name.endswith(".o"):
                count += 1
                with open(os.path.join(dirpath, name), "rb") as f:
                    h.update(f.read())
    if count == 0:
        sys.exit(f"no object files of the library under {base}: every mutant would look equivalent")
    return h.hexdigest()


class Runner:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.src = os.path.join(self.work, "src")
        self.build = os.path.join(self.work, "build")
        self.fuzz_build = os.path.join(self.work, "fuzz")
        self.fuzz_ready = False
        self.jobs = str(args.jobs)

    def build_tests(self):
        return run(["cmake", "--build", self.build, "--target", "chip_tests", "-j", self.jobs], self.src)

    def prepare(self):
        copy_sources(self.src)
        code, out = run(["cmake", "-S", self.src, "-B", self.build, "-DCMAKE_BUILD_TYPE=Release",
                         "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG", "-DVANTOR_TESTS=ON"], self.src)
        if code != 0:
            sys.exit("configure failed:\n" + out)
        code, out = self.build_tests()
        if code != 0:
            sys.exit("the unmutated build fails:\n" + out[-3000:])
        self.original_hash = object_hash(self.build)
        code, out = self.run_tests()
        if code != 0:
            sys.exit("the unmutated tests fail:\n" + out[-3000:])

    def prepare_fuzz(self):
        if self.fuzz_ready:
            return True
        code, out = run(["cmake", "-S", self.src, "-B", self.fuzz_build, "-DCMAKE_CXX_COMPILER=clang++",
                         "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DVANTOR_FUZZ=ON", "-DVANTOR_TESTS=OFF"], self.src)
        if code == 0:
            code, out = run(["cmake", "--build", self.fuzz_build, "--target", "chip_fuzz", "-j", self.jobs], self.src)
        if code != 0:
            print("fuzz target does not build; mutants the tests miss are not fuzzed:\n" + out[-2000:])
            self.args.fuzz_seconds = 0
            return False
        self.fuzz_ready = True
        return True

    def run_tests(self):
        binary = os.path.join(self.build, "tests", "chip_tests")
        return run([binary, "--gtest_fail_fast", "--gtest_brief=1"], self.build, timeout=self.args.test_timeout)

    def run_fuzz(self):
        code, out = run(["cmake", "--build", self.fuzz_build, "--target", "chip_fuzz", "-j", self.jobs], self.src)
        if code != 0:
            return "stillborn", "fuzz build failed"
        with tempfile.TemporaryDirectory() as tmp:
            corpus = os.path.join(tmp, "corpus")
            shutil.copytree(os.path.join(self.src, "fuzz", "corpus"), corpus)
            binary = os.path.join(self.fuzz_build, "fuzz", "chip_fuzz")
            code, out = run([binary, f"-max_total_time={self.args.fuzz_seconds}", "-timeout=10",
                             f"-artifact_prefix={tmp}/", corpus], tmp, timeout=self.args.fuzz_seconds + 120)
        if code == 0:
            return None, ""
        reason = "time-out" if code is None else next(
            (line.strip() for line in out.splitlines() if "ERROR" in line or "deadly signal" in line), "failure")
        return "killed", "fuzz: " + reason[:80]

    def judge(self, mutant, lines):
        target = os.path.join(self.src, mutant.path)
        mutated = list(lines)
        if mutant.mutated:
            mutated[mutant.line - 1] = mutant.mutated
        else:
            del mutated[mutant.line - 1]
        with open(target, "w") as f:
            f.write("\n".join(mutated))
        try:
            code, out = self.build_tests()
            if code != 0:
                return "stillborn", "does not compile"
            if object_hash(self.build) == self.original_hash:
                return "equivalent", "same machine code"
            code, out = self.run_tests()
            if code is None:
                return "killed", "time-out of chip_tests"
            if code != 0:
                failed = re.search(r"\[  FAILED  \] (\S+)", out)
                if failed:
                    return "killed", failed.group(1)
                return "killed", f"chip_tests exit {code} (crash)"
            if self.args.fuzz_seconds > 0 and self.prepare_fuzz():
                outcome, detail = self.run_fuzz()
                if outcome:
                    return outcome, detail
            return "SURVIVED", ""
        finally:
            with open(target, "w") as f:
                f.write("\n".join(lines))


def cells(row):
    """The cells of a report's table row, their escaped pipes kept."""
    return [c.strip() for c in re.split(r"(?<!\\)\|", row)[1:-1]]


def load_outcomes(path):
    """A report's outcomes by site, operator and change."""
    outcomes = {}
    with open(path) as f:
        for row in f:
            parts = cells(row) if row.startswith("| chip/") else []
            if len(parts) == 6:
                site, _, operator, change, outcome, detail = parts
                outcomes[(site, operator, change)] = (outcome, detail.replace("\\|", "|"))
    return outcomes


def load_equivalent():
    listed = {}
    if os.path.exists(EQUIVALENT_LIST):
        with open(EQUIVALENT_LIST) as f:
            for raw in f:
                if raw.startswith("#") or not raw.strip():
                    continue
                key, _, reason = raw.rstrip("\n").partition("\t")
                listed[key] = reason.strip()
    return listed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default=os.path.join(ROOT, "build-mutate"), help="scratch directory")
    parser.add_argument("--report", help="report file (default WORK/report.md)")
    parser.add_argument("--only", action="append", default=[],
                        help="mutate only FILE or FILE:FUNCTION (repeatable)")
    parser.add_argument("--limit", type=int, default=0, help="stop after this many mutants")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    parser.add_argument("--test-timeout", type=float, default=30.0, help="seconds chip_tests may run")
    parser.add_argument("--fuzz-seconds", type=int, default=30, help="fuzz time per mutant the tests miss (0: none)")
    parser.add_argument("--jobs", type=int, default=1, help="build jobs of each worker")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 2, help="mutants judged side by side")
    parser.add_argument("--again", metavar="REPORT",
                        help="judge again only the mutants REPORT shows killed by a time-out; take the rest from it")
    args = parser.parse_args()
    report_path = args.report or os.path.join(args.work, "report.md")

    files = {}
    mutants = []
    picked, missing = targets()
    for path, wanted in picked:
        if args.only:
            picked = [o for o in args.only if o == path or o.startswith(path + ":")]
            if not picked:
                continue
            names = [o.split(":", 1)[1] for o in picked if ":" in o]
            if names:
                wanted = [w for w in (wanted or names) if w in names]
        if not os.path.exists(os.path.join(ROOT, path)):
            missing.append(path)
            continue
        lines, found, absent = file_mutants(path, wanted)
        files[path] = lines
        mutants += found
        missing += [f"{path}:{name}" for name in absent]
    if args.limit:
        mutants = mutants[:args.limit]
    every = list(mutants)
    if args.again:
        outcomes = load_outcomes(args.again)
        judged = []
        for m in mutants:
            outcome, detail = outcomes.get((f"{m.path}:{m.line}", m.operator, m.change().replace("|", "\\|")),
                                           (None, ""))
            if outcome is None:
                sys.exit(f"{m.path}:{m.line} {m.change()} is not in {args.again}: the sources have changed")
            if outcome == "killed" and "time-out" in detail:
                judged.append(m)
                continue
            # A listed equivalent is looked up in the list again at the end.
            listed = outcome == "equivalent" and detail != "same machine code"
            m.outcome, m.detail = ("SURVIVED", "") if listed else (outcome, detail)
        mutants = judged
    if args.list:
        for m in mutants:
            print(f"{m.path}:{m.line} {m.function} {m.operator}: {m.change()}\n  key: {m.key()}")
        print(f"{len(mutants)} mutants")
        return 0

    started = time.time()
    runners = [Runner(args, os.path.join(os.path.abspath(args.work), f"worker{w}")) for w in range(args.workers)]
    with concurrent.futures.ThreadPoolExecutor(len(runners)) as pool:
        list(pool.map(Runner.prepare, runners))
    free = list(runners)
    lock = threading.Lock()
    done = [0]

    def judge(m):
        with lock:
            runner = free.pop()
        try:
            m.outcome, m.detail = runner.judge(m, files[m.path])
        finally:
            with lock:
                free.append(runner)
                done[0] += 1
                print(f"[{done[0]}/{len(mutants)} {time.time() - started:6.0f} s] {m.path}:{m.line} {m.operator} "
                      f"{m.outcome} {m.detail}" + (f"\n  key: {m.key()}" if m.outcome == "SURVIVED" else ""),
                      flush=True)

    with concurrent.futures.ThreadPoolExecutor(len(runners)) as pool:
        list(pool.map(judge, mutants))
    elapsed = time.time() - started
    again = len(mutants)
    mutants = every

    # The list is read at the end, so that it can be completed during a run.
    equivalent = load_equivalent()
    for m in mutants:
        if m.outcome == "SURVIVED" and m.key() in equivalent:
            m.outcome, m.detail = "equivalent", equivalent[m.key()]
    counts = {}
    for m in mutants:
        label = m.outcome if m.outcome != "equivalent" else (
            "equivalent (same machine code)" if m.detail == "same machine code" else "equivalent (listed)")
        if m.outcome == "killed":
            label = "killed by fuzz" if m.detail.startswith("fuzz") else (
                "killed by time-out" if "time-out" in m.detail else "killed by tests")
        counts[label] = counts.get(label, 0) + 1
    stale = [k for k, _ in equivalent.items() if any(m.key() == k and m.outcome == "killed" for m in mutants)]
    commit = run(["git", "describe", "--always", "--dirty"], ROOT)[1].strip()
    with open(report_path, "w") as f:
        f.write(f"# Mutation report\n\nSources: {commit}; {len(mutants)} mutants in {elapsed / 60:.1f} min; "
                f"fuzz {args.fuzz_seconds} s per mutant the tests miss.\n\n")
        if args.again:
            f.write(f"The {again} mutants that {args.again} showed killed by a time-out were judged again; "
                    f"every other outcome is taken from it.\n\n")
        for label in sorted(counts):
            f.write(f"- {label}: {counts[label]}\n")
        if missing:
            f.write("\nNot found (skipped): " + ", ".join(missing) + "\n")
        if stale:
            f.write("\nListed as equivalent but killed (the list is wrong): " + ", ".join(stale) + "\n")
        f.write("\n| site | function | operator | change | outcome | by / reason |\n|---|---|---|---|---|---|\n")
        for m in mutants:
            change = m.change().replace("|", "\\|")
            detail = m.detail.replace("|", "\\|")
            f.write(f"| {m.path}:{m.line} | {m.function} | {m.operator} | {change} | {m.outcome} | {detail} |\n")
    print(f"\n{len(mutants)} mutants in {elapsed / 60:.1f} min: " +
          ", ".join(f"{v} {k}" for k, v in sorted(counts.items())))
    print(f"report: {report_path}")
    survivors = [m for m in mutants if m.outcome == "SURVIVED"]
    for m in survivors:
        print(f"SURVIVED {m.path}:{m.line} {m.function} {m.operator}: {m.change()}")
        print(f"  key: {m.key()}")
    return 1 if survivors or stale else 0


if __name__ == "__main__":
    sys.exit(main())
