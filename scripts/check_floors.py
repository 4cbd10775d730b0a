#!/usr/bin/env python3
"""Checks the include rules of the source tree: no include from a lower floor to a higher one,
and no include loop through files of different folders. The floors come from docs/floors.md.
Also checks that no two source files declare the same file-local name (anonymous namespace or
static at file scope): the library compiles as a unity build whose batches join any files.
And it keeps the heavy Qt libraries out of the start-up path (docs/ondemand.md): only files in
an `ondemand/` folder include their headers, and no file outside such a folder includes one of
its headers (the library reaches them through interfaces and OVOnDemandModule). The same holds for
libqpdf: only the PDF backend's module, src/platform/pdf/qpdf/, includes its headers, and nothing
outside it includes a header of that folder (the library reaches it through OVPDFBackend).
Prints each offending line and exits 1 on any breach."""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
SRC = os.path.join(ROOT, 'src')
TABLE = os.path.join(ROOT, 'docs', 'floors.md')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# The same list as ORVANTA_HEAVY_QT_INCLUDE in src/CMakeLists.txt (QPdfWriter is Qt Gui, not Qt Pdf).
HEAVY_QT_INCLUDE = re.compile(r'^\s*#\s*include\s*<(QtWebEngine|QWebEngine|QtWebChannel|QWebChannel|QtPdf|QPdf[^W]|'
                              r'QtMultimedia|QMedia|QAudio|QVideo|QCamera|QSoundEffect|QImageCapture|'
                              r'QtTextToSpeech|QTextToSpeech|QVoice)')

QPDF_INCLUDE = re.compile(r'^\s*#\s*include\s*<qpdf/')
QPDF_MODULE = 'platform/pdf/qpdf/'


def is_qpdf_module(path):
    return path.startswith(QPDF_MODULE)


def is_ondemand(path):
    return 'ondemand' in path.split('/')[:-1]


def read_floors():
    floors = {'.': 0}
    for line in open(TABLE, encoding='utf-8'):
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) < 2 or not cells[0].isdigit():
            continue
        for folder in cells[1].split(','):
            floors[folder.strip().strip('`')] = int(cells[0])
    return floors


def folder_of(path, floors):
    """The longest folder of the table that holds the path (relative to src/)."""
    parts = path.split('/')[:-1]
    if not parts:
        return '.'  # the top of src/ (the common header) stands on floor 0
    while parts:
        key = '/'.join(parts)
        if key in floors:
            return key
        parts.pop()
    return None


def unit_of(path):
    """A class's header and source are one unit: the path without its extension."""
    return os.path.splitext(path)[0]


COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
STRING = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')
LOCAL_TYPE = re.compile(r'\b(?:class|struct|enum(?:\s+class)?|union)\s+(\w+)\s*(?:final\s*)?[:{]')
LOCAL_ALIAS = re.compile(r'\busing\s+(\w+)\s*=')
LOCAL_DECL = re.compile(r'(\w+)\s*(?:\(|=|\[|\{|;)')
STATIC_DECL = re.compile(r'^static\s+[^;{=()]*?\b(\w+)\s*(?:\(|=|\[|\{|;)', re.M)
NOT_NAMES = {'operator', 'const', 'return', 'if', 'for', 'while', 'switch', 'sizeof', 'alignof',
             'decltype', 'static_assert', 'Q_DECLARE_METATYPE', 'Q_OBJECT', 'Q_GADGET', 'Q_ENUM'}


def strip_code(text):
    return STRING.sub('""', COMMENT.sub(' ', text))


def top_level(body):
    """The text of a block at its own depth, with nested braces and brackets left out."""
    out, depth = [], 0
    for char in body:
        if char in '{(':
            if depth == 0:
                out.append(char)
            depth += 1
        elif char in '})':
            depth -= 1
        elif depth == 0:
            out.append(char)
    return ''.join(out)


def file_local_names(text):
    names = set()
    code = strip_code(text)
    for match in re.finditer(r'\bnamespace\s*\{', code):
        start, depth = match.end(), 1
        position = start
        while position < len(code) and depth:
            depth += {'{': 1, '}': -1}.get(code[position], 0)
            position += 1
        block = code[start:position - 1]
        names.update(LOCAL_TYPE.findall(block))
        names.update(LOCAL_ALIAS.findall(block))
        for statement in top_level(block).split(';'):
            statement = statement.strip()
            if not statement or statement.startswith(('using', 'template', 'class', 'struct', 'enum', 'friend', '#')):
                continue
            found = LOCAL_DECL.findall(statement)
            if found:
                names.add(found[0])
    for match in STATIC_DECL.finditer(top_level(code)):
        names.add(match.group(1))
    return {name for name in names if name not in NOT_NAMES and not name.isdigit()}


def duplicate_local_names(files):
    owners = {}
    for rel in files:
        if not rel.endswith(('.cpp', '.c')):
            continue
        with open(os.path.join(SRC, rel), encoding='utf-8', errors='replace') as handle:
            for name in file_local_names(handle.read()):
                owners.setdefault(name, []).append(rel)
    return [f'file-local name {name} is declared in more than one file: '
            + ', '.join(f'src/{rel}' for rel in sorted(places))
            for name, places in sorted(owners.items()) if len(places) > 1]


def main():
    floors = read_floors()
    files = []
    for top, _, names in os.walk(SRC):
        for name in names:
            if name.endswith(('.h', '.cpp', '.c')):
                files.append(os.path.relpath(os.path.join(top, name), SRC))
    known = set(files)
    failures = []
    graph = {}
    for rel in sorted(files):
        own = folder_of(rel, floors)
        if own is None:
            failures.append(f'src/{rel}: the folder is not in docs/floors.md')
            continue
        with open(os.path.join(SRC, rel), encoding='utf-8', errors='replace') as handle:
            for number, line in enumerate(handle, 1):
                if not is_ondemand(rel) and HEAVY_QT_INCLUDE.match(line):
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    '(a heavy Qt header outside an ondemand/ folder: see docs/ondemand.md)')
                if not is_qpdf_module(rel) and QPDF_INCLUDE.match(line):
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    '(libqpdf outside src/platform/pdf/qpdf/: see OVPDFBackend.h)')
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if target not in known:
                    local = os.path.normpath(os.path.join(os.path.dirname(rel), target))
                    if local not in known:
                        continue  # generated or outside the tree
                    target = local
                if is_ondemand(target) and not is_ondemand(rel):
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    '(the library includes a header of the on-demand module: see docs/ondemand.md)')
                if is_qpdf_module(target) and not is_qpdf_module(rel):
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    '(the library includes a header of the PDF backend\'s module: see OVPDFBackend.h)')
                other = folder_of(target, floors)
                if other is None:
                    continue
                if floors[other] > floors[own]:
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    f'({own}, floor {floors[own]}, includes {other}, floor {floors[other]})')
                graph.setdefault(unit_of(rel), set()).add(unit_of(target))

    # Loops: strongly connected units that span more than one folder (Tarjan, iterative).
    index, low, stack, on_stack, counter = {}, {}, [], set(), [0]
    components = []
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(component)
    for component in components:
        folders = {folder_of(unit + '.h', floors) for unit in component}
        if len(component) > 1 and len(folders) > 1:
            members = set(component)
            edges = [f'{a} -> {b}' for a in sorted(members) for b in sorted(graph.get(a, ())) if b in members]
            failures.append('include loop across folders: ' + '; '.join(edges))

    failures.extend(duplicate_local_names(files))

    for failure in failures:
        print(failure)
    print(f'{len(files)} files checked, {len(failures)} breaches of the floors')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
