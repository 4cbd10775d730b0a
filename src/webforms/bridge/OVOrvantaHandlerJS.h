#pragma once

#include "platform/foundation/OVError.h"
#include "platform/web/OVWebView.h"
#include "webforms/bridge/OVPageDeviceFunctions.h"
#include "platform/xml/OVXMLDocument.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>


// The page bridge of a web page screen: pages post messages under its handler names with an
// object body carrying a text "promiseId", and get exactly one reply, a call of the page's
// resolvePromise(id, value, isBase64, error). The bridge also decides the page's navigations
// (app links, mail and telephone links, forms posted to files).
//
// File names given by a page resolve under the folder of the local page loaded (the working
// folder) or under the transfer root, never outside them; a bridge whose working folder is
// read-only (a finished eForm) refuses every function that writes into it. A page that is not a
// local file (a remote page or frame) may call only remotePageFunctionsNames(); every other name
// is answered "Not available to this page". It may read the environment only when its host is
// the server's or one the setting "webPageEnvironmentHosts" lists, learns no path of the device,
// and its app links are dropped.
//
// The device functions (mail, QR code reader, upload) are the screen's (setDeviceFunctions);
// without them the three names are answered with an error, the reader as cancelled.
//
// Main thread only. The screen owns the bridge; the bridge refers to the web view weakly.
class OVOrvantaHandlerJS : public OVScriptMessageHandler
{
public:
    OVOrvantaHandlerJS();
    ~OVOrvantaHandlerJS() override;

    // The names the bridge registers; subclasses append theirs.
    virtual QStringList exposedFunctionsNames() const;

    // Registers the bridge under every exposed name and takes over the view's navigation
    // decisions and file posts.
    void addScriptMessageHandlerForWebView(OVWebView *webView);
    // Stops the page, removes the user scripts and every name.
    void removeScriptMessageHandlerForWebView(OVWebView *webView);

    OVWebView *webView() const { return m_webView; }
    void setWebView(OVWebView *webView) { m_webView = webView; }

    // The folder of the local page loaded; empty for a remote page or without a view.
    virtual QString workingPath() const;
    // The local file the page was loaded from; empty for a remote page or without a view.
    virtual QString loadedFilePath() const;
    QString asyncPromiseID() const { return m_asyncPromiseID; }
    // Whether the page may not change the files of its working folder (a sent or submitted eForm).
    virtual bool isWorkingFolderReadOnly() const { return false; }
    // The names a page that is not a local file may call: those that reveal nothing of the device
    // and change nothing on it.
    virtual QStringList remotePageFunctionsNames() const;

    // The dispatcher.
    void didReceiveScriptMessage(const OVScriptMessage &message) override;

    // The navigation decision; false cancels.
    bool shouldStartLoad(const OVWebNavigationAction &action);
    // Whether a page's own form submission to a local file (Enter in a single text field) is
    // cancelled instead of loading the file again: a reload would clear everything typed.
    virtual bool keepsPageOnFormSubmission() const { return false; }

    // Page-facing overridables.
    virtual QString getModule() const { return QString(); }
    virtual void getState(std::function<void(const QString &state)> completion) { completion(QString()); }
    // Writes the fields into the loaded file; false when that failed.
    virtual bool handleSubmitedFormData(const QMap<QString, QString> &fields);
    // A form was posted to a file URL: asks the page to submit its form data.
    virtual void handlePOSTRequest(const QUrl &url);

    // Device functions: those given with setDeviceFunctions, else an error (the reader answers
    // the page as cancelled at once). A reader answers through qrCodeReaderDidScan / DidCancel.
    void setDeviceFunctions(std::unique_ptr<OVPageDeviceFunctions> functions);
    OVPageDeviceFunctions *deviceFunctions() const { return m_deviceFunctions.get(); }
    virtual bool composeEmail(const QStringList &recipients, const QString &subject, const QString &body,
                              const QVariantMap &attachments, OVError *error);
    virtual void startQRCodeReader();
    virtual bool uploadFile(const QString &fileName, const QString &uploadFileName, const QVariant &content,
                            const QString &type, OVError *error);
    // The upload of "uploadFile": the completion gets the error, none when the upload succeeded.
    // It may come later (the page's promise waits for it); it is dropped when the bridge is gone
    // by then. The default hands it to the device functions, or runs uploadFile and completes at
    // once without them.
    virtual void uploadFileAsynchronously(const QString &fileName, const QString &uploadFileName, const QVariant &content,
                                          const QString &type, std::function<void(const std::optional<OVError> &error)> completion);
    void qrCodeReaderDidScan(const QString &text);
    void qrCodeReaderDidCancel();
    // The file picker open for "copyFileAtTransferPath" or "readFileContentAtTransferPath", if any
    // (the window that OVTransferFilePicker opened).
    QObject *filePicker() const;

    // Reply texts.
    // Text as the body of a single-quoted script string: backslash, quotes, CR, LF, U+2028 and
    // U+2029 escaped.
    static QString escapeForScriptString(const QString &text);
    static QString escapeJsonString(const QString &json);
    static QString escapeSpecialCharactersForMessage(const QString &text);

    // Form fields from URL-encoded text.
    static QMap<QString, QString> dictionaryFromQueryString(const QString &query);
    static QMap<QString, QString> dictionaryFromBodyData(const QByteArray &data);

    // Files next to the page (or in the transfer root for the location "Transfer").
    std::optional<QString> readStringContentFromFile(const QString &fileName, const QString &location = QString()) const;
    bool saveString(const QString &text, const QString &fileName, const QString &location = QString()) const;
    bool saveBinaryData(const QByteArray &data, const QString &fileName) const;
    std::optional<QByteArray> readDataFromFile(const QString &fileName) const;
    bool deleteFile(const QString &fileName) const;

    // XML files next to the page; the empty text when missing, unreadable or not found.
    QString readXMLElementFromFile(const QString &fileName, const QString &xpath) const;
    QString readXMLValueFromFile(const QString &fileName, const QString &xpath) const;
    QString readXMLAttributeFromFile(const QString &fileName, const QString &xpath, const QString &attributeName) const;
    // A new file of the nodes the XPaths select; false when it could not be made (an existing
    // destination is kept as it is).
    bool generateXmlFile(const QString &destinationFileName, const QString &sourceFileName, const QStringList &xpaths) const;
    // Values by XPath into the data file (nodes missing there come from the template).
    static bool writeXPathDataDictionary(const QList<QPair<QString, QString>> &values, const QString &dataFilePath,
                                         const QString &templateFilePath, OVError *error = nullptr);
    // Values by element name into every element of that name.
    static bool writeDataDictionary(const QMap<QString, QString> &values, const QString &dataFilePath, OVError *error = nullptr);
    bool saveFormDataDict(const QList<QPair<QString, QString>> &values, const QString &fileName, const QString &templateFileName) const;

    // The transfer area.
    QString readAtTransferPath(const QString &path) const;
    bool copyFileAtTransferPath(const QString &path) const;

    // The largest file a page may have read or parsed as XML.
    static constexpr qint64 maximumPageFileSize = qint64(32) * 1024 * 1024;

protected:
    // Sends one reply statement; queued replies run after the dispatcher has returned.
    virtual void evaluate(const QString &script, bool queued = false);
    // Whether a page's message is being handled, and whether it came from a local page.
    bool handlingMessage() const { return m_inMessage; }
    bool messageFromLocalPage() const { return m_messageIsLocal; }
    // Whether the message came from a local page: the page shown is a local file and so is the
    // frame that posted it.
    bool isMessageFromLocalPage(const OVScriptMessage &message) const;
    // A message of a page that is not local and names a function not meant for such pages: it is
    // answered "Not available to this page" (when it carries a promise id) and true is returned.
    // Subclasses call it first for their own names.
    bool refusedToRemotePage(const OVScriptMessage &message);

private:
    // What the one pending later answer (asyncPromiseID) waits for.
    enum class AsyncKind { None, Picker, QRCodeReader };

    void dispatch(const QString &name, const QVariantMap &body, const QString &promiseId);
    bool mayReadEnvironment(const QUrl &frameURL) const;
    void handleJavaScriptRequest(const QUrl &url);
    // A newer request replaces a pending one, which is answered "Request replaced".
    void setAsyncPromiseID(const QString &promiseId, AsyncKind kind);
    void selectAndReadFileAtTransferPath(const QString &path, const QString &promiseId);
    void showTransferFileSelectDialog(const QString &promiseId);
    // Opens the picker at the folder (relative to the transfer root); a picker still open is
    // closed first and its superseded closure called.
    void openPicker(const QString &relativeFolder, std::function<void(const QString &chosen)> chosen,
                    std::function<void()> superseded);
    // False (logged) when the working folder is read-only.
    bool mayWriteWorkingFolder(const QString &what) const;
    QString resolveInWorkingFolder(const QString &fileName) const;
    QString resolveAt(const QString &fileName, const QString &location) const;
    QString transferRoot() const;
    QString resolveUnderTransferRoot(const QString &path) const;

    QPointer<OVWebView> m_webView;
    std::unique_ptr<OVPageDeviceFunctions> m_deviceFunctions;
    QString m_asyncPromiseID;
    AsyncKind m_asyncKind = AsyncKind::None;
    QPointer<QObject> m_picker;
    std::function<void()> m_pickerSuperseded;
    // Set while a page's message is handled: whether it came from a local page, and its frame.
    bool m_inMessage = false;
    bool m_messageIsLocal = false;
    QUrl m_messageFrameURL;
    // Answers that come after the dispatcher has returned hold a weak reference to it.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
