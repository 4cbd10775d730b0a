#pragma once

#include "eforms/bridge/EFormsOrvantaHandlerJSDelegate.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXSLTDelegate.h"
#include "webforms/bridge/OVOrvantaHandlerJS.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class EReport;

// The page bridge of one eForm: the base functions plus "finalizeEForm", with which the form's
// own buttons ask to save, send or cancel. It turns the form's data file ("template.xml") into
// its page by the form's stylesheet (linking the app's "orvanta.css" into the stylesheet's head
// and marking the body with the theme), asks the page to submit its fields, and writes the
// posted fields into the data file.
//
// Two modes: an eForm (setEForm) whose working folder holds the form, or a folder outside any
// eForm (prepareTemplateDocument, the transfer area's eForm archives). A submitted or sent eForm
// is read-only: the page may not write its fields. The stylesheet reference of the data file is
// outside input and names a file only inside the form's folder.
//
// The eForm and the delegate are not owned; the eForm is dropped by itself when its context
// goes or it is deleted. Main thread only.
class OVEFormsOrvantaHandlerJS : public OVOrvantaHandlerJS, public OVXSLTDelegate
{
public:
    OVEFormsOrvantaHandlerJS();
    ~OVEFormsOrvantaHandlerJS() override;

    EReport *eForm() const;
    void setEForm(EReport *eForm);
    // The prepared page, which the screen loads.
    QUrl url() const { return m_url; }
    // Why the last page could not be made (nothing once one was made); the screen then shows
    // OVXSLT::pageCannotBeMadeHTML instead of a blank page.
    std::optional<QString> pageError() const { return m_pageError; }
    EFormsOrvantaHandlerJSDelegate *delegate() const { return m_delegate; }
    void setDelegate(EFormsOrvantaHandlerJSDelegate *delegate) { m_delegate = delegate; }
    QString funcNameFinalizeEForm() const { return QStringLiteral("finalizeEForm"); }
    // The folder of a form opened outside any eForm; empty in eForm mode.
    QString templateFolderPath() const { return m_templateFolderPath; }

    QStringList exposedFunctionsNames() const override;
    void didReceiveScriptMessage(const OVScriptMessage &message) override;
    QString getModule() const override { return QStringLiteral("eform"); }
    // An eForm page is saved through the bridge only; its own submission never reloads it.
    bool keepsPageOnFormSubmission() const override { return true; }
    // "readonly" for a submitted or sent eForm, "readwrite" otherwise; never answered without an
    // eForm or its state.
    void getState(std::function<void(const QString &state)> completion) override;
    // A submitted or sent eForm: its page may change none of its files.
    bool isWorkingFolderReadOnly() const override;
    // Writes the fields into the form's data file; false (and the delegate told of the failure)
    // when the form is read-only or the file could not be written.
    bool handleSubmitedFormData(const QMap<QString, QString> &fields) override;
    void transformationDidFinished() override;

    // Asks the page to submit its form with the action word ("save" or "send"); the completion
    // gets the error (none when the page's submitForm ran without failing) on the main queue:
    // no such function, a function that threw, or no page at all.
    virtual void submitForm(const QString &action, std::function<void(std::optional<QString> error)> completion = {});
    // Builds the page of the eForm (unpacking it first when its working folder is missing).
    virtual void prepareEFormDocument();
    // Builds the page of a form unpacked in the folder: folder/template.xml to folder/template.html.
    virtual void prepareTemplateDocument(const QString &folderPath);
    // Links the app's stylesheet into the form's stylesheet, marks the theme and transforms the
    // data file into the page at url(). False when a file could not be read, parsed or written.
    virtual bool transformXMLDocument(const QString &dataFilePath, const QString &folderPath);
    // Unpacks the archive into the eForm's working folder and puts the page scripts and the
    // generated stylesheet beside the form; false (logged) when any of them is missing.
    virtual bool unzipEReportWithTemplateFilePath(const QString &archivePath);

    // The most form data a page may post at once, in characters.
    static constexpr qint64 maximumFormDataSize = maximumPageFileSize;

private:
    void requestAction(const QVariantMap &body, const QString &promiseId);
    void reportSaveFailure(const QString &displayName);

    EReport *m_eForm = nullptr;
    QPointer<OVManagedObjectContext> m_eFormContext;
    QUrl m_url;
    QString m_templateFolderPath;
    std::optional<QString> m_pageError;
    EFormsOrvantaHandlerJSDelegate *m_delegate = nullptr;
    // Guards work put on the main queue past the bridge's life.
    std::unique_ptr<QObject> m_queueGuard;
    std::shared_ptr<int> m_alive;
};
