#include "pdf/Annotations/PVSignatureStore.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Helper/PVKeychain.h"
#include "platform/foundation/OVPropertyList.h"

#include "support/TestAppHome.h"

#include <gtest/gtest.h>

namespace {

PVInkAnnotationRef signatureWithLine(double y)
{
    auto ink = std::make_shared<PVInkAnnotation>();
    ink->setLines({{QPointF(0, y), QPointF(40, y + 10), QPointF(80, y)}});
    ink->setLineWidth(2);
    return ink;
}

QList<double> signatureTops(const std::optional<QList<PVInkAnnotationRef>> &signatures)
{
    QList<double> tops;
    for (const PVInkAnnotationRef &signature : signatures.value_or(QList<PVInkAnnotationRef>()))
        tops << signature->lines().value(0).value(0).y();
    return tops;
}

class SignatureStoreTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        PVRegisterAnnotationClasses();
    }
    std::optional<QByteArray> stored() { return PVKeychain::passwordDataForService("Signatures", "ZAZUVEda"); }
};

} // namespace

TEST_F(SignatureStoreTest, SignaturesAreKeptInTheSecretStoreAndReadBackByANewStore)
{
    PVSignatureStore store;
    EXPECT_FALSE(store.signatures().has_value());
    store.addSignature(*signatureWithLine(10));
    EXPECT_EQ(signatureTops(store.signatures()), QList<double>({10}));
    ASSERT_TRUE(stored().has_value());
    // Another store (the next launch) reads the same list from the item.
    store.addSignature(*signatureWithLine(20));
    store.addSignature(*signatureWithLine(30));
    PVSignatureStore later;
    EXPECT_EQ(signatureTops(later.signatures()), QList<double>({10, 20, 30}));

    // Row 0 moved to row 2: the others close up, as the list shows it.
    later.moveSignature(0, 2);
    EXPECT_EQ(signatureTops(PVSignatureStore().signatures()), QList<double>({20, 30, 10}));

    // None forgets the list in memory; the item stays and is read again.
    later.setSignatures(std::nullopt);
    EXPECT_EQ(signatureTops(later.signatures()), QList<double>({20, 30, 10}));

    // Removing: an equal signature goes; one not there answers false; the last leaves an empty
    // list, not none.
    EXPECT_FALSE(later.removeSignature(*signatureWithLine(99)));
    for (const double top : {20.0, 30.0, 10.0})
        EXPECT_TRUE(later.removeSignature(*signatureWithLine(top)));
    const auto empty = PVSignatureStore().signatures();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(SignatureStoreTest, AFailedArchiveOrGarbageInTheItemLosesNothingStored)
{
    PVSignatureStore store;
    store.addSignature(*signatureWithLine(10));
    const QByteArray before = stored().value_or(QByteArray());
    ASSERT_FALSE(before.isEmpty());
    // A list that cannot be archived: the stored item stays as it was.
    store.setSignatures(QList<PVInkAnnotationRef>{signatureWithLine(20), nullptr});
    EXPECT_EQ(stored().value_or(QByteArray()), before);
    EXPECT_EQ(signatureTops(PVSignatureStore().signatures()), QList<double>({10}));

    // Garbage, or an archive of another class: no list, and the item is kept.
    const QList<QByteArray> hostile{QByteArray("not a property list"),
                                    QByteArray("bplist00garbage"),
                                    PVLinkAnnotation::createWithURLString("https://example.com")->archivedData()};
    for (const QByteArray &data : hostile) {
        ASSERT_TRUE(PVKeychain::setPasswordData(data, "Signatures", "ZAZUVEda"));
        PVSignatureStore reader;
        EXPECT_FALSE(reader.signatures().has_value());
        EXPECT_EQ(stored().value_or(QByteArray()), data);
    }
    // A list holding a link's archive is no list of signatures either.
    const QByteArray mixed = OVPropertyList::write(QVariantList{signatureWithLine(5)->archivedData(),
                                                                PVLinkAnnotation::createWithURLString("https://example.com")->archivedData()},
                                                   OVPropertyList::Format::Binary);
    ASSERT_TRUE(PVKeychain::setPasswordData(mixed, "Signatures", "ZAZUVEda"));
    EXPECT_FALSE(PVSignatureStore().signatures().has_value());
}
