/*
 * Signs a briefing's flight plan PDF with a crew member's certificate and verifies it against a
 * configured list of trusted certificates, first on the signing class directly, then through the
 * finalise action of the list screen. Four identities are made once per suite, while each test
 * gets a new briefing and a trust list holding the one authority. Signing goes through a PKCS#12
 * file in the certificates folder; verifying reads the certificate back from the signed document.
 * The finalisation tests also use process-wide preferences and persistency, so they switch signing
 * off and clear the context when they end.
 */
#include "BriefingSectionFixture.h"
#include "SigningIdentities.h"

#include "briefings/OVBriefingSigning.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingPassphraseDialog.h"
#include "model/BriefingDescription.h"
#include "model/OVPersistency.h"
#include "preferences/OVPreferences.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"
#include "core/Base64.h"
#include "model/arinc/ArincLegalSign.h"
#include "model/arinc/ArincSignature.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/security/OVRSASignature.h"
#include "support/TestLogCapture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

namespace {

// Protects the PKCS#12 files and opens them again. The log check searches for this exact text, so
// it must not be a phrase that could turn up in a log line by itself.
const QString signingPassphrase = QStringLiteral("s3cret pass phrase");

// The flight plan and a look-alike in one section; certificates made once for the whole suite.
class BriefingSigningTest : public BriefingSectionFixture
{
protected:
    // The authority comes first because the signer and the expired identity are made with it. The
    // offsets are seconds relative to now.
    static void SetUpTestSuite()
    {
        authority = new SigningIdentities::Identity(SigningIdentities::make(QStringLiteral("Operator CA"), nullptr, -3600,
                                                                            365L * 24 * 3600, true));
        signer = new SigningIdentities::Identity(SigningIdentities::make(QStringLiteral("Captain A"), authority));
        // Has the same name as the signer but is made without the authority, so the name cannot
        // tell the two apart and only the trust check can.
        stranger = new SigningIdentities::Identity(SigningIdentities::make(QStringLiteral("Captain A")));
        // Made with the trusted authority but valid only from 30 days ago until 24 hours ago, so
        // its dates are the reason to refuse it.
        expired = new SigningIdentities::Identity(
            SigningIdentities::make(QStringLiteral("Captain B"), authority, -30L * 24 * 3600, -24L * 3600));
    }
    // The derived finalisation suite runs the inherited set-up again and makes its own four
    // identities, so the pointers left here are overwritten before they are used again.
    static void TearDownTestSuite()
    {
        delete authority;
        delete signer;
        delete stranger;
        delete expired;
    }

    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        // Only D1 has the exact flight plan topic. D2 differs in the case of one letter and D3 by
        // a trailing 2, so a lookup that ignores case or compares prefixes would have more than
        // one candidate.
        const QList<Doc> docs{
            {QStringLiteral("D1"), QStringLiteral("application/pdf"), QStringLiteral("ofp.pdf"), QStringLiteral("OFP"),
             QStringLiteral("FlightPlan/Operational")},
            {QStringLiteral("D2"), QStringLiteral("application/pdf"), QStringLiteral("alt.pdf"), QStringLiteral("Alt"),
             QStringLiteral("FlightPlan/operational")},
            {QStringLiteral("D3"), QStringLiteral("application/pdf"), QStringLiteral("alt2.pdf"), QStringLiteral("Alt2"),
             QStringLiteral("FlightPlan/Operational2")},
        };
        const QMap<QString, QByteArray> files{{QStringLiteral("eff.xml"), effXml(docs)},
                                              {QStringLiteral("ofp.pdf"), pdfWithPages({QStringLiteral("plan")})},
                                              {QStringLiteral("alt.pdf"), pdfWithPages({QStringLiteral("alt")})},
                                              {QStringLiteral("alt2.pdf"), pdfWithPages({QStringLiteral("alt2")})}};
        // The topic pattern matches the beginning only, so all three documents land in the same
        // section and the section cannot help to find the flight plan.
        const QByteArray mapping(R"(<Mapping><Groups><Group groupID="1" name="Flight"><Sections>
            <Section sectionID="10" name="Plans" filename="plans" type="application/pdf"><Topics><Topic name="^FlightPlan"/></Topics></Section>
            </Sections></Group></Groups></Mapping>)");
        BriefingDefinition *definition = expandedDefinition({{QStringLiteral("mapping.xml"), mapping}});
        briefing = briefingWithSections(QStringLiteral("SIGN1"), definition, files);
        // Written anew for each test, since one test empties the list.
        trust({authority->certificatePem()});
    }

    // Replaces the whole list with these PEM texts; an empty list means that no certificate is
    // trusted.
    static void trust(const QList<QByteArray> &pems)
    {
        QStringList texts;
        for (const QByteArray &pem : pems)
            texts << QString::fromLatin1(pem);
        OVUserDefaults::standardUserDefaults()->setObject(texts, OVBriefingSigning::trustedCertificatesKey());
    }

    // A failed ASSERT leaves only this helper and the calling test goes on, so a file that could
    // not be written shows up again as a load error later.
    void placeCertificate(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(OVPathUtilities::orvantaCertificatesFolderPath());
        ASSERT_TRUE(FixtureBuilders::writeFile(QDir(OVPathUtilities::orvantaCertificatesFolderPath()).filePath(name), bytes));
    }

    // Signs the flight plan with the identity; the document signed.
    BriefingDocument *signedFlightPlan(const SigningIdentities::Identity &identity)
    {
        // The file name is the same for every identity, so a second call in one test replaces the
        // earlier certificate and the signature is made with the identity just passed in.
        placeCertificate(QStringLiteral("crew.pfx"), identity.pkcs12(signingPassphrase));
        // A new object for each call, because an object keeps the result of its first certificate
        // lookup.
        OVBriefingSigning signing;
        // The optional holds an error, so an empty one means the certificate was loaded. EXPECT is
        // used here because gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_FALSE(signing.loadCertificate(signingPassphrase).has_value());
        BriefingDocument *document = OVBriefingSigning::flightPlanDocumentWithBriefing(briefing);
        EXPECT_NE(document, nullptr);
        EXPECT_TRUE(signing.signDocument(document));
        return document;
    }

    // False both when the document has no certificate to read and when the signature check refuses
    // it. A test that has to tell the two apart calls the steps itself.
    static bool verifies(BriefingDocument *document)
    {
        const std::optional<OVCertificate> certificate = OVBriefingSigning::certificateFromDocument(document);
        return certificate && OVBriefingSigning::varifySignatureWithDocument(document, *certificate);
    }

    // The copy in the temporary folder is the one whose bytes the verification reads: changing it
    // there is enough to make a signature fail.
    QString flightPlanPath() const { return QDir(BriefingPackage::temporaryFolderPath(briefing)).filePath(QStringLiteral("ofp.pdf")); }

    static inline SigningIdentities::Identity *authority = nullptr;
    static inline SigningIdentities::Identity *signer = nullptr;
    static inline SigningIdentities::Identity *stranger = nullptr;
    static inline SigningIdentities::Identity *expired = nullptr;
    // Tests point this at a new briefing when they need a document that has no signature yet; the
    // helpers always work on the current one.
    Briefing *briefing = nullptr;
};

TEST_F(BriefingSigningTest, SignAndVerifyRoundTripWithATrustedCertificate)
{
    // Capturing starts before the certificate is loaded, so both loading and signing are covered
    // by the check at the end.
    TestLogCapture log;
    BriefingDocument *document = signedFlightPlan(*signer);
    ASSERT_EQ(document->arincDocument()->file(), QStringLiteral("ofp.pdf"));
    const QList<ArincSignature *> signatures = document->arincDocument()->signatures();
    ASSERT_EQ(signatures.size(), 1);
    EXPECT_EQ(signatures.first()->type(), QStringLiteral("RSA"));
    // The record holds two Base64 texts: cert is the signer's certificate in DER form, and digest
    // is the RSA signature itself, not a bare hash.
    ASSERT_NE(signatures.first()->legalSign(), nullptr);
    EXPECT_EQ(Base64::decode(signatures.first()->legalSign()->cert()).value(), signer->certificateDer());
    // RSA 2048: 256 bytes of signature.
    EXPECT_EQ(Base64::decode(signatures.first()->legalSign()->digest())->size(), 256);
    EXPECT_TRUE(verifies(document));
    // The pass phrase never reaches the log.
    EXPECT_FALSE(log.contains(signingPassphrase));
}

TEST_F(BriefingSigningTest, SigningTwiceLeavesOnlyTheSecondSignature)
{
    BriefingDocument *document = signedFlightPlan(*signer);
    // Kept as a copy, because the second signing replaces the record it was read from.
    const QString first = document->arincDocument()->signatures().first()->legalSign()->digest();
    // The clock moves on between the two signings, so equal signatures below also show that no
    // time in milliseconds is part of the signed bytes.
    QThread::msleep(5);
    OVBriefingSigning again;
    ASSERT_FALSE(again.loadCertificate(signingPassphrase).has_value());
    ASSERT_TRUE(again.signDocument(document));
    // Still one record: signing replaces the earlier signature and does not add a second beside
    // it.
    ASSERT_EQ(document->arincDocument()->signatures().size(), 1);
    // PKCS#1 v1.5 is deterministic: the same file and key give the same bytes; the record is new.
    EXPECT_EQ(document->arincDocument()->signatures().first()->legalSign()->digest(), first);
    EXPECT_TRUE(verifies(document));
}

TEST_F(BriefingSigningTest, VerificationFailsForAChangedFileAnotherKeyAnUntrustedOrExpiredCertificate)
{
    {
        BriefingDocument *document = signedFlightPlan(*signer);
        QByteArray bytes = FixtureBuilders::readFile(flightPlanPath());
        // Flips the lowest bit of the middle byte. The file keeps its length, so only its content
        // can give the change away.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
        ASSERT_TRUE(FixtureBuilders::writeFile(flightPlanPath(), bytes));
        EXPECT_FALSE(verifies(document)) << "one byte changed";
    }
    {
        // Starts over with a briefing that has no signature, using the files of the previous one.
        // The arguments are evaluated before the assignment, so they still refer to the old
        // briefing.
        briefing = briefingWithSections(QStringLiteral("SIGN2"), briefing->briefingDefinition(),
                                        FixtureBuilders::readTree(BriefingPackage::effWorkingFolderPath(briefing)));
        BriefingDocument *document = signedFlightPlan(*signer);
        const std::optional<OVCertificate> other = OVCertificate::certificateWithData(expired->certificateDer());
        ASSERT_TRUE(other.has_value());
        EXPECT_FALSE(OVBriefingSigning::varifySignatureWithDocument(document, *other)) << "another person's certificate";
    }
    // The first identity is refused because the authority did not issue it, the second because its
    // time has run out.
    for (SigningIdentities::Identity *identity : {stranger, expired}) {
        // The address of the identity goes into the key, so each round gets a briefing of its own.
        briefing = briefingWithSections(QStringLiteral("SIGN-%1").arg(quintptr(identity)), briefing->briefingDefinition(),
                                        FixtureBuilders::readTree(BriefingPackage::effWorkingFolderPath(briefing)));
        // Signing succeeds with both identities: trust and dates are judged when a signature is
        // verified, not when it is made.
        BriefingDocument *document = signedFlightPlan(*identity);
        // The signature itself matches its stored certificate: only the trust check refuses it.
        const QByteArray message = OVBriefingSigning::signingMessageForDocument(document).value();
        const QByteArray digest = Base64::decode(document->arincDocument()->signatures().first()->legalSign()->digest()).value();
        EXPECT_TRUE(OVRSASignature::verify(identity->certificateDer(), message, digest));
        EXPECT_FALSE(verifies(document)) << (identity == stranger ? "self-made certificate" : "expired certificate");
    }
    // With nothing configured as trusted, no signature counts.
    briefing = briefingWithSections(QStringLiteral("SIGN3"), briefing->briefingDefinition(),
                                    FixtureBuilders::readTree(BriefingPackage::effWorkingFolderPath(briefing)));
    BriefingDocument *document = signedFlightPlan(*signer);
    EXPECT_TRUE(verifies(document));
    // Nothing in the document changes between the two checks. The trust list is read at each
    // verification, so emptying it is enough to make the same signature stop counting.
    trust({});
    EXPECT_FALSE(verifies(document));
}

TEST_F(BriefingSigningTest, CertificateFileLookupAndLoadErrors)
{
    {
        // Both files hold a certificate that could be loaded, but neither name is taken by the
        // lookup: not the ending p12, and not PFX in capitals.
        placeCertificate(QStringLiteral("crew.p12"), signer->pkcs12(signingPassphrase));
        placeCertificate(QStringLiteral("crew.PFX"), signer->pkcs12(signingPassphrase));
        OVBriefingSigning signing;
        // This call is the object's first lookup, and the load that follows works from its empty
        // result.
        EXPECT_FALSE(signing.certificateFileURL().has_value());
        const auto error = signing.loadCertificate(signingPassphrase);
        ASSERT_TRUE(error.has_value());
        // The error is a variant. If it held another kind of error, std::get would throw and the
        // test would fail as well.
        EXPECT_EQ(std::get<OVSigningErrors>(*error), OVSigningErrors::fileNotExists);
        // Fixed at first use: a file placed later is seen only by a new object.
        placeCertificate(QStringLiteral("crew.ovfx"), signer->pkcs12(signingPassphrase));
        EXPECT_FALSE(signing.certificateFileURL().has_value());
        // A new object looks again and finds crew.ovfx, which stays in the folder for the rest of
        // the test.
        EXPECT_TRUE(OVBriefingSigning().certificateFileURL().has_value());
    }
    // Finds the file placed in the block above, so the error below is about the pass phrase and
    // not about a missing file.
    OVBriefingSigning signing;
    const auto wrong = signing.loadCertificate(QStringLiteral("not it"));
    ASSERT_TRUE(wrong.has_value());
    EXPECT_EQ(std::get<OVSigningErrors>(*wrong), OVSigningErrors::wrongPassword);
    // A failed load leaves nothing behind that could sign: there is no identity, signDocument
    // refuses, and the document gets no half-made signature record.
    EXPECT_FALSE(signing.pkcs12().has_value());
    EXPECT_FALSE(signing.signDocument(OVBriefingSigning::flightPlanDocumentWithBriefing(briefing))) << "no key loaded";
    EXPECT_TRUE(OVBriefingSigning::flightPlanDocumentWithBriefing(briefing)->arincDocument()->signatures().isEmpty());
}

TEST_F(BriefingSigningTest, FlightPlanTopicMustMatchExactly)
{
    // The fixture's two look-alikes are in the same section, yet the document found is the one
    // with the exact topic.
    BriefingDocument *document = OVBriefingSigning::flightPlanDocumentWithBriefing(briefing);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->arincDocument()->file(), QStringLiteral("ofp.pdf"));
    // A document that was never signed gives no certificate, and the verification is then simply
    // false.
    EXPECT_FALSE(OVBriefingSigning::certificateFromDocument(document).has_value());
    EXPECT_FALSE(verifies(document));

    // Only the look-alike with the small letter is left, so there is no exact match to find.
    const QList<Doc> docs{{QStringLiteral("D2"), QStringLiteral("application/pdf"), QStringLiteral("alt.pdf"), QStringLiteral("Alt"),
                           QStringLiteral("FlightPlan/operational")}};
    Briefing *other = briefingWithSections(QStringLiteral("SIGN4"), briefing->briefingDefinition(),
                                           {{QStringLiteral("eff.xml"), effXml(docs)}, {QStringLiteral("alt.pdf"), QByteArray("%PDF")}});
    // Without an exact match the result is null; the lookup does not fall back to a similar topic,
    // so callers have to check for it.
    EXPECT_EQ(OVBriefingSigning::flightPlanDocumentWithBriefing(other), nullptr);
}

} // namespace

namespace {

// A stored certificate whose public key names its algorithm wrongly once crashed the certificate
// reader (the TLS layer's key accessor); found by fuzzing the stored signature.
TEST_F(BriefingSigningTest, StoredCertificateWithAnUnreadableKeyIsNoCrash)
{
    const QByteArray input = FixtureBuilders::readFile(TestPaths::dataFile(QStringLiteral("briefings/signature-unreadable-public-key.txt")));
    const QList<QByteArray> lines = input.split('\n');
    // One line for the certificate and one for the signature. A newline at the end of the data
    // file would give a third, empty element and stop the test here.
    ASSERT_EQ(lines.size(), 2);
    // Signing normally first creates a complete record, in which only the two texts are then
    // exchanged.
    BriefingDocument *document = signedFlightPlan(*signer);
    ArincLegalSign *legalSign = document->arincDocument()->signatures().first()->legalSign();
    legalSign->setCert(QString::fromLatin1(lines.at(0)));
    legalSign->setDigest(QString::fromLatin1(lines.at(1)));
    const std::optional<OVCertificate> certificate = OVBriefingSigning::certificateFromDocument(document);
    // The certificate itself can still be read; only its key cannot. The key is then null, and
    // verification has to answer false instead of using it.
    ASSERT_TRUE(certificate.has_value());
    EXPECT_TRUE(certificate->publicKey().isNull());
    EXPECT_FALSE(OVBriefingSigning::varifySignatureWithDocument(document, *certificate));
}

} // namespace

namespace {

// Adds to the signing set-up what finalising needs: a stored package, a validation page and a
// flight whose current version is the briefing.
class BriefingFinalisationSigningTest : public BriefingSigningTest
{
protected:
    // The briefing becomes this crew member's active one, with a validation page that passes.
    void makeActiveWithAPassingValidation(Briefing *active)
    {
        // The page sets both flags while it loads, so the validation finds it finished and valid
        // without any input.
        const QByteArray page = "<!DOCTYPE html><html><body><script>window.globalIsValid = true; window.validationFinished = true;</script></body></html>";
        ASSERT_TRUE(FixtureBuilders::writeFile(QDir(BriefingPackage::temporaryFolderPath(active)).filePath(QStringLiteral("finalize.html")), page));
        ASSERT_TRUE(FixtureBuilders::writeFile(BriefingPackage::localPath(active), "PK"));
        BriefingDescription *description = BriefingDescription::insertNewObjectInContext(context.get());
        description->setIsMaster(true);
        active->setBriefingDescription(description);
        // The link is set in both directions: the briefing knows its flight, and the flight names
        // it as the current version.
        description->setCurrentBriefing(active);
        active->setState(BriefingState::ActiveMaster);
        // Saved here so that the context starts without pending changes; any found after
        // finalising would come from finalising itself.
        ASSERT_TRUE(context->save());
    }
};

TEST_F(BriefingFinalisationSigningTest, FinalisingFromTheListAsksThePassPhraseAndSignsTheFlightPlanFirst)
{
    // The list screen takes its store from the shared persistency and not from the fixture, so
    // that has to point at the test's coordinator and context before the screen is made.
    OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
    OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
    OVPreferences::sharedInstance()->setBriefingSigningEnabled(true);
    placeCertificate(QStringLiteral("crew.pfx"), signer->pkcs12(signingPassphrase));
    Briefing *active = briefing;
    // An ASSERT that fails inside the helper would only leave the helper; this wrapper stops the
    // test too.
    ASSERT_NO_FATAL_FAILURE(makeActiveWithAPassingValidation(active));

    BriefingListViewController list;
    list.show();
    // Empty until the callback has run, which lets the test tell "no answer yet" from an answer of
    // two false values. The first value is success, the second cancelled.
    std::optional<std::pair<bool, bool>> answer;
    // The answer arrives later, after the pass phrase was entered. The callback writes to a local
    // variable by reference, so the test must stay in this scope until it has run.
    list.finalizeBriefing(active, [&answer](bool success, bool cancelled) { answer = std::make_pair(success, cancelled); });
    OVBriefingPassphraseDialog *dialog = nullptr;
    // Waits up to 30 seconds. The cast gives null for other windows, so the pointer refers to the
    // visible dialog once the condition is true.
    ASSERT_TRUE(TestWait::until([&dialog] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if ((dialog = qobject_cast<OVBriefingPassphraseDialog *>(top)) && dialog->isVisible())
                return true;
        return false;
    }, 30000));
    EXPECT_EQ(dialog->passphraseField()->echoMode(), QLineEdit::Password);
    // A picture is saved only when the environment names a folder; otherwise this does nothing.
    if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty())
        dialog->grab().save(QDir(shots).filePath(QStringLiteral("briefing-sign-passphrase.png")));
    dialog->passphraseField()->setText(signingPassphrase);
    // The button is found by its object name, so renaming it in the dialog makes findChild return
    // null here.
    dialog->findChild<QPushButton *>(QStringLiteral("signButton"))->click();

    // Signed before it was finalised; no server here, so the upload fails and says so, and the
    // briefing stays finalised for the next synchronisation.
    ASSERT_TRUE(TestWait::until([&answer] { return answer.has_value(); }, 30000));
    // Neither success nor cancelled: the crew went through with it, but the upload failed.
    EXPECT_EQ(*answer, std::make_pair(false, false));
    BriefingDocument *plan = OVBriefingSigning::flightPlanDocumentWithBriefing(active);
    ASSERT_NE(plan, nullptr);
    EXPECT_TRUE(verifies(plan));
    EXPECT_EQ(active->state(), BriefingState::Finalized);
    // The new state and the signature are already saved, so neither depends on a later save.
    EXPECT_FALSE(context->hasChanges());
    OVAlertController *alert = TestScreens::alertWithMessage(QStringLiteral("It is sent again with the next synchronisation."));
    ASSERT_TRUE(alert);
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    OVPreferences::sharedInstance()->setBriefingSigningEnabled(false);
    // The shared persistency outlives this test, so it must not keep pointing at the fixture's
    // context.
    OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
}

// Signing is asked for but no certificate is installed (a sign-out removed it): nothing is
// finalised or sent before the crew chooses, and the choice to go unsigned is theirs.
TEST_F(BriefingFinalisationSigningTest, WithoutACertificateNothingGoesUntilTheCrewChoosesToSendUnsigned)
{
    OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
    OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
    OVPreferences::sharedInstance()->setBriefingSigningEnabled(true);
    Briefing *active = briefing;
    ASSERT_NO_FATAL_FAILURE(makeActiveWithAPassingValidation(active));

    BriefingListViewController list;
    list.show();
    // Cancelling has to come first: it leaves the briefing active, so the second round starts from
    // the same state. After sending unsigned the briefing is finalised and could not be used
    // again.
    for (const bool sendUnsigned : {false, true}) {
        SCOPED_TRACE(sendUnsigned ? "send unsigned" : "cancel");
        std::optional<std::pair<bool, bool>> answer;
        list.finalizeBriefing(active, [&answer](bool success, bool cancelled) { answer = std::make_pair(success, cancelled); });
        OVAlertController *alert = nullptr;
        // The alert is looked up again on each try, and the assignment inside the condition keeps
        // it for the click below.
        ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("No Signing Certificate"))) != nullptr; }, 30000));
        // Asked before anything happened: no pass-phrase sheet, the briefing still active.
        EXPECT_EQ(active->state(), BriefingState::ActiveMaster);
        EXPECT_FALSE(answer.has_value());
        for (QWidget *top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<OVBriefingPassphraseDialog *>(top) && top->isVisible());
        TestScreens::clickAlertButton(alert, sendUnsigned ? QStringLiteral("Send Unsigned") : QStringLiteral("Cancel"));
        ASSERT_TRUE(TestWait::until([&answer] { return answer.has_value(); }, 30000));
        if (!sendUnsigned) {
            // Not successful but cancelled, unlike a failed upload, where both values are false.
            EXPECT_EQ(*answer, std::make_pair(false, true));
            EXPECT_EQ(active->state(), BriefingState::ActiveMaster);
            continue;
        }
        // Finalised unsigned; no server here, so the upload fails and says so.
        EXPECT_EQ(active->state(), BriefingState::Finalized);
        BriefingDocument *plan = OVBriefingSigning::flightPlanDocumentWithBriefing(active);
        ASSERT_NE(plan, nullptr);
        // The flight plan was finalised without a signature, so there is no certificate to verify
        // it with.
        EXPECT_FALSE(verifies(plan));
        OVAlertController *closing = TestScreens::alertWithMessage(QStringLiteral("It is sent again with the next synchronisation."));
        ASSERT_TRUE(closing);
        TestScreens::clickAlertButton(closing, QStringLiteral("OK"));
    }
    OVPreferences::sharedInstance()->setBriefingSigningEnabled(false);
    OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
}

} // namespace
