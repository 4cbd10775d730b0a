// Reading a menu XML of 5,000 documents (two versions each, in 100 folders) into an empty store
// context, beside a plain streaming pass of xmllint over the same file (no tree, no store).
//
// Ratio: BM_MenuXMLParse time over BM_XmllintStream time.
#include "diagnostics/metadata/OVMenuXMLParser.h"
#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kMenuDocuments = 5000;
constexpr int kMenuFolders = 100;

QByteArray menuXMLBenchFile()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Menu><Categories><Category ID=\"cat\" Name=\"Documents\"><Folders>\n"
                     "<Folder ID=\"root\" ParentFolderID=\"00000000-0000-0000-0000-000000000000\" Name=\"RootFolder\"/>\n";
    for (int f = 0; f < kMenuFolders; ++f)
        xml += "<Folder ID=\"f" + QByteArray::number(f) + "\" ParentFolderID=\"root\" Name=\"Folder " + QByteArray::number(f) + "\"/>\n";
    xml += "</Folders><Documents>\n";
    for (int d = 0; d < kMenuDocuments; ++d) {
        const QByteArray id = QByteArray::number(d);
        xml += "<Document ID=\"d" + id + "\" FolderID=\"f" + QByteArray::number(d % kMenuFolders) + "\" Name=\"doc" + id
             + ".pdf\" DisplayName=\"Document " + id + "\" Priority=\"" + QByteArray::number(d % 7)
             + "\" FileSize=\"123456\" Expiration=\"2030-01-01T00:00:00Z\">\n"
               "<Version Version=\"1\" RevisionNumber=\"1\" Created=\"2024-01-01T00:00:00Z\" FileHash=\"aa" + id + "\"/>\n"
               "<Version Version=\"2\" RevisionNumber=\"2\" Created=\"2024-06-01T00:00:00Z\" FileHash=\"bb" + id
             + "\" ConfirmationDate=\"2024-06-02T00:00:00Z\">Revision two</Version>\n</Document>\n";
    }
    xml += "</Documents></Category></Categories></Menu>\n";
    return xml;
}

struct MenuXMLBenchFixture
{
    QTemporaryDir dir;
    QString path;
    QByteArray data;
    MenuXMLBenchFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        data = menuXMLBenchFile();
        path = dir.filePath(QStringLiteral("menu.xml"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(data);
    }
};

MenuXMLBenchFixture &menuXMLBenchFixture()
{
    static MenuXMLBenchFixture fixture;
    return fixture;
}

void BM_MenuXMLParse(benchmark::State &state)
{
    MenuXMLBenchFixture &fixture = menuXMLBenchFixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        coordinator->addSQLiteStore(fixture.dir.filePath(QStringLiteral("store-%1.sqlite").arg(state.iterations())),
                                    OVPersistentStoreCoordinator::JournalMode::WAL, true);
        auto context = std::make_unique<OVManagedObjectContext>();
        context->setPersistentStoreCoordinator(coordinator);
        OVMenuXMLParser parser;
        state.ResumeTiming();
        parser.parseDataSynchronouslyInContext(fixture.data, context.get());
    }
    state.counters["documents"] = kMenuDocuments;
}
BENCHMARK(BM_MenuXMLParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XmllintStream(benchmark::State &state)
{
    MenuXMLBenchFixture &fixture = menuXMLBenchFixture();
    for (auto _ : state) {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--stream"), QStringLiteral("--noout"), fixture.path});
        if (!xmllint.waitForFinished(60000) || xmllint.exitCode() != 0)
            state.SkipWithError("xmllint --stream failed");
    }
}
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
