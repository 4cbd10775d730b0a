/*
 * Checks how a PVModel is archived, decoded, migrated, compared and described, using small model
 * classes defined here. Models are written with archivedData or assembled by hand as a property
 * list holding a class name, a version and a representation, then read back through
 * modelWithArchivedData. The decoder finds the class by the name registered in SetUp, so
 * registration has to come before any decoding. Static members of the test model steer the version
 * and the outcome of a migration, because the decoder creates the instance itself and a test
 * cannot configure it beforehand.
 */
#include "pdf/Helper/PVModel.h"

#include "platform/foundation/OVPropertyList.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A model of three properties: a title, a link converted to text in archives, and a page list.
class PVModelTestMark : public PVModel
{
public:
    QString className() const override { return QStringLiteral("PVModelTestMark"); }
    QStringList propertyKeysInFormat(const QString &) const override { return {"title", "link", "pages"}; }
    quint64 modelVersion() const override { return version; }
    // Counts its calls so that a test can see whether the base class remembers the answer. Only
    // "link" gets a transformer; "title" and "pages" get none.
    std::shared_ptr<PVValueTransformer> transformerForKey(const QString &key) const override
    {
        ++transformerLookups;
        if (key == QLatin1String("link"))
            return PVValueTransformer::valueTransformerForName(QStringLiteral("PVURLValueTransformerName"));
        return nullptr;
    }
    // An unset title or an invalid link comes back as an invalid QVariant, which is how the model
    // says "no value". A title that is empty but not null still counts as a value, and "pages"
    // returns its list even when that is empty.
    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("title"))
            return title.isNull() ? QVariant() : QVariant(title);
        if (key == QLatin1String("link"))
            return link.isValid() ? QVariant(link) : QVariant();
        if (key == QLatin1String("pages"))
            return pages;
        return {};
    }
    // The QVariant conversions absorb values of the wrong type: 42 for "link" turns into an
    // invalid QUrl instead of failing. Unknown keys are ignored.
    void setValueForKey(const QVariant &value, const QString &key) override
    {
        if (key == QLatin1String("title"))
            title = value.toString();
        else if (key == QLatin1String("link"))
            link = value.toUrl();
        else if (key == QLatin1String("pages"))
            pages = value.toList();
    }
    std::optional<QVariantMap> migrateExternalRepresentation(const QVariantMap &representation, const QString &format,
                                                             quint64 fromVersion) const override
    {
        // Recorded before the refusal check, so the version is known even when the migration is
        // refused.
        migratedFrom = fromVersion;
        if (refuseMigration)
            return std::nullopt;
        // The base result is unwrapped without a check, so value() throws if the base class ever
        // returns nothing for this input.
        QVariantMap migrated = PVModel::migrateExternalRepresentation(representation, format, fromVersion).value();
        // Moves the old key "name" to "title": {name: "Before"} becomes {title: "Before"}. Without
        // a "name" entry, take() gives an invalid value and "title" is set to that.
        migrated.insert(QStringLiteral("title"), migrated.take(QStringLiteral("name")));
        return migrated;
    }
    // Lets a test prove that decoding calls this hook exactly once per loaded model.
    void didLoadModelInstance() override { ++loads; }

    QString title;
    QUrl link;
    QVariantList pages;
    int loads = 0;
    // Mutable because transformerForKey is const and still has to count.
    mutable int transformerLookups = 0;
    // Static, since a migration happens on an instance that the test never gets to touch before
    // decoding.
    static inline quint64 version = 1;
    static inline bool refuseMigration = false;
    static inline quint64 migratedFrom = 0;
};

// Has the same properties and behaviour as its parent and differs only in its class name, which
// isolates the effect of the class on equality and on the expected-class check.
class PVModelTestSubMark : public PVModelTestMark
{
public:
    QString className() const override { return QStringLiteral("PVModelTestSubMark"); }
};

class PVModelTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        PVRegisterModelClass<PVModelTestMark>(QStringLiteral("PVModelTestMark"));
        // The third argument names the parent class. It lets an archive of the subclass pass where
        // PVModelTestMark is expected.
        PVRegisterModelClass<PVModelTestSubMark>(QStringLiteral("PVModelTestSubMark"), QStringLiteral("PVModelTestMark"));
        // Static values outlive a single test, so they are put back before each one.
        PVModelTestMark::version = 1;
        PVModelTestMark::refuseMigration = false;
    }

    // Builds the archive envelope by hand, so that a test can combine a class name, a version and
    // a representation that archivedData would not produce for the current class.
    static QByteArray archiveWithVersion(const QString &className, qint64 version, const QVariantMap &representation)
    {
        return OVPropertyList::write(QVariantMap{{QStringLiteral("$class"), className},
                                                 {QStringLiteral("externalRepresentation"), representation},
                                                 {QStringLiteral("PVModelVersion"), version}},
                                     OVPropertyList::Format::Binary);
    }
};

TEST_F(PVModelTest, ArchivesRoundTripWithNoneAndTransformedValues)
{
    PVModelTestMark mark;
    mark.link = QUrl(QStringLiteral("https://example.invalid/a?b=1"));
    mark.pages = {1, 2, 3};
    const QVariantMap external = mark.externalRepresentationInFormat(PVModel::keyedArchiveFormat());
    // The title was never set. It still appears in the representation, as a null marker and not as
    // a missing key.
    EXPECT_TRUE(PVModel::isNullMarker(external.value(QStringLiteral("title"))));
    EXPECT_EQ(external.value(QStringLiteral("link")), QStringLiteral("https://example.invalid/a?b=1"));

    const auto decoded = PVModel::modelWithArchivedData(mark.archivedData());
    ASSERT_TRUE(decoded);
    const auto *copy = dynamic_cast<PVModelTestMark *>(decoded.get());
    ASSERT_NE(copy, nullptr);
    // The marker has to turn back into a null string, not into an empty one.
    EXPECT_TRUE(copy->title.isNull());
    EXPECT_EQ(copy->link, mark.link);
    EXPECT_EQ(copy->loads, 1);
    EXPECT_TRUE(copy->isEqual(mark));
    EXPECT_EQ(copy->hash(), mark.hash());

    // The transformer of a key is looked up once per format.
    const int lookups = mark.transformerLookups;
    // The same format was already used above, so this call must leave the count as it is.
    mark.externalRepresentationInFormat(PVModel::keyedArchiveFormat());
    EXPECT_EQ(mark.transformerLookups, lookups);
}

TEST_F(PVModelTest, ArchiveVersionsAndMigration)
{
    const QVariantMap old{{QStringLiteral("name"), QStringLiteral("Before")}};
    PVModelTestMark::version = 3;
    // The archive says version 2 and the class says 3, so the representation passes through
    // migrateExternalRepresentation with 2 as the starting version.
    const auto migrated = PVModel::modelWithArchivedData(archiveWithVersion(QStringLiteral("PVModelTestMark"), 2, old));
    ASSERT_TRUE(migrated);
    EXPECT_EQ(PVModelTestMark::migratedFrom, 2u);
    EXPECT_EQ(static_cast<PVModelTestMark *>(migrated.get())->title, QStringLiteral("Before"));

    PVModelTestMark::refuseMigration = true;
    // A migration that returns nullopt makes the whole decode fail; no half-filled model comes
    // back.
    EXPECT_FALSE(PVModel::modelWithArchivedData(archiveWithVersion(QStringLiteral("PVModelTestMark"), 2, old)));

    // An archive newer than the class decodes to nothing.
    PVModelTestMark::version = 1;
    EXPECT_FALSE(PVModel::modelWithArchivedData(archiveWithVersion(QStringLiteral("PVModelTestMark"), 2, old)));

    // Without a version: a warning, then read as it is.
    TestLogCapture capture;
    // The capture must already exist when the decoding starts, or the warning would be missed.
    // refuseMigration is still true here, so getting a model also shows that no migration was
    // attempted.
    const QByteArray unversioned = OVPropertyList::write(
        QVariantMap{{QStringLiteral("$class"), QStringLiteral("PVModelTestMark")},
                    {QStringLiteral("externalRepresentation"), QVariantMap{{QStringLiteral("title"), QStringLiteral("T")}}}},
        OVPropertyList::Format::Binary);
    const auto plain = PVModel::modelWithArchivedData(unversioned);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(capture.contains(QStringLiteral("decoding an external representation without a version")));
}

TEST_F(PVModelTest, HostileArchivesDecodeToNothing)
{
    const QVariantMap representation{{QStringLiteral("title"), QStringLiteral("x")}};
    OVError error;
    // The name is not among the registered models, so nothing is created and the error is filled
    // in.
    EXPECT_FALSE(PVModel::modelWithArchivedData(archiveWithVersion(QStringLiteral("QProcess"), 1, representation), {}, &error));
    EXPECT_FALSE(error.title().isEmpty());
    EXPECT_FALSE(PVModel::modelWithArchivedData(archiveWithVersion(QString(), 1, representation)));
    EXPECT_FALSE(PVModel::modelWithArchivedData(QByteArrayLiteral("bplist00garbage")));
    // A well-formed property list whose root is an array, where the decoder needs a dictionary.
    EXPECT_FALSE(PVModel::modelWithArchivedData(OVPropertyList::write(QVariantList{1, 2}, OVPropertyList::Format::Binary)));
    // A registered model that is not of the expected class.
    EXPECT_FALSE(PVModel::modelWithArchivedData(archiveWithVersion(QStringLiteral("PVModelTestMark"), 1, representation),
                                                QStringLiteral("PVModelTestSubMark")));
    // The opposite direction is accepted: a subclass instance satisfies an expectation of its
    // parent.
    EXPECT_TRUE(PVModel::modelWithArchivedData(archiveWithVersion(QStringLiteral("PVModelTestSubMark"), 1, representation),
                                               QStringLiteral("PVModelTestMark")));
    // A wrongly typed value loads as the property's empty value, never a crash.
    const auto odd = PVModel::modelWithArchivedData(archiveWithVersion(
        QStringLiteral("PVModelTestMark"), 1, {{QStringLiteral("link"), 42}, {QStringLiteral("pages"), QStringLiteral("x")}}));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(static_cast<PVModelTestMark *>(odd.get())->link.isValid());
}

TEST_F(PVModelTest, EqualityCopyMergeAndDescription)
{
    PVModelTestMark a;
    a.title = QStringLiteral("A");
    a.pages = {1, 2, 3};
    PVModelTestSubMark sub;
    sub.title = a.title;
    sub.pages = a.pages;
    // All values are equal and only the class differs, which is enough to make the models unequal.
    // Both directions are checked to keep the relation symmetric.
    EXPECT_FALSE(a.isEqual(sub));
    EXPECT_FALSE(sub.isEqual(a));

    const auto copy = a.copy();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(a));

    PVModelTestMark b;
    b.mergeValuesForKeysFromModel(&a);
    EXPECT_TRUE(b.isEqual(a));

    const QString description = a.description();
    EXPECT_TRUE(description.startsWith(QStringLiteral("<PVModelTestMark: 0x")));
    // A list is described by its length under a key prefixed with "#": three pages give "#pages" =
    // 3. The text stays on one line.
    EXPECT_TRUE(description.contains(QStringLiteral("\"#pages\" = 3;")));
    EXPECT_FALSE(description.contains(QLatin1Char('\n')));
}

TEST_F(PVModelTest, NamedAndNestingTransformers)
{
    const auto url = PVValueTransformer::valueTransformerForName(QStringLiteral("PVURLValueTransformerName"));
    EXPECT_EQ(url->transformedValue(QStringLiteral("https://a.invalid/x")).toUrl(), QUrl(QStringLiteral("https://a.invalid/x")));
    EXPECT_FALSE(url->transformedValue(42).isValid());
    // The IPv6 bracket is never closed, so the string does not parse as a URL and yields no value.
    EXPECT_FALSE(url->transformedValue(QStringLiteral("http://[::1")).isValid());
    const auto boolean = PVValueTransformer::valueTransformerForName(QStringLiteral("PVBooleanValueTransformerName"));
    // Any number other than 0 would be expected to count as true, here 2; a string such as "yes"
    // is not interpreted at all.
    EXPECT_EQ(boolean->transformedValue(2), QVariant(true));
    EXPECT_FALSE(boolean->transformedValue(QStringLiteral("yes")).isValid());

    const auto oneWay = PVValueTransformer::transformerWithBlock([](const QVariant &v) { return QVariant(v.toInt() * 2); });
    EXPECT_FALSE(oneWay->allowsReverseTransformation());
    // Without a reverse block the value passes through unchanged: 5 stays 5, neither doubled nor
    // halved.
    EXPECT_EQ(oneWay->reverseTransformedValue(5), QVariant(5));

    // A class that is not a registered model gives no transformer, so callers have to check for
    // null.
    EXPECT_FALSE(PVValueTransformer::externalRepresentationTransformerWithModelClass(QStringLiteral("QObject"), {}));
    const auto nesting = PVValueTransformer::externalRepresentationTransformerWithModelClass(QStringLiteral("PVModelTestMark"), {});
    ASSERT_TRUE(nesting);
    const QVariant nested = nesting->transformedValue(QVariantMap{{QStringLiteral("title"), QStringLiteral("inner")}});
    // The nested model travels inside the QVariant as a shared pointer to the base class, so it
    // must be taken out as exactly that type.
    const auto model = nested.value<std::shared_ptr<PVModel>>();
    ASSERT_TRUE(model);
    EXPECT_EQ(nesting->reverseTransformedValue(nested).toMap().value(QStringLiteral("title")), QStringLiteral("inner"));
}

} // namespace
