// The metadata parser's side of the bargain with its delegate, as the menu XML drives it: a menu
// read over a store that already holds an earlier one (an input "A<!--then-->B" stores menu A
// first, so B updates and removes documents, folders and versions instead of only inserting
// them), then read again for its confirmations.
// Whatever the bytes, the delegate hears of the end or of one failure and of nothing after it,
// gets documents in batches of the announced size, only objects of the parse's context that
// are still alive, and a failed parse leaves no unsaved change behind.
#include "support/FuzzSupport.h"

#include "diagnostics/metadata/OVMenuXMLParser.h"
#include "diagnostics/metadata/OVXMLParserDelegate.h"
#include "model/Document.h"
#include "model/Folder.h"
#include "platform/store/OVManagedObjectContext.h"

#include <cstdlib>

namespace {

// Fails the run on a broken promise: libFuzzer keeps the input.
void xmlParserExpect(bool condition)
{
    if (!condition)
        std::abort();
}

class XmlParserCheckingDelegate : public OVXMLParserDelegate
{
public:
    explicit XmlParserCheckingDelegate(OVManagedObjectContext *context) : m_context(context) {}

    void parserDidParseFolders(OVXMLParser *, const QList<Folder *> &folders) override
    {
        xmlParserExpect(!m_finished && folders.size() == 1);
        checkAlive(folders.first());
    }
    void parserDidParseDocuments(OVXMLParser *, const QList<Document *> &documents) override
    {
        xmlParserExpect(!m_finished && !documents.isEmpty() && documents.size() <= OVXMLParser::documentBatchLimit + 1);
        for (Document *document : documents) {
            checkAlive(document);
            // Reading a value touches the object itself, so a freed one is caught here.
            [[maybe_unused]] const QString id = document->fileID();
        }
    }
    void parserDidFailWithError(OVXMLParser *, const OVError &) override
    {
        xmlParserExpect(!m_finished);
        m_finished = m_failed = true;
    }
    void parserDidEndParsingData(OVXMLParser *) override
    {
        xmlParserExpect(!m_finished);
        m_finished = true;
    }

    bool finished() const { return m_finished; }
    bool failed() const { return m_failed; }

private:
    void checkAlive(const OVManagedObject *object) const
    {
        xmlParserExpect(object && object->managedObjectContext() == m_context);
    }

    OVManagedObjectContext *m_context;
    bool m_finished = false;
    bool m_failed = false;
};

// One parse with a checking delegate; the queued hand-overs are delivered before it returns.
void xmlParserRun(OVManagedObjectContext *context, const QByteArray &data, bool onlyConfirmations)
{
    XmlParserCheckingDelegate delegate(context);
    {
        OVMenuXMLParser parser;
        parser.setDelegate(&delegate);
        parser.setOnlyConfirmations(onlyConfirmations);
        parser.parseDataSynchronouslyInContext(data, context);
        FuzzSupport::settle();
        xmlParserExpect(delegate.finished());
        xmlParserExpect(parser.parsedDocuments().isEmpty());
    }
    if (delegate.failed())
        xmlParserExpect(!context->hasChanges());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    // "A<!--then-->B": menu A is stored first, B read over it.
    QByteArray input = FuzzSupport::bytes(data, size);
    const QByteArray separator = "<!--then-->";
    const qsizetype cut = input.indexOf(separator);
    if (cut >= 0) {
        xmlParserRun(context.get(), input.left(cut), false);
        input = input.mid(cut + separator.size());
    }
    xmlParserRun(context.get(), input, false);
    xmlParserRun(context.get(), input, true);
    return 0;
}
