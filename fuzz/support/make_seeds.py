#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target under fuzz/corpus/ from the project's own test
fixtures and the cases its tests use. Run again after adding a target; files are replaced, files
that fuzzing added stay."""
import io
import os
import plistlib
import shutil
import stat
import zipfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
CORPUS = os.path.join(ROOT, 'fuzz', 'corpus')
DATA = os.path.join(ROOT, 'tests', 'data')


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode('utf-8')
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def copy(target, *paths):
    for path in paths:
        with open(os.path.join(ROOT, path), 'rb') as f:
            put(target, os.path.basename(path), f.read())


def plist_seeds():
    sample = {'Text': 'Zoë', 'Number': 42, 'Real': 2.5, 'Yes': True, 'Data': b'\x00\x01\xff',
              'List': ['a', 1, {'nested': [False]}], 'Empty': {}}
    put('property_list', 'sample.xml.plist', plistlib.dumps(sample, fmt=plistlib.FMT_XML))
    put('property_list', 'sample.binary.plist', plistlib.dumps(sample, fmt=plistlib.FMT_BINARY))
    import datetime
    dated = {'When': datetime.datetime(2024, 3, 5, 14, 7, 9)}
    put('property_list', 'date.xml.plist', plistlib.dumps(dated, fmt=plistlib.FMT_XML))
    put('property_list', 'date.binary.plist', plistlib.dumps(dated, fmt=plistlib.FMT_BINARY))
    for name in ('ARINCTopics.plist', 'OrvantaGlobal.plist'):
        path = os.path.join(ROOT, 'resources', name)
        copy('property_list', os.path.join('resources', name))
        with open(path, 'rb') as f:
            put('property_list', name.replace('.plist', '.binary.plist'),
                plistlib.dumps(plistlib.load(f), fmt=plistlib.FMT_BINARY))


def xml_seeds():
    for name in sorted(os.listdir(os.path.join(DATA, 'soap'))):
        copy('xml_document', os.path.join('tests', 'data', 'soap', name))
    copy('xml_document', 'tests/data/arinc/mapping.xml')
    put('xml_document', 'page.xhtml',
        '<?xml version="1.0" encoding="UTF-8"?>\n<?xml-stylesheet type="text/xsl" href="view.xsl"?>\n'
        '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>T</title></head>'
        '<body><p>a <![CDATA[b < c]]> d</p>\n  <br/></body></html>')
    put('xml_document', 'namespaces.xml',
        '<a:root xmlns:a="urn:a" xmlns="urn:d"><child b:x="1" xmlns:b="urn:b"/><!-- c --><?pi data?></a:root>')
    put('xml_document', 'entity.xml',
        '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY e "x"><!ENTITY f SYSTEM "file:///etc/passwd">]><r>&e;&f;</r>')


def arinc_seeds():
    copy('arinc_eff', 'tests/data/arinc/eff.xml', 'tests/data/arinc/eff-expected.xml')
    put('arinc_eff', 'minimal.xml',
        '<EFUSUB xmlns="urn:any" fullPackage="true"><M633Header/><M633SupplementaryHeader>'
        '<Flight flightOriginDate="2024-03-05"/><Aircraft/></M633SupplementaryHeader>'
        '<EFFSubFolder name="a"><EFFDocument file="a.pdf"/></EFFSubFolder></EFUSUB>')
    # Entities: internal ones in titles, attributes and the kept content of Flight, an external
    # one inside Flight, and a nest that expands past the document's budget.
    head = ('<EFUSUB xmlns="urn:any"><M633Header/><M633SupplementaryHeader>')
    put('arinc_eff', 'entities.xml',
        '<!DOCTYPE EFUSUB [<!ENTITY co "Orvanta &#38;#38; Air"><!ENTITY leg "<Leg n=\'1\'>&co;</Leg>">]>' + head +
        '<Flight operator="&co;"><FlightIdentifier>&co;</FlightIdentifier>&leg;</Flight><Aircraft>&leg;</Aircraft>'
        '</M633SupplementaryHeader><SubFolder title="&co;"><SubFolder title="S"><Document id="1" file="docs/../a.pdf" '
        'title="&co; 1"/><Document id="2" file="b.pdf" title="&co; 2"/></SubFolder></SubFolder></EFUSUB>')
    put('arinc_eff', 'external-entity.xml',
        '<!DOCTYPE EFUSUB [<!ENTITY remote SYSTEM "remote.xml">]>' + head +
        '<Flight><E>a&remote;b</E></Flight><Aircraft/></M633SupplementaryHeader><SubFolder/></EFUSUB>')
    nest = '<!ENTITY e0 "' + 'x' * 64 + '">' + ''.join(
        '<!ENTITY e%d "%s">' % (i, ('&e%d;' % (i - 1)) * 10) for i in range(1, 7))
    put('arinc_eff', 'entity-budget.xml',
        '<!DOCTYPE EFUSUB [' + nest + ']>' + head + '<Flight/><Aircraft/></M633SupplementaryHeader>'
        '<SubFolder><SubFolder title="S"><Document id="1" file="a.pdf" title="&e6;"/></SubFolder></SubFolder></EFUSUB>')
    # Shapes the streamed reading meets: a wrapper around the folder, parts out of order and
    # repeated, prefixed parts of its own namespace and parts of others, empty and deep folders.
    put('arinc_eff', 'shapes.xml',
        '<?xml version="1.0"?><!-- c --><Wrap xmlns="urn:w"><EFUSUB xmlns:a="urn:w" xmlns:x="urn:x">'
        '<SubFolder title="R"><Document id="1" file="a.pdf" updateDateTime="2024-02-29T23:59:59+0130">'
        '<Parameter key="k" value="v"/><Topic name="t"/></Document><SubFolder/><SubFolder title="d">'
        '<SubFolder><Document id="2" file="b.pdf" originalDateTime="1582-10-10T00:00:00+0000"/></SubFolder>'
        '</SubFolder><x:Document id="3"/><a:Document id="4"/><Topic name="t"/></SubFolder>'
        '<M633SupplementaryHeader><Aircraft/><x:Flight/><Flight><x:Leg>\n <a:Gate/></x:Leg></Flight>'
        '</M633SupplementaryHeader><M633Header timestamp="2024-03-05T06:15:00+0000"/><M633Header/>'
        '<SubFolder title="second"/></EFUSUB></Wrap>')
    copy('arinc_mapping', 'tests/data/arinc/mapping.xml')
    put('arinc_mapping', 'small.xml',
        '<Mapping><Groups><Group groupID="1" name="g"><Sections><Section sectionID="2" name="s" filename="a.html">'
        '<Files><File name="f.xml" type="text/xml"/></Files><Topics><Topic name="^A("/></Topics>'
        '</Section></Sections></Group></Groups></Mapping>')
    names = ['D-AXYZ_XY123_240305_AAA_BBB_F240305120000.eff', 'D-AXYZ_XY123_240305_AAA_BBB_U240305120000.zip',
             'folder/D-AXYZ_XY123_240305_AAA_BBB_F240305120000', 'D-AXYZ_XY123_240305_AAA.eff',
             'D-AXYZ__240305_AAA_BBB_F240305120000.eff', 'D-AXYZ_XY123_241305_AAA_BBB_F240305120000.eff',
             'D-AXYZ_XY123_240305_AAA_BBB_X240305120000.eff', 'A_B']
    for i, name in enumerate(names):
        put('arinc_file_name', 'name%02d' % i, name)


def xml_parser_seeds():
    """The menu of the tests alone, over an earlier menu ("A<!--then-->B"), and a menu of more
    documents than one batch holds, updated into one that moves, drops and confirms."""
    with open(os.path.join(DATA, 'operator', 'menu', 'menu.xml'), encoding='utf-8') as f:
        menu = f.read()
    put('xml_parser', 'menu.xml', menu)

    def large(count, moved, confirmed):
        folders = ('<Folder ID="root" ParentFolderID="00000000-0000-0000-0000-000000000000" Name="RootFolder"/>'
                   '<Folder ID="a" ParentFolderID="root" Name="A" NoticesFolder="true"/>'
                   '<Folder ID="b" ParentFolderID="%s" Name="B"/>' % ('a' if moved else 'root'))
        documents = ''.join(
            '<Document ID="d%d" FolderID="%s" Name="d%d.pdf" ConfirmationRequired="true">'
            '<Version Version="%d" FileHash="h%d"%s/></Document>'
            % (i, 'b' if (moved and i % 2) else 'a', i, 2 if moved else 1, i,
               ' ConfirmationDate="2024-03-01T08:00:00Z"' if confirmed else '')
            for i in range(count))
        return ('<?xml version="1.0" encoding="utf-8"?><Menu><Categories><Category ID="c" Name="Documents">'
                '<Folders>' + folders + '</Folders><Documents>' + documents + '</Documents></Category>'
                '</Categories></Menu>')
    put('xml_parser', 'batches.xml', large(23, False, False))
    put('xml_parser', 'update.xml', large(23, False, False) + '<!--then-->' + large(12, True, True))
    put('xml_parser', 'over-the-tests-menu.xml', menu + '<!--then-->' + large(3, True, False))
    put('xml_parser', 'emptied.xml', large(5, False, True) + '<!--then--><Menu><Categories/></Menu>')
    put('xml_parser', 'broken-update.xml', large(5, False, False) + '<!--then-->' + large(5, True, True)[:-40])


def zip_bytes(entries):
    """entries: (name, data, mode or None)."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as archive:
        for name, data, mode, compress in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 3, 5, 14, 7, 8))
            info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
            if mode is not None:
                info.create_system = 3
                info.external_attr = mode << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def zip_seeds():
    put('zip_archive', 'files.zip', zip_bytes([
        ('folder/', b'', stat.S_IFDIR | 0o755, False),
        ('folder/a.txt', b'hello ' * 40, stat.S_IFREG | 0o644, True),
        ('b.bin', bytes(range(256)), None, False),
        ('run.sh', b'#!/bin/sh\n', stat.S_IFREG | 0o755, True)]))
    put('zip_archive', 'link-inside.zip', zip_bytes([
        ('folder/a.txt', b'a', None, False),
        ('link', b'folder/a.txt', stat.S_IFLNK | 0o777, False)]))
    put('zip_archive', 'link-outside.zip', zip_bytes([('link', b'../../etc', stat.S_IFLNK | 0o777, False)]))
    put('zip_archive', 'traversal.zip', zip_bytes([('ok.txt', b'x', None, False), ('../evil.txt', b'x', None, False)]))
    put('zip_archive', 'backslash.zip', zip_bytes([('..\\evil.txt', b'x', None, False)]))
    put('zip_archive', 'duplicate.zip', zip_bytes([('a.txt', b'first', None, False), ('a.txt', b'second', None, True)]))
    put('zip_archive', 'empty.zip', b'PK\x05\x06' + b'\x00' * 18)


def soap_seeds():
    for name in sorted(os.listdir(os.path.join(DATA, 'soap'))):
        copy('soap_reply', os.path.join('tests', 'data', 'soap', name))
    put('soap_reply', 'text-error.txt', 'Access denied [906] for this device')
    put('soap_reply', 'json-error.json', '{"error":"invalid_grant","error_description":"Token expired [401]"}')


def predicate_seeds():
    formats = ['title == %@', 'title BEGINSWITH[c] %@ AND uuid != nil', 'lastVersion.isDownloaded == %@',
               '(title == %@) || (title == nil)', 'ANY versions.fileName CONTAINS[cd] %@', 'versions.@count >= %d',
               'title IN %@', "title IN[c] {'a', 'b'}", 'revisionDate BETWEEN {%@, %@}', 'title LIKE[c] %@',
               "title MATCHES '[A-Z]+[0-9]{3}'", 'NOT (title < %s) AND %K == 1', 'SELF == %@',
               'title == $DATE', 'TRUEPREDICATE', 'FALSEPREDICATE', '%f > 1.5e3 OR -2 < %i',
               "title == 'O\\'Brien\"; DROP TABLE Document; --'"]
    for i, text in enumerate(formats):
        put('predicate', 'format%02d' % i, text)


def configuration_seeds():
    dictionaries = {
        'server.plist': {'DefaultServerUrl': 'https://crew.example.org', 'Tenant': 'crew', 'UserName': 'pilot',
                         'UserPassword': 'secret', 'TestingModeEnabled': ' +0010'},
        'modules.plist': {'moduleBriefing': '1', 'moduleTransfer': '0', 'IsEFormsModuleEnabled': 'YES',
                          'MaxLocalDocumentRevisionCount': '3abc', 'PasscodeReuseDuration': ' 2.5 seconds'},
        'help.plist': {'HelpButtonDisplayAsIcon': 'YES', 'HelpButtonText': 'Help', 'HelpContent': 'x',
                       'DayThemeName': 'day', 'NightThemeName': 'night', 'OAuthPrompt': ''},
        'kinds.plist': {'DefaultServerUrl': 5, 'TcpModeEnabled': True, 'Tenant': ['a'],
                        'PeerStoreSharedKey': {'nested': 'x'}, 'CdnSyncMode': 'abc'},
    }
    for name, value in dictionaries.items():
        for target in ('managed_configuration', 'configuration_import'):
            put(target, name, plistlib.dumps(value, fmt=plistlib.FMT_XML))
    put('managed_configuration', 'binary.plist', plistlib.dumps(dictionaries['server.plist'], fmt=plistlib.FMT_BINARY))
    put('managed_configuration', 'not-a-dictionary.plist', plistlib.dumps(['x'], fmt=plistlib.FMT_XML))


def link_seeds():
    links = ['orvanta://config?serverurl=https%3A%2F%2Fa.crewtenant.c.example.org%3A8443%2Fapi'
             '&clientid=efb-client&authurl=https%3A%2F%2Fidp.example.org%2Frealms%2Fcrew',
             'orvanta://config?serverurl=https%3A%2F%2Fexample.org&states=Test&forceopenid=no',
             'orvanta://config?serverurl=javascript%3Aalert(1)', 'orvanta://config?clientid=a%0Ab',
             'ORVANTAX://config?states=prod', 'orvanta://environment/Station?gate=B12&stand=4',
             'orvanta://environment/EnvironmentVars?x=1', 'orvanta://environment/a/b?x=1',
             'orvanta://Documentation/Viewer%20One?ovUUID=AbC%20d&bare&Page=2&page=3=x',
             'orvanta://favorites?ovuuid=1']
    for i, text in enumerate(links):
        put('configuration_link', 'link%02d' % i, text)
    calls = ['orvanta://rpc?orvarpc=1&method=putData&params=%7B%22a%22%3A1%7D',
             'orvanta://rpc?orvarpc=1&method=m&params=%7B',
             'https://page.example/x?orvarpc=1&method=getData&params=%5B1%2C%7B%22k%22%3A%5Bnull%5D%7D%5D']
    for i, text in enumerate(calls):
        put('rpc_request', 'call%02d' % i, text)


def pkcs12_seeds():
    # The files with absurd iteration counts are kept among the crash inputs; the others with
    # many iterations would only slow every execution down.
    for name in sorted(os.listdir(os.path.join(DATA, 'pkcs12'))):
        if 'iterations-' not in name:
            copy('pkcs12', os.path.join('tests', 'data', 'pkcs12', name))


def codec_seeds():
    for name in ('eff.xml', 'mapping.xml'):
        copy('arinc_xml_codec', os.path.join('tests', 'data', 'arinc', name))
    put('arinc_xml_codec', 'values.xml',
        '<EFUSUB xmlns="urn:arinc" xmlns:x="urn:x"><Flight flightOriginDate="2024-03-05" scheduledDeparture='
        '"2024-03-05T14:07:09+0100" count="0042" ok="true" fuel="1.10" reset="OnLoad" change="Revised" x:own="1">'
        '<Date>2024-03-05</Date><Number> 7 </Number><Flag>YES</Flag><x:Other a="b">text</x:Other></Flight></EFUSUB>')
    put('arinc_xml_codec', 'entities.xml',
        '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "x&amp;y"><!ENTITY b "&a;&a;&a;"><!ENTITY c "&b;&b;&b;">'
        '<!ENTITY e SYSTEM "file:///etc/passwd">]><r v="&c;"><k n="&b;">&c;&e;<![CDATA[<raw>]]></k></r>')


def pdf_file(objects, trailer_extra=b''):
    """A classic PDF of the numbered object bodies, with a correct cross-reference table."""
    out = b'%PDF-1.4\n'
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for offset in offsets:
        out += b'%010d 00000 n \n' % offset
    out += b'trailer\n<< /Size %d /Root 1 0 R ' % (len(objects) + 1) + trailer_extra + b'>>\nstartxref\n%d\n%%%%EOF\n' % xref
    return out


def writer_seeds():
    for name in sorted(os.listdir(os.path.join(CORPUS, 'pdf_document_parser'))):
        with open(os.path.join(CORPUS, 'pdf_document_parser', name), 'rb') as f:
            put('pdf_update_writer', name, f.read())
    catalog = b'<< /Type /Catalog /Pages 2 0 R >>'
    put('pdf_update_writer', 'annotations.pdf', pdf_file([
        catalog,
        b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R 6 0 R] >>',
        b'<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /AP << /N 7 0 R >> >>',
        b'<< /Type /Annot /Subtype /Watermark /Rect [0 0 10 10] >>',
        b'<< /Type /Annot /Subtype /Popup /Rect [0 0 10 10] >>',
        b'<< /Length 0 >>\nstream\n\nendstream',
    ], b'/Info 8 0 R /ID [<00> <01>] '))
    put('pdf_update_writer', 'indirect-annots.pdf', pdf_file([
        catalog,
        b'<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>',
        b'<< /Type /Page /Parent 2 0 R /Annots 4 0 R >>',
        b'[5 0 R]',
        b'<< /Type /Annot /Subtype /Watermark >>',
        b'<< /Type /Page /Parent 2 0 R >>',
    ]))


def form_row_seeds():
    # Filled-form rows (Base64 field names) and form files in the encodings peers send.
    put('arinc_form_row', 'row.json',
        '{"fileName":"form.xml","templateFileName":"form.tpl.xml","peerStoreID":"42-a",'
        '"L0Zvcm0vQ3Jldy9DYXB0YWlu":"J\\u00fcrgen","RnVlbA==":12.5,'
        '"UmVtYXJrcw==":"ok </script> \\u2028 & <b>","!!":"x","":null}')
    put('arinc_form_row', 'latin1.xml',
        b'<?xml version="1.0" encoding="ISO-8859-1"?>\n<Form><Crew><Captain>J\xfcrgen</Captain></Crew></Form>\n')
    put('arinc_form_row', 'utf16.xml', '<?xml ?><F/>'.encode('utf-16'))
    put('arinc_form_row', 'unknown.xml', '<?xml version="1.0" encoding="no-such-encoding"?><Form/>')
    copy('arinc_form_row', 'tests/data/transfer/arinc-form-merged.c14n.xml')


def http_seeds():
    # Answers to the HTTP client. The first byte cuts the answer into writes (below 192: 1 + n % 64
    # bytes each, else one write), the second is the exchange's flags (fuzz/http_response.cpp).
    def put_http(name, cut, flags, answer):
        put('http_response', name, bytes([cut, flags]) + answer)
    put_http('length', 200, 0x02, b'HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello')
    put_http('length-trickled', 0, 0x02, b'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello')
    put_http('chunked', 6, 0x02,
             b'HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n'
             b'4;name=value;x\r\nWiki\r\nA; ext="q"\r\n0123456789\r\n0\r\nExpires: never\r\nX-Sum: 1\r\n\r\n')
    put_http('no-content-with-length', 200, 0x02, b'HTTP/1.1 204 No Content\r\nContent-Length: 12\r\n\r\n')
    put_http('head', 200, 0x03, b'HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n')
    put_http('continue', 9, 0x02,
             b'HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n'
             b'HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi')
    put_http('http10-until-close', 20, 0x02, b'HTTP/1.0 200 OK\r\nServer: old\r\n\r\nuntil the end of it')
    put_http('http10-keep-alive', 200, 0x12, b'HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 3\r\n\r\nabc')
    put_http('until-idle', 200, 0x04, b'HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nnever closed')
    lines = b''.join(b'X-Field-%03d: %s\r\n' % (i, b'v' * 240) for i in range(255))
    put_http('header-near-cap', 255, 0x02, b'HTTP/1.1 200 OK\r\n' + lines + b'Content-Length: 1\r\n\r\n.')
    put_http('bad-chunk-size', 200, 0x02, b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n')
    put_http('chunk-overrun', 3, 0x02, b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n')
    put_http('length-short', 200, 0x00, b'HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc')
    put_http('length-extra', 200, 0x12, b'HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nXY')
    put_http('length-extra-kept', 200, 0x02,
             b'HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nXY')
    put_http('lengths-disagree', 200, 0x02, b'HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd')
    put_http('folded-and-cookies', 11, 0x02,
             b'HTTP/1.1 301 Moved\r\nLocation: /a\r\n  /b\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nContent-Length: 0\r\n\r\n')
    put_http('abort-in-body', 1, 0x2a, b'HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n' + b'z' * 200)
    put_http('garbage', 200, 0x02, b'SSH-2.0-OpenSSH\r\n')


def applications_seeds():
    def answer(items):
        return ('<?xml version="1.0" encoding="utf-8"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">'
                '<s:Body><GetUpdatesResponse xmlns="http://orvanta.example/OrvantaService/"><GetUpdatesResult><iPadApps>'
                + items + '</iPadApps></GetUpdatesResult></GetUpdatesResponse></s:Body></s:Envelope>')
    entry = ('<iPadApp Title="Charts"><AppEntryID>A</AppEntryID><iPadAppID>A</iPadAppID><iPadAppType>In House</iPadAppType>'
             '<RevisionNo>1</RevisionNo><AppLink>https://apps.example.test/a</AppLink><BundleVersion>2.1</BundleVersion>'
             '<AppComment>layers</AppComment><IconFile>charts.png</IconFile><Modified>2024-05-01T10:00:00</Modified>'
             '<UpdateName>Charts</UpdateName><UpdateRuntime>0</UpdateRuntime></iPadApp>')
    installed = ('<IPADAPP Title="OrvantaApp"><APPENTRYID>O</APPENTRYID><ipadapptype>policy</ipadapptype>'
                 '<RevisionNo>2</RevisionNo><installDate>2024-05-01T10:00:00+02:00</installDate></IPADAPP>')
    put('applications_catalogue', 'catalogue.xml', answer(entry + installed + '<Other><AppEntryID>X</AppEntryID></Other>'))
    put('applications_catalogue', 'empty.xml', answer(''))
    put('applications_catalogue', 'two-catalogues.xml', '<r><iPadApps>' + entry + '</iPadApps><iPadApps>' + installed + '</iPadApps></r>')
    put('applications_catalogue', 'fault.xml',
        '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><s:Fault><faultstring>no</faultstring></s:Fault></s:Body></s:Envelope>')
    put('applications_catalogue', 'entity.xml',
        '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY e "x"><!ENTITY f SYSTEM "file:///etc/passwd">]>'
        '<iPadApps><iPadApp Title="&e;&f;"><AppEntryID>&e;</AppEntryID></iPadApp></iPadApps>')


def epub_reader_seeds():
    # The media overlays of the tests' audio book.
    copy('epub_media_overlay', 'tests/epub/audiobook/OEBPS/ch1.smil', 'tests/epub/audiobook/OEBPS/ch2.smil')
    put('epub_media_overlay', 'nested-seq.smil',
        '<smil xmlns="http://www.w3.org/ns/SMIL" version="3.0"><body><seq><seq><par id="p1"><text src="ch1.xhtml#c1s1"/>'
        '<audio src="audio/ch1.ogg" clipBegin="1:02:03.5" clipEnd="5h"/></par></seq><par id="p2"><text src="ch1.xhtml#c1s1"/>'
        '<audio src="../audio/ch1.ogg" clipEnd="0.5min"/></par></seq></body></smil>')
    # Bookmark files as the manager writes them, and ones it never would.
    put('epub_bookmark_list', 'two-pages.json',
        '{"book-1":{"id":"book-1","bookID":"book","title":"Approach","page":1},'
        '"book-3":{"id":"book-3","bookID":"book","title":"Landing","page":3}}')
    put('epub_bookmark_list', 'odd-pages.json',
        '{"a":{"title":"a","page":"2"},"b":{"title":7,"page":2.5},"c":{"page":-4},"d":[],"e":{"title":"e","page":1e300}}')
    put('epub_bookmark_list', 'array.json', '[{"title":"a","page":1}]')
    # The page's side: the reader's own style sheet and the one of a Debian documentation book,
    # overflow values, menu rectangles and click positions as the page script sends them.
    def put_script(name, choice, text):
        put('epub_page_script', name, bytes([choice]) + text.encode('utf-8'))
    with open(os.path.join(ROOT, 'resources', 'BookReader.bundle', 'Style.css'), 'rb') as f:
        put('epub_page_script', 'style-reader.css', b'\x00' + f.read())
    book = '/usr/share/doc/live-manual/epub/live-manual.en.epub'
    if os.path.exists(book):
        with zipfile.ZipFile(book) as z:
            put('epub_page_script', 'style-book.css', b'\x00' + z.read('OEBPS/css/xhtml.css'))
    put_script('style-breaks.css', 0, "p{content:'a\r\nb\u2028c'}</style><script>x()</script>")
    put_script('overflow-paged', 1, '-webkit-paged-x')
    put_script('overflow-scroll', 1, 'scroll')
    put_script('rect', 2, '{{12.5, 30}, {140, 22}}')
    put_script('rect-huge', 2, '{{1e300, 0}, {1e300, 1}}')
    put_script('click', 3, '/clientX=12&clientY=-7')
    put_script('click-overflow', 3, '/clientX=99999999999&clientY=1')


def upload_answer_seeds():
    # The answers to uploads and confirmations (FuzzSupport::serverAnswer): a byte for the status
    # (its index; 0x40 XML, 0x80 an empty rest is no body, 11 a lost connection), then the body.
    answers = {
        'guid': (0, '{"guid":"3f2a9c1e-7b44-4d21-9a0e-5c1f0e2d8b77"}'),
        'guid-created': (1, '{"guid":"b1","revision":"2"}'),
        'guid-empty': (0, '{"guid":""}'),
        'guid-number': (0, '{"guid":42}'),
        'guid-query': (0, '{"guid":"a&briefingversionguid=evil#x/../y?z=%41+b"}'),
        'guid-unicode': (0, r'{"guid":"\u00e9t\u00e9-\ud83d\ude00-\u0000"}'),
        'guid-lone-surrogate': (0, r'{"guid":"\ud800"}'),
        'guid-twice': (0, '{"guid":"first","guid":"second"}'),
        'record-list': (0, '[{"id":7,"read":true}]'),
        'true': (0, 'true'),
        'empty-body': (0, ''),
        'no-body': (0x80, ''),
        'no-content': (0x82, ''),
        'redirect': (3, '<html>moved</html>'),
        'refused-json': (4, '{"error":"invalid_request","error_description":"bad file"}'),
        'server-code-xml': (0x49, '<?xml version="1.0"?><Error><ErrorCode>905</ErrorCode></Error>'),
        'server-code-in-200': (0x40, '<Response><ErrorCode>931</ErrorCode></Response>'),
        'already-finalised': (8, 'Briefing is already finalised [110209]'),
        'finalised-second': (8, 'Conflict [110208], see [110209]'),
        'lost': (11, ''),
        'nested': (0, '[' * 20000 + ']' * 20000),
        'not-utf8': (0, b'{"guid":"\xff\xfe"}'.decode('latin-1')),
    }
    for target in ('eforms_upload_answers', 'briefing_upload_answers', 'log_upload_answers',
                   'confirmation_upload_answers'):
        for name, (status, body) in answers.items():
            put(target, name, bytes([status]) + body.encode('latin-1' if name == 'not-utf8' else 'utf-8'))


if __name__ == '__main__':
    plist_seeds()
    xml_seeds()
    arinc_seeds()
    xml_parser_seeds()
    zip_seeds()
    soap_seeds()
    predicate_seeds()
    configuration_seeds()
    link_seeds()
    pkcs12_seeds()
    codec_seeds()
    writer_seeds()
    form_row_seeds()
    http_seeds()
    applications_seeds()
    epub_reader_seeds()
    upload_answer_seeds()
