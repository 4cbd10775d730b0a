#!/usr/bin/env python3
"""Checks the include rules of the source tree (docs/floors.md): every top folder of src/ stands on
one floor and includes only its own files and those of the folders its row names in the uses
column, never a higher floor; no two folders include each other, directly or around a loop; and no
chain of includes runs in a loop through files of different folders. Logic (a file outside every
`screens/` folder) includes no screen, except in appcore/ and shell/, which build them all.
Also checks that no two files that may share a batch declare the same file-local name
(anonymous namespace or static at file scope): the library compiles in batches of the files of one
folder, and each test executable in batches of its own files (cmake/OVBatches.cmake). And that
no two files define a class of the same name: the library links every class into one program.
And it keeps the heavy Qt libraries out of the start-up path (docs/ondemand.md): only files in
an `ondemand/` folder include their headers, and no file outside such a folder includes one of
its headers (the library reaches them through interfaces and OVOnDemandModule). The same holds for
libqpdf: only the PDF backend's module, src/platform/pdf/qpdf/, includes its headers, and nothing
outside it includes a header of that folder (the library reaches it through OVPDFBackend).
Prints each offending line and exits 1 on any breach. With --graph it prints the include graph of
the top folders instead (each edge with its number of includes, then any loop) and exits 1 on a
loop. With --link-rows it prints the rows as the build makes them libraries, each with the rows it
links (src/CMakeLists.txt reads them from here, so the linker and this check read one table)."""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
# --root DIR checks another tree laid out the same way (the check's own fixtures).
if '--root' in sys.argv[1:-1]:
    ROOT = os.path.abspath(sys.argv[sys.argv.index('--root') + 1])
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


EVERY_LOWER_FLOOR = 'every lower floor'


def read_floors():
    """The table's floors and uses: folder -> floor, folder -> (named folders, every lower floor)."""
    floors = {'.': 0}
    uses = {'.': (set(), False)}
    for line in open(TABLE, encoding='utf-8'):
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) < 3 or not cells[0].isdigit():
            continue
        folder = cells[1].strip('`')
        if folder.startswith('..'):
            continue  # outside src/
        floors[folder] = int(cells[0])
        named = {name.strip().strip('`') for name in cells[2].split(',') if name.strip()}
        lower = EVERY_LOWER_FLOOR in named
        named.discard(EVERY_LOWER_FLOOR)
        uses[folder] = (named, lower)
    return floors, uses


def folder_of(path, floors):
    """The top folder that holds the path (relative to src/); '.' for the top of src/."""
    parts = path.split('/')[:-1]
    if not parts:
        return '.'  # the top of src/ (the common header) stands on floor 0
    # A sub-folder with a row of its own (a platform layer) stands apart from its parent folder.
    for depth in range(len(parts), 0, -1):
        folder = '/'.join(parts[:depth])
        if folder in floors:
            return folder
    return None


# The folders above the subsystems, which build the screens of all of them.
SCREEN_HOSTS = {'appcore', 'shell'}


def is_screen(path):
    return 'screens' in path.split('/')[:-1]


def may_use(own, other, floors, uses):
    """Whether own may include other: other is named in own's row, or lies inside a named folder
    on no higher floor than it (naming platform names all its layers; naming pdf does not name
    a layer that stands higher), or own may use every lower floor."""
    named, lower = uses.get(own, (set(), False))
    if other == '.' or other in named or (lower and floors[other] < floors[own]):
        return True
    return any(other.startswith(name + '/') and name in floors and floors[other] <= floors[name] for name in named)


def strongly_connected(graph):
    """Tarjan's components of a graph given as node -> set of nodes (iterative)."""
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
    return components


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


# Macros of GoogleTest at the top of an anonymous namespace: what they declare is the test's own.
TEST_MACRO = re.compile(r'(TEST|TYPED_TEST|INSTANTIATE_|REGISTER_TYPED_|EXPECT_|ASSERT_|MATCHER|ACTION|MOCK_)')


def file_local_names(text):
    """The names a file declares at the top of an anonymous namespace or as static at file
    scope (types nested in a class or a function are not the file's)."""
    names = set()
    code = strip_code(text)
    for match in re.finditer(r'\bnamespace\s*\{', code):
        start, depth = match.end(), 1
        position = start
        while position < len(code) and depth:
            depth += {'{': 1, '}': -1}.get(code[position], 0)
            position += 1
        block = top_level(code[start:position - 1])
        names.update(LOCAL_TYPE.findall(block))
        names.update(LOCAL_ALIAS.findall(block))
        # A function's body is left out at this depth, so a declaration ends at a ';' or at the
        # '{' that opens its body.
        for statement in re.split(r'[;{]', block):
            statement = statement.strip()
            if not statement or statement.startswith(('using', 'template', 'class', 'struct', 'enum', 'friend', '#')):
                continue
            found = LOCAL_DECL.findall(statement)
            if found:
                names.add(found[0])
    for match in STATIC_DECL.finditer(top_level(code)):
        names.add(match.group(1))
    return {name for name in names
            if name not in NOT_NAMES and not name.isdigit() and not TEST_MACRO.match(name)}


def duplicate_names_in_groups(root, groups):
    """Breaches for each name declared file-local by two files of one group (files that may
    share a batch); the paths are relative to root."""
    failures = []
    for group in sorted(groups):
        owners = {}
        for rel in groups[group]:
            with open(os.path.join(ROOT, root, rel), encoding='utf-8', errors='replace') as handle:
                for name in file_local_names(handle.read()):
                    owners.setdefault(name, []).append(rel)
        failures.extend(f'file-local name {name} is declared in more than one file of a batch group: '
                        + ', '.join(f'{root}/{rel}' for rel in sorted(places))
                        for name, places in sorted(owners.items()) if len(places) > 1)
    return failures


def duplicate_local_names(files):
    """The library's batches join the files of one folder (its subfolders have their own)."""
    groups = {}
    for rel in files:
        if rel.endswith(('.cpp', '.c')):
            groups.setdefault(os.path.dirname(rel), []).append(rel)
    return duplicate_names_in_groups('src', groups)


def duplicate_test_local_names():
    """Each test executable (a folder below tests/, with its subfolders) compiles in batches of
    its own files: tests/CMakeLists.txt. The support library and the programs of tools/ do not."""
    tests = os.path.join(ROOT, 'tests')
    groups = {}
    if not os.path.isdir(tests):
        return []
    for child in sorted(os.listdir(tests)):
        if child in ('data', 'tools', 'support') or not os.path.isdir(os.path.join(tests, child)):
            continue
        for top, _, names in os.walk(os.path.join(tests, child)):
            for name in names:
                if name.endswith('.cpp'):
                    groups.setdefault(child, []).append(os.path.relpath(os.path.join(top, name), tests))
    return duplicate_names_in_groups('tests', groups)


CLASS_DEFINITION = re.compile(r'^[ \t]*(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::(?!:)[^;{]*)?\{', re.M)


def anonymous_namespaces_removed(code):
    out, position = [], 0
    for match in re.finditer(r'\bnamespace\s*\{', code):
        if match.start() < position:
            continue
        out.append(code[position:match.start()])
        depth, cursor = 1, match.end()
        while cursor < len(code) and depth:
            depth += {'{': 1, '}': -1}.get(code[cursor], 0)
            cursor += 1
        position = cursor
    out.append(code[position:])
    return ''.join(out)


def duplicate_class_names(files):
    """Classes defined at namespace scope (outside anonymous namespaces) in two units: the linker
    keeps one of them for both, whatever each file meant."""
    owners = {}
    for rel in files:
        with open(os.path.join(SRC, rel), encoding='utf-8', errors='replace') as handle:
            code = anonymous_namespaces_removed(strip_code(handle.read()))
        for name in set(CLASS_DEFINITION.findall(top_level_braces(code))):
            owners.setdefault(name, set()).add(unit_of(rel))
    return [f'class {name} is defined in more than one place: '
            + ', '.join(f'src/{unit}' for unit in sorted(units))
            for name, units in sorted(owners.items()) if len(units) > 1]


def top_level_braces(code):
    """The code outside any braces other than those of named namespaces and extern blocks, with
    each class body kept as an empty pair so that its head still matches."""
    out, stack = [], []
    for match in re.finditer(r'[{}]|[^{}]+', code):
        token = match.group(0)
        if token == '{':
            head = ''.join(out[-1:])[-120:] if out else ''
            transparent = bool(re.search(r'(\bnamespace\s+[\w:]+|\bextern\s+"C")\s*$', head))
            if not stack or all(stack):
                out.append('{')
            stack.append(transparent)
        elif token == '}':
            opened = stack.pop() if stack else True
            if not stack or all(stack):
                out.append('}' if not opened else '\n')
        elif not stack or all(stack):
            out.append(token)
    return ''.join(out)


def read_sources():
    files = []
    for top, _, names in os.walk(SRC):
        for name in names:
            if name.endswith(('.h', '.cpp', '.c')):
                files.append(os.path.relpath(os.path.join(top, name), SRC))
    return sorted(files)


def include_target(line, rel, known):
    match = INCLUDE.match(line)
    if not match:
        return None
    target = match.group(1)
    if target in known:
        return target
    local = os.path.normpath(os.path.join(os.path.dirname(rel), target))
    return local if local in known else None  # generated or outside the tree otherwise


def folder_graph(files, floors):
    """Top folder -> {included top folder: number of includes}."""
    known = set(files)
    graph = {}
    for rel in files:
        own = folder_of(rel, floors)
        with open(os.path.join(SRC, rel), encoding='utf-8', errors='replace') as handle:
            for line in handle:
                target = include_target(line, rel, known)
                other = folder_of(target, floors) if target else None
                if own and other and other != own:
                    edges = graph.setdefault(own, {})
                    edges[other] = edges.get(other, 0) + 1
    return graph


def folder_loops(graph):
    plain = {node: set(edges) for node, edges in graph.items()}
    return [sorted(component) for component in strongly_connected(plain) if len(component) > 1]


def print_graph(floors):
    graph = folder_graph(read_sources(), floors)
    for folder in sorted(graph, key=lambda name: (floors.get(name, 0), name)):
        edges = graph[folder]
        print(f'{folder} (floor {floors[folder]}) -> '
              + ', '.join(f'{other} {count}' for other, count in
                          sorted(edges.items(), key=lambda item: (-floors[item[0]], item[0]))))
    loops = folder_loops(graph)
    for loop in loops:
        print('loop: ' + ' <-> '.join(loop))
    if not loops:
        print('no loop between the top folders')
    return 1 if loops else 0


def link_rows(floors, uses):
    """The rows as the build links them (src/CMakeLists.txt): each row's library links exactly the
    rows its uses cell names, a named folder standing for its rows of no higher floor (platform
    for all its layers), one line "folder|use,use" per row, lowest floor first."""
    rows = sorted((folder for folder in floors if folder != '.'), key=lambda name: (floors[name], name))
    for folder in rows:
        named, lower = uses[folder]
        if lower:
            linked = {other for other in rows if floors[other] < floors[folder]}
        else:
            linked = {other for other in rows if other != folder and may_use(folder, other, floors, uses)}
        print(folder + '|' + ','.join(sorted(linked, key=lambda name: (floors[name], name))))
    return 0


def main():
    floors, uses = read_floors()
    if '--graph' in sys.argv[1:]:
        return print_graph(floors)
    if '--link-rows' in sys.argv[1:]:
        return link_rows(floors, uses)
    files = read_sources()
    known = set(files)
    failures = []
    graph = {}
    for rel in files:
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
                target = include_target(line, rel, known)
                if target is None:
                    continue
                if is_ondemand(target) and not is_ondemand(rel):
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    '(the library includes a header of the on-demand module: see docs/ondemand.md)')
                if is_qpdf_module(target) and not is_qpdf_module(rel):
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    '(the library includes a header of the PDF backend\'s module: see OVPDFBackend.h)')
                if is_screen(target) and not is_screen(rel) and own not in SCREEN_HOSTS:
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    '(logic includes a screen: see docs/floors.md)')
                other = folder_of(target, floors)
                if other is None:
                    continue
                if floors[other] > floors[own]:
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    f'({own}, floor {floors[own]}, includes {other}, floor {floors[other]})')
                elif other != own and not may_use(own, other, floors, uses):
                    failures.append(f'src/{rel}:{number}: {line.strip()}  '
                                    f'({own} does not list {other} among the folders it uses: docs/floors.md)')
                graph.setdefault(unit_of(rel), set()).add(unit_of(target))

    # Loops between top folders, then loops of units that span more than one folder.
    for loop in folder_loops(folder_graph(files, floors)):
        failures.append('include loop between the folders ' + ', '.join(loop)
                        + ' (scripts/check_floors.py --graph shows the edges)')
    for component in strongly_connected(graph):
        folders = {folder_of(unit + ".h", floors) for unit in component}
        if len(component) > 1 and len(folders) > 1:
            members = set(component)
            edges = [f'{a} -> {b}' for a in sorted(members) for b in sorted(graph.get(a, ())) if b in members]
            failures.append('include loop across folders: ' + '; '.join(edges))

    failures.extend(duplicate_local_names(files))
    failures.extend(duplicate_class_names(files))
    failures.extend(duplicate_test_local_names())

    for failure in failures:
        print(failure)
    print(f'{len(files)} files checked, {len(failures)} breaches of the floors')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
