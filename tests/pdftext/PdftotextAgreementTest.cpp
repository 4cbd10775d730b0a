#include "PDFTextFixture.h"

#include "pdf/PVPageTextSource.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

bool lettersOnly = false;

// Words; for right-to-left fixtures letters, as pdftotext -raw puts each of their glyphs apart.
QStringList wordsOf(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
    if (!lettersOnly)
        return cleaned.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList letters;
    for (const QChar c : cleaned)
        if (!c.isSpace())
            letters << QString(c);
    return letters;
}

// pdftotext -raw of one page (1-based).
QString pdftotextPage(const QString &path, int page)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                QString::number(page), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct Agreement
{
    qint64 theirs = 0;
    qint64 shared = 0;
    QString firstPage;
    double ratio() const { return theirs ? double(shared) / double(theirs) : 1.0; }
};

// The share of pdftotext's words (as a multiset, over every page) that our page texts hold too.
Agreement agreement(const QString &path, int maxPages = 0)
{
    Agreement result;
    std::unique_ptr<PVPageTextSource> source = PVPageTextSource::open(path);
    if (!source)
        return result;
    const int pages = maxPages > 0 ? std::min(maxPages, source->pageCount()) : source->pageCount();
    for (int page = 0; page < pages; ++page) {
        QHash<QString, int> ours;
        const QString text = source->textForPage(page);
        if (page == 0)
            result.firstPage = text;
        for (const QString &word : wordsOf(text))
            ++ours[word];
        for (const QString &word : wordsOf(pdftotextPage(path, page + 1))) {
            ++result.theirs;
            if (ours.value(word) > 0) {
                --ours[word];
                ++result.shared;
            }
        }
    }
    return result;
}

class PdftotextAgreement : public TestAppHomeFixture
{
};

TEST_F(PdftotextAgreement, DebianManuals)
{
    for (const QString &path : {QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf"),
                                QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf")}) {
        if (!QFile::exists(path))
            GTEST_SKIP() << "missing " << path.toStdString();
        const Agreement result = agreement(path, 40);
        EXPECT_GT(result.theirs, 1000) << path.toStdString();
        EXPECT_GE(result.ratio(), 0.95) << path.toStdString() << " " << result.shared << "/" << result.theirs;
    }
}

TEST_F(PdftotextAgreement, ScriptsPaintedWithNotoFonts)
{
    struct Script
    {
        QString family;
        QString file;
        QStringList lines;
    };
    const QList<Script> scripts = {
        {QStringLiteral("Noto Sans"), QStringLiteral("latin.pdf"),
         {QStringLiteral("Runway conditions report for the departure airport"),
          QStringLiteral("Crosswind component within limits, braking action good"),
          QStringLiteral("Café, naïve façade: accented letters stay whole")}},
        {QStringLiteral("Noto Sans"), QStringLiteral("greek.pdf"),
         {QStringLiteral("Αναφορά καταστάσεως διαδρόμου για το αεροδρόμιο"),
          QStringLiteral("Πλευρικός άνεμος εντός ορίων και καλή πέδηση")}},
        {QStringLiteral("Noto Sans"), QStringLiteral("cyrillic.pdf"),
         {QStringLiteral("Состояние взлётно-посадочной полосы аэродрома"),
          QStringLiteral("Боковой ветер в пределах нормы торможение хорошее")}},
        {QStringLiteral("Noto Sans Arabic"), QStringLiteral("arabic.pdf"),
         {QStringLiteral("تقرير حالة المدرج في المطار"), QStringLiteral("الرياح الجانبية ضمن الحدود")}},
    };
    for (const Script &script : scripts) {
        const QString path = appHome().path(script.file);
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(72);
            QPainter painter(&writer);
            QFont font(script.family);
            font.setPixelSize(14);
            painter.setFont(font);
            int y = 80;
            for (const QString &line : script.lines) {
                painter.drawText(QPointF(60, y), line);
                y += 28;
            }
        }
        lettersOnly = script.file == u"arabic.pdf";
        const Agreement result = agreement(path);
        lettersOnly = false;
        // Words stay apart in either direction of writing.
        qsizetype spaces = 0;
        for (const QString &line : script.lines)
            spaces += line.count(u' ');
        EXPECT_EQ(result.firstPage.count(u' '), spaces) << script.file.toStdString() << " " << result.firstPage.toStdString();
        EXPECT_GT(result.theirs, 5) << script.file.toStdString();
        EXPECT_GE(result.ratio(), 0.95) << script.file.toStdString() << " " << result.shared << "/" << result.theirs;
    }
}

} // namespace
