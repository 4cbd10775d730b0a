/*
 * Tests the store of annotation styles: which styles a key returns and in what order, how
 * last-used values are recorded, and how the store is saved to user defaults and read back.
 * Last-used styles are kept under a prefix joined to the key of the annotation kind, apart from
 * the styles added by hand. They change through direct calls or through the notification that an
 * annotation changed. The saving test supplies its own time, so it must move the clock and
 * announce the move before a delayed save can happen.
 */
#include "pdf/Model/PVStyleManager.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"

#include "support/TestAppHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class StyleManagerTest : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        // The time source set by a test reads one of its local variables, so it is removed here
        // before the base teardown runs.
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
};

} // namespace

TEST_F(StyleManagerTest, LastUsedStylesRecordOrderAndApply)
{
    PVStyleManager manager;
    EXPECT_TRUE(manager.styles().isEmpty());
    EXPECT_EQ(manager.lastUsedStyleForKey("Ink"), nullptr);
    EXPECT_FALSE(manager.lastUsedProperty("color", "Ink").isValid());

    manager.setLastUsedValue(QColor(Qt::red), "color", "Ink");
    const auto style = manager.lastUsedStyleForKey("Ink");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->styleName(), kPVStyleManagerLastUsedStyles);
    EXPECT_EQ(manager.styles().value(kPVStyleManagerLastUsedStyles + "Ink").size(), 1);
    EXPECT_EQ(manager.lastUsedProperty("color", "Ink").value<QColor>(), QColor(Qt::red));
    // An invalid value clears the property instead of being stored.
    manager.setLastUsedValue(QVariant(), "color", "Ink");
    EXPECT_FALSE(manager.lastUsedProperty("color", "Ink").isValid());

    // Last-used first, then the key's own, then the generic ones, each once.
    auto own = std::make_shared<PVAnnotationStyle>("Thick");
    auto generic = std::make_shared<PVAnnotationStyle>("Any");
    manager.addStyle(own, "Ink");
    manager.addStyle(generic, kPVStyleManagerGenericStyles);
    // The same style is now stored under both keys, so simply joining the lists would return it
    // twice.
    manager.addStyle(generic, "Ink");
    EXPECT_EQ(manager.stylesForKey("Ink"), QList<PVAnnotationStyleRef>({style, own, generic}));
    EXPECT_EQ(manager.stylesForKey(kPVStyleManagerGenericStyles), QList<PVAnnotationStyleRef>({generic}));
    EXPECT_EQ(manager.stylesForKey(kPVStyleManagerLastUsedStyles + "Ink"), QList<PVAnnotationStyleRef>({style}));

    // Changes of annotations record the style keys only.
    auto ink = std::make_shared<PVShapeAnnotation>();
    ink->setColor(Qt::blue);
    ink->setAlpha(0.5);
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification, QVariant::fromValue(PVAnnotationRef(ink)),
                                                                     {{kPVAnnotationChangedNotificationKeyPathKey, QStringList{"contents"}}});
    // The kind's key for a shape annotation made without arguments is Square, whatever the
    // variable is called.
    EXPECT_EQ(manager.lastUsedStyleForKey("Square"), nullptr);
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification, QVariant::fromValue(PVAnnotationRef(ink)),
                                                                     {{kPVAnnotationChangedNotificationKeyPathKey, QStringList{"color", "alpha"}}});
    ASSERT_NE(manager.lastUsedStyleForKey("Square"), nullptr);
    // The notification names alpha too, and it was set to 0.5, yet color alone is recorded.
    EXPECT_EQ(manager.lastUsedStyleForKey("Square")->styleDictionary().keys(), QStringList({"color"}));

    // Applied to a new annotation of the kind.
    manager.setLastUsedValue(4.0, "lineWidth", "Square");
    auto fresh = std::make_shared<PVShapeAnnotation>();
    manager.lastUsedStyleForKey("Square")->applyStyleToAnnotation(*fresh);
    EXPECT_EQ(fresh->color(), QColor(Qt::blue));
    EXPECT_EQ(fresh->lineWidth(), 4.0);
    PVFreeTextAnnotation text;
    PVAnnotationStyle font("Font");
    font.setStyle(QStringLiteral("Courier"), "fontName");
    font.setStyle(14, "fontSize");
    // A property the annotation does not have is passed over and must not keep the font name and
    // size from being applied.
    font.setStyle(3, "noSuchProperty");
    font.applyStyleToAnnotation(text);
    EXPECT_EQ(text.fontName(), "Courier");
    EXPECT_EQ(text.fontSize(), 14);
}

// Bursts of changes are stored once, 5 s after the last; a new manager reads them back; stored
// data that is no style archive leaves an empty store.
TEST_F(StyleManagerTest, StylesAreStoredAfterABurstAndReadBack)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The lambda holds now by reference, so adding to the variable moves the clock; timeDidChange
    // then announces it.
    OVClock::setTimeSource([&now] { return now; });
    {
        PVStyleManager manager;
        for (int i = 0; i < 10; ++i) {
            manager.setLastUsedValue(double(i + 1), "lineWidth", "Ink");
            // Ten steps of 300 ms make 3 s, less than the 5 s delay, so nothing may be stored by
            // the end of the loop.
            now = now.addMSecs(300);
            OVClock::timeDidChange();
        }
        manager.setLastUsedValue(10.0, "lineWidth", "Ink");
        manager.setLastUsedValue(QColor(Qt::green), "color", "Line");
        EXPECT_TRUE(manager.hasPendingSave());
        EXPECT_FALSE(OVUserDefaults::standardUserDefaults()->objectForKey(kPVStyleManagerStyles).isValid());
        now = now.addSecs(6);
        OVClock::timeDidChange();
        // Lets work run that the save may have queued on the event loop.
        QCoreApplication::processEvents();
        EXPECT_FALSE(manager.hasPendingSave());
        EXPECT_TRUE(OVUserDefaults::standardUserDefaults()->objectForKey(kPVStyleManagerStyles).isValid());
    }
    // The first manager ended with its block, so these values can come from user defaults alone.
    PVStyleManager reread;
    EXPECT_EQ(reread.lastUsedProperty("lineWidth", "Ink").toDouble(), 10.0);
    EXPECT_EQ(reread.lastUsedProperty("color", "Line").value<QColor>(), QColor(Qt::green));

    // Two kinds of damage: bytes that do not parse, and a value of the wrong type.
    for (const QVariant &damaged : {QVariant(QByteArray("not a property list")), QVariant(QStringLiteral("text"))}) {
        OVUserDefaults::standardUserDefaults()->setObject(damaged, kPVStyleManagerStyles);
        PVStyleManager manager;
        EXPECT_TRUE(manager.styles().isEmpty());
    }
}
