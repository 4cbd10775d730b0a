#!/usr/bin/env python3
"""Checks that every seam of src/ joins the registry (platform/foundation/OVSeams.h): a static
setter of a shared slot that a higher floor fills (a setter whose value is a std::function, a
function type or a pointer, and every static setCurrent or install that takes one) is registered with OV_SEAM
or OV_SEAM_TABLE beside its definition, so that the root's walk and the test that takes each seam
away see it. A registration names the setter (OV_SEAM(Class::setX, ...)), or the slot it fills
(Class::x, Class::X::member). A setter that is no seam (a test's interceptor, a default the
platform makes itself) is listed below with the reason. Prints each breach and exits 1 on any.
--root DIR checks another tree (the check's own fixture)."""
import os
import re
import sys

# Setters that fill no seam of the app, each with why.
NOT_SEAMS = {
    'OVBriefingImporter::setDefinitionChooser': "the standard alert by default; tests answer themselves",
    'OVSessionCredentials::install': "a test's own session in front of the app's, which is the provider's",
    'OVLogFileUploader::setClock': "a test's clock, the system's by default",
    'PVNoteAnnotationController::setTextViewCustomizationBlock': "an optional look for the note's editor; none is a state of its own",
    'OVMailComposer::setLauncher': "the desktop's mail program by default; tests give another",
    'OVPeerStoreBriefingRowWriter::setStatementInterceptor': "a test's failing statement",
    'OVQRCodeReaderWrapper::setFullScreenTest': "a test's view of the window, the desktop's by default",
    'OVPhotoLibrary::setAuthorizationProvider': "the desktop's answer by default; tests ask for another",
    'OVPhotoLibrary::setPickPathProvider': "the desktop's file picker by default; tests pick a path",
    'OVUIUtilities::setOpacity': 'a property of one widget, no shared slot',
    'OVVideoPlayer::setMaker': "the platform's player by default; tests make a fake",
    'OVAudioPlayer::setMaker': "the platform's player by default; tests make a fake",
    'OVSpeechSynthesizer::setMaker': "the platform's voice by default; tests make a fake",
    'OVManagedObject::setDeletionHandler': "an entity's own clean-up, set by the model that defines it",
    'EReportViewCell::setAlpha': 'a property of one widget, no shared slot',
    'OVTabBarItem::setTabBarItemOf': 'a property of one screen, no shared slot',
    'MainWindowViewControllerFactory::setRootViewControllerMaker': "the shell's own makers, on its own floor",
    'OVPeerStoreChatView::setPhotoPicker': "the desktop's file picker by default; tests pick a photo",
    'OVPeerStoreBriefingManager::setSetUpSaveInterceptor': "a test's failing save",
    'OVPeerStoreBriefingManager::setRowStatementInterceptor': "a test's failing statement",
    'OVPeerStoreManager::setBluetoothAuthorizationSource': "the system's answer by default; tests give another",
    'OVPeerStoreManager::setConfigurationProvider': "the store's own configuration by default; tests give another",
    'OVPeerStoreManager::setStatementInterceptor': "a test's failing statement",
    'OVOAuthLoopbackFlow::setBrowserOpener': "the desktop's browser by default; tests follow the page themselves",
    'OVSignInScreens::install': 'puts the sign-in screens over a window, no shared slot',
    'OVSynchronizeDocuments::setCleanUpHandler': "the documentation folder's own clean-up",
    'OVDocumentGridViewController::setSynchronizationProvider': "the documentation folder's own, set by its module",
    'OVDocumentGridViewCell::setRefreshPassObserver': "a test's view of the grid's refreshes",
    'OVContextMenuTransferHandler::setConnectionStateProvider': "the transfer area's own state by default; tests give another",
    'OVTransferSplitViewController::setDocumentPathsProvider': "the transfer area's own folders by default; tests give others",
    'OVTransferSplitViewController::setExportPathProvider': "the transfer area's own folder by default; tests give another",
    'OVTransferCamera::setFactory': "the platform's camera by default; tests make a fake",
    'PVColorSelectionViewController::setDefaultColorPickerStyles': 'a list of styles, no slot',
    'PVPageView::setRenderQueueAndCache': "the reader's own queue and cache, set by the reader",
    'PVAnnotationMenu::setMenuAnnotation': 'a property of one page view, no shared slot',
    'PVDocument::setTextSearchFactory': "the PDF framework's own search by default; tests make another",
}

SETTER = re.compile(r'\bstatic\s+void\s+(set[A-Z]\w*|install)\s*\(([^;{]*)\)\s*;')
SCOPE = re.compile(r'\b(?:class|struct)\s+(\w+)[^;{}()]*\{|[{}]')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
ALIAS = re.compile(r'\busing\s+(\w+)\s*=\s*(?:std::function\b|[^;]*\(\s*\*\s*\))')
SEAM = re.compile(r'\bOV_SEAM\s*\(\s*([^,]+?)\s*,')
TABLE = re.compile(r'\bOV_SEAM_TABLE\s*\(\s*(\w+)\s*,')


def sources(root):
    base = os.path.join(root, 'src')
    for directory, _, names in os.walk(base):
        for name in sorted(names):
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(directory, name)
                yield os.path.relpath(path, root), open(path, encoding='utf-8', errors='replace').read()


def without_comments(text):
    """The text with its comments blanked, each line where it was."""
    return COMMENT.sub(lambda found: re.sub(r'[^\n]', ' ', found.group(0)), text)


def owner_at(text, position):
    """The innermost class or struct around position."""
    stack = []
    for found in SCOPE.finditer(text, 0, position):
        if found.group(0) == '}':
            if stack:
                stack.pop()
        else:
            stack.append(found.group(1))
    named = [name for name in stack if name]
    return named[-1] if named else ''


def last_parameter(parameters):
    depth, current, out = 0, [], []
    for char in parameters:
        if char in '<([':
            depth += 1
        elif char in '>)]':
            depth -= 1
        if char == ',' and depth == 0:
            out.append(''.join(current))
            current = []
        else:
            current.append(char)
    out.append(''.join(current))
    return re.sub(r'\s*=.*$', '', out[-1].strip())


def is_slot(setter, parameter, aliases):
    if not parameter or parameter == 'void':
        return False
    if setter in ('setCurrent', 'install'):
        return True
    if 'std::function' in parameter or re.search(r'\*\s*\w*$', parameter):
        return True
    kind = re.sub(r'^(const\s+)?', '', parameter).split()[0].rstrip('&') if parameter else ''
    return kind.split('::')[-1] in aliases


def registered(owner, setter, names, tables):
    if owner in tables:
        return True
    slot = setter[3:] if setter.startswith('set') else setter
    for name in names:
        parts = name.split('::')
        if len(parts) < 2 or parts[0] != owner:
            continue
        member = parts[1].split('(')[0]
        if member == setter or member.lower() == slot.lower():
            return True
    return False


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
    if len(sys.argv) == 3 and sys.argv[1] == '--root':
        root = os.path.abspath(sys.argv[2])
    files = dict(sources(root))
    names, tables = set(), set()
    for text in files.values():
        text = without_comments(text)
        names.update(re.sub(r'\s+', '', found) for found in SEAM.findall(text))
        tables.update(TABLE.findall(text))
    breaches, checked = 0, 0
    for path, text in sorted(files.items()):
        if not path.endswith('.h'):
            continue
        text = without_comments(text)
        aliases = set(ALIAS.findall(text))
        for found in SETTER.finditer(text):
            owner = owner_at(text, found.start())
            setter = found.group(1)
            if not is_slot(setter, last_parameter(found.group(2)), aliases):
                continue
            checked += 1
            qualified = '%s::%s' % (owner, setter)
            if qualified in NOT_SEAMS or registered(owner, setter, names, tables):
                continue
            breaches += 1
            line = text.count('\n', 0, found.start()) + 1
            print('unregistered seam %s at %s:%d (register it with OV_SEAM beside its definition, or say in '
                  'scripts/check_seams.py why it is none)' % (qualified, path, line))
    print('%d static setters of a slot checked, %d registrations, %d unregistered' % (checked, len(names) + len(tables), breaches))
    return 1 if breaches else 0


if __name__ == '__main__':
    sys.exit(main())
