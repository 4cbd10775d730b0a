#pragma once

// Books for the reader's paging tests, written on the fly.

#include "support/FixtureBuilders.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

// The script of a paging book: left to right in English, right to left in Hebrew (its spine
// and its pages), or Japanese in vertical lines that follow each other from right to left (its
// spine right to left, as such books have it).
enum class PagingScript
{
    english,
    hebrew,
    japaneseVertical,
};

// A book of three chapters of numbered paragraphs, each several screen pages long.
inline QString writePagingBook(const QString &path, PagingScript script, int paragraphs = 30)
{
    const bool rightToLeft = script != PagingScript::english;
    const QByteArray direction = rightToLeft ? "rtl" : "ltr";
    const QByteArray language = script == PagingScript::hebrew ? "he" : script == PagingScript::japaneseVertical ? "ja" : "en";
    // Vertical lines are set by the book's own style, as a Japanese book's are.
    const QByteArray style = script == PagingScript::japaneseVertical ? "<style>html{writing-mode:vertical-rl}</style>" : "";
    const QByteArray textDirection = script == PagingScript::hebrew ? "rtl" : "ltr";
    const QByteArray words = script == PagingScript::japaneseVertical
                                 ? "\xe6\xa9\x9f\xe9\x95\xb7\xe3\x81\xaf\xe5\x87\xba\xe7\x99\xba\xe5\x89\x8d\xe3\x81\xab"
                                   "\xe7\x87\x83\xe6\x96\x99\xe3\x82\x92\xe7\xa2\xba\xe8\xaa\x8d\xe3\x81\x99\xe3\x82\x8b\xe3\x80\x82"
                             : rightToLeft ? "\xd7\x94\xd7\xa6\xd7\x95\xd7\x95\xd7\xaa \xd7\x91\xd7\x95\xd7\x93\xd7\xa7 \xd7\x90\xd7\xaa "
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
        entries << FixtureBuilders::ZipEntry::file("OEBPS/c" + n + ".xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"" + language + "\" dir=\"" + textDirection
                                                                   + "\"><head><title>" + n + "</title>" + style + "</head><body><h1 id=\"c" + n + "top\">" + n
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

inline QString writePagingBook(const QString &path, bool rightToLeft, int paragraphs = 30)
{
    return writePagingBook(path, rightToLeft ? PagingScript::hebrew : PagingScript::english, paragraphs);
}
