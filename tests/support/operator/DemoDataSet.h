#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class OperatorApplicationsService;
class OperatorDocumentService;
class OperatorEFormFirstGenService;
class OperatorEFormService;
class OperatorServer;
class OperatorWeblinkService;

// The demo operator's content, made by the demo server on its first start and kept in its data
// folder ("content/"), so that a later start hands out the same bytes and a device that
// synchronised before finds nothing new: a few real PDFs (painted with Qt's PDF writer), an HTML
// zip and an ePub in three folders, one document in two versions; a briefing package of
// tomorrow's flight with its definition; an eForm template; news; crew messages; web links; an
// application link; and a system file. publish() puts it all on the server's services, for the
// second generation and, as far as the first has the same kind of content, for the first too.
// Made and used on the server's main thread.
class DemoDataSet
{
public:
    // The content lives below dataFolder/content; nothing is written anywhere else.
    explicit DemoDataSet(const QString &dataFolder);
    ~DemoDataSet();

    // Makes what is missing of the content; false (and why) when a file cannot be written.
    bool prepare(QString *error);
    // crewName: the signed-in user's name, the master user of the demo flight.
    void publish(OperatorServer &server, const QString &crewName);

    // The second generation's eForms service of the set (after publish()), for what a test asks
    // of it: the uploads it received, scripted answers.
    OperatorEFormService *eforms() const { return m_eforms.get(); }
    // Its web-link service (after publish()), for a test that lists links of its own.
    OperatorWeblinkService *weblinks() const { return m_weblinks.get(); }

    // The documents of the set, as a user finds them listed after the first synchronisation.
    static QStringList documentTitles();
    // The managed configuration that points the app at such a server, second generation, with
    // the identity provider's password grant: the app's sign-in asks for user and password only.
    static QVariantMap managedConfiguration(const QString &serverURL, const QString &identityProviderURL, const QString &clientID,
                                            const QString &tenant);

private:
    QString contentPath(const QString &name) const;
    QByteArray content(const QString &name) const;
    bool makeFile(const QString &name, const QByteArray &bytes, QString *error);
    bool makePDF(const QString &name, const QString &title, const QStringList &paragraphs, QString *error);
    bool makeZip(const QString &name, const QList<QPair<QString, QByteArray>> &entries, QString *error);
    bool makeBriefingPackage(const QString &name, QString *error);

    void publishDocuments(OperatorServer &server);
    void publishFirstGenerationDocuments(OperatorServer &server);
    void publishBriefings(OperatorServer &server);
    void publishEForms(OperatorServer &server);
    void publishNewsAndMessages(OperatorServer &server);
    void publishWebLinks(OperatorServer &server);
    void publishSystemFiles(OperatorServer &server);
    void publishApplications(OperatorServer &server);

    QString m_contentFolder;
    QString m_crewName;
    // The services the fake operator server does not make itself.
    std::unique_ptr<OperatorDocumentService> m_documents;
    std::unique_ptr<OperatorEFormService> m_eforms;
    std::unique_ptr<OperatorEFormFirstGenService> m_eformsFirstGeneration;
    std::unique_ptr<OperatorWeblinkService> m_weblinks;
    std::unique_ptr<OperatorApplicationsService> m_applications;
};
