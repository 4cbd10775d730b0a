#!/usr/bin/env python3
"""Checks that every app-wide event name is typed once, in the constant of the class that owns it
(`static QString ...Notification()`), in src/ and app/. A call of the notification centre (post,
observe or remove) names the event through that constant, never as a text, nor as a local that holds
one: a text there is refused even when it is spelt right, since a misspelt one would compile and
never fire, and nothing else could tell the two apart. A name typed in more than one place (comments do not count) is refused
too. Prints each breach with its place and exits 1 on any. --root DIR checks another tree (the
check's own fixtures)."""
import os
import re
import sys

# The calls of the notification centre, and which of their arguments is the name.
CALL = re.compile(r'\b(addObserver|addMainQueueObserver|removeObserver|postNotification|postNotificationWithValue|'
                  r'postNotificationOnMainQueue)\s*\(')
NAME_ARGUMENT = {'addObserver': 1, 'addMainQueueObserver': 1, 'removeObserver': 1}
# A constant of an event name: static QString somethingNotification() { return QStringLiteral("..."); }
CONSTANT = re.compile(r'static\s+QString\s+\w+Notification\s*\(\s*\)\s*\{\s*return\s+QStringLiteral\("([^"]+)"\)')
COMMENT = re.compile(r'//.*$')
TEXT = re.compile(r'^(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString)?\s*\(?\s*"([^"]+)"\s*\)?$')


def arguments(text, start):
    """The top-level arguments of the call whose '(' ends at start."""
    depth, current, out, position = 1, [], [], start
    quoted = False
    while position < len(text) and depth:
        char = text[position]
        if quoted:
            current.append(char)
            if char == '\\':
                current.append(text[position + 1])
                position += 1
            elif char == '"':
                quoted = False
        elif char == '"':
            quoted = True
            current.append(char)
        elif char in '([{':
            depth += 1
            current.append(char)
        elif char in ')]}':
            depth -= 1
            if depth:
                current.append(char)
        elif char == ',' and depth == 1:
            out.append(''.join(current).strip())
            current = []
        else:
            current.append(char)
        position += 1
    out.append(''.join(current).strip())
    return out


# A local that holds a name: const auto name = QStringLiteral("..."); (or QString name = ...).
IDENTIFIER = re.compile(r'^[A-Za-z_]\w*$')


def held_text(text, before, argument):
    """The text a local of that name was given last before the call, matched as TEXT; None when
    the argument is no plain name or no such local is in the file."""
    if not IDENTIFIER.match(argument):
        return None
    local = re.compile(r'\b(?:const\s+)?(?:auto|QString|QLatin1String)\s+%s\s*(?:=\s*|\{\s*|\()([^;]*?)\s*\}?\s*;'
                       % re.escape(argument))
    held = None
    for found in local.finditer(text, 0, before):
        held = TEXT.match(found.group(1).strip())
    return held


def sources(root):
    for folder in ('src', 'app'):
        base = os.path.join(root, folder)
        for directory, _, names in os.walk(base):
            for name in sorted(names):
                if name.endswith(('.cpp', '.h')):
                    path = os.path.join(directory, name)
                    yield os.path.relpath(path, root), open(path, encoding='utf-8', errors='replace').read()


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
    if len(sys.argv) == 3 and sys.argv[1] == '--root':
        root = os.path.abspath(sys.argv[2])
    files = dict(sources(root))
    names = set()
    literals = []
    for path, text in files.items():
        for call in CALL.finditer(text):
            given = arguments(text, call.end())
            index = NAME_ARGUMENT.get(call.group(1), 0)
            # addObserver(owner, name, ...) and removeObserver(owner, name); post*(name, ...).
            if len(given) == 1 and index == 1:
                index = 0
            if index < len(given):
                found = TEXT.match(given[index]) or held_text(text, call.start(), given[index])
                if found:
                    names.add(found.group(1))
                    line = text.count('\n', 0, call.start()) + 1
                    literals.append('%s:%d' % (path, line))
                    print('"%s" typed at a call of %s: %s:%d (name its owner\'s constant)'
                          % (found.group(1), call.group(1), path, line))
        names.update(CONSTANT.findall(text))
    breaches = 0
    for name in sorted(names):
        places = []
        pattern = re.compile(r'"%s"' % re.escape(name))
        for path, text in files.items():
            for number, line in enumerate(text.split('\n'), 1):
                if pattern.search(COMMENT.sub('', line)):
                    places.append('%s:%d' % (path, number))
        if len(places) > 1:
            breaches += 1
            print('"%s" typed %d times: %s' % (name, len(places), ', '.join(places)))
    print('%d event names checked, %d typed more than once, %d typed at a call'
          % (len(names), breaches, len(literals)))
    return 1 if breaches or literals else 0


if __name__ == '__main__':
    sys.exit(main())
