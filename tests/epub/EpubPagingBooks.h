#pragma once

// Books for the reader's paging tests, written on the fly.

#include "support/FixtureBuilders.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

// A book of three chapters of numbered paragraphs, each several screen pages long; right to
// left in Hebrew (its spine and its pages), or left to right in English.
inline QString writePagingBook(const QString &path, bool rightToLeft, int paragraphs = 30)
{
    const QByteArray direction = rightToLeft ? "rtl" : "ltr";
    const QByteArray language = rightToLeft ? "he" : "en";
    const QByteArray words = rightToLeft ? "\xd7\x94\xd7\xa6\xd7\x95\xd7\x95\xd7\xaa \xd7\x91\xd7\x95\xd7\x93\xd7\xa7 \xd7\x90\xd7\xaa "
                                           "\xd7\x94\xd7\x93\xd7\x9c\xd7\xa7 \xd7\x9c\xd7\xa4\xd7\xa0\xd7\x99 \xd7\x94\xd7\x9e\xd7\xa8\xd7\x90\xd7\x94 "
                                         : "The crew checks the fuel before the flight and reads the weather again. ";
    QList<FixtureBuilders::ZipEntry> entries{FixtureBuilders::ZipEntry::file("mimetype", "application/epub+zip"),
                            FixtureBuilders::ZipEntry::file("META-INF/container.xml", R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)")};
    QByteArray manifest;
    QByteArray spine;
    for (int chapter = 1; chapter <= 3; ++chapter) {
        const QByteArray n = QByteArray::number(chapter);
        manifest += "<item id=\"c" + n + "\" href=\"c" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"c" + n + "\"/>";
        QByteArray body;
        for (int p = 1; p <= paragraphs; ++p)
            body += "<p id=\"c" + n + "p" + QByteArray::number(p) + "\">" + QByteArray::number(p) + ". " + words.repeated(6) + "</p>\n";
        // The first chapter links to a paragraph deep in the last.
        const QByteArray link = chapter == 1 ? "<p><a id=\"jump\" href=\"c3.xhtml#c3p20\">3.20</a></p>" : "";
        entries << FixtureBuilders::ZipEntry::file("OEBPS/c" + n + ".xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"" + language + "\" dir=\"" + direction
                                                                   + "\"><head><title>" + n + "</title></head><body><h1 id=\"c" + n + "top\">" + n
                                                                   + "</h1>\n" + link + body + "</body></html>");
    }
    entries << FixtureBuilders::ZipEntry::file("OEBPS/content.opf", R"(<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Paging</dc:title><dc:identifier id="uid">p</dc:identifier><dc:language>)"
                                                     + language + "</dc:language></metadata><manifest>" + manifest
                                                     + "</manifest><spine page-progression-direction=\"" + direction + "\">" + spine
                                                     + "</spine></package>");
    EXPECT_TRUE(FixtureBuilders::writeZip(path, entries));
    return path;
}
