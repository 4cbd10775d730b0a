// Conditions: parsing formats with their arguments, and the same answers from the store file
// (SQL) and from memory.
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/store/OVPredicate.h"
#include "support/TestAppHome.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using Kind = OVRelationshipDescription::Kind;
using Type = OVAttributeDescription::Type;
using Op = OVPredicate::Operator;

namespace {
// Saves four flights and their three members to a fresh SQLite store before each test, then puts
// predicates to that data or compares them with expression trees built by hand. Tests that check
// answers go mainly through codes(), which fetches with the predicate, fetches again without it,
// evaluates the format on each object, and returns the file's list for comparison with the
// expected one. Departures a day apart fix the order of those lists. The setup links the objects
// and saves them before a test body runs, so expected results can be worked out from its small
// table.
std::shared_ptr<OVManagedObjectModel> flightModel()
{
    auto model = std::make_shared<OVManagedObjectModel>(QStringLiteral("1"));
    // Crew and Member.flight name each other as inverses, while captain names none. Setting a
    // member's flight is therefore enough to fill the crew, but the captain has to be set on the
    // flight itself.
    model->addEntity(QStringLiteral("Flight"))
        .addAttribute(QStringLiteral("code"), Type::String)
        .addAttribute(QStringLiteral("departure"), Type::Date)
        .addAttribute(QStringLiteral("seats"), Type::Integer64)
        .addAttribute(QStringLiteral("isCharter"), Type::Number)
        // The code again, in a column with an index of its own.
        .addAttribute(QStringLiteral("tail"), Type::String)
        .addIndex(QStringLiteral("tail"))
        .addRelationship(QStringLiteral("crew"), Kind::ToMany, QStringLiteral("Member"), QStringLiteral("flight"))
        .addRelationship(QStringLiteral("captain"), Kind::ToOne, QStringLiteral("Member"));
    model->addEntity(QStringLiteral("Member"))
        .addAttribute(QStringLiteral("name"), Type::String)
        .addRelationship(QStringLiteral("flight"), Kind::ToOne, QStringLiteral("Flight"), QStringLiteral("crew"));
    // Comes after both entities are added, because Flight refers to Member by name before Member
    // has been described.
    model->finalize();
    return model;
}

// Gives every test its own directory, store and context, since GoogleTest builds a new fixture
// object for each test. Changing a row of the table in SetUp shifts the expected lists throughout
// the tests below.
class StorePredicateTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, so whatever it prepares is in place before the
        // store is opened.
        TestAppHomeFixture::SetUp();
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(flightModel());
        // A failed assertion here leaves SetUp at once and GoogleTest then skips the test body, so
        // no test goes on to use a context that was not created.
        ASSERT_TRUE(coordinator->addSQLiteStore(dir.filePath(QStringLiteral("p.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL, true));
        context = std::make_unique<OVManagedObjectContext>();
        context->setPersistentStoreCoordinator(coordinator);
        // Flight i departs i days after this instant: LX318 on 5 March at 10:00 UTC, lx40 on the
        // 6th, OS111 on the 7th and the last one on the 8th. Sorting by departure thus gives the
        // insertion order.
        const QDateTime base = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
        // The charter flag is a QVariant so that a row can hold nil besides true and false.
        struct F { const char *code; int seats; QVariant charter; QStringList crew; };
        // The rows are chosen for their differences: upper and lower case codes, a name with a
        // diacritic, a flight with a nil flag and no crew, and a code containing both kinds of
        // quotes and SQL text. The seats 180, 90, 150 and 12 are all distinct, so a sort by seats
        // has one possible order.
        const QList<F> flights{{"LX318", 180, true, {QStringLiteral("Zoë"), QStringLiteral("Max")}},
                               {"lx40", 90, false, {QStringLiteral("Ann")}},
                               {"OS111", 150, QVariant(), {}},
                               {"O'Brien\"; DROP TABLE Flight; --", 12, false, {}}};
        for (int i = 0; i < flights.size(); ++i) {
            OVManagedObject *f = context->insertNewObjectForEntityForName(QStringLiteral("Flight"));
            f->setValueForKey(QString::fromUtf8(flights[i].code), QStringLiteral("code"));
            // Must stay equal to the code, as later tests expect the same answers from both
            // columns.
            f->setValueForKey(QString::fromUtf8(flights[i].code), QStringLiteral("tail"));
            f->setValueForKey(flights[i].seats, QStringLiteral("seats"));
            f->setValueForKey(flights[i].charter, QStringLiteral("isCharter"));
            f->setValueForKey(base.addDays(i), QStringLiteral("departure"));
            for (const QString &name : flights[i].crew) {
                OVManagedObject *m = context->insertNewObjectForEntityForName(QStringLiteral("Member"));
                m->setValueForKey(name, QStringLiteral("name"));
                // Set from the member's side; the crew that the crew.@count and ANY crew.name
                // conditions look at comes from the inverse relationship.
                m->setObjectForKey(f, QStringLiteral("flight"));
                // The first name in a row becomes the captain and later ones find the place taken:
                // Zoë for LX318, with Max as plain crew, and Ann for lx40. The other two flights
                // have no crew, so their captain stays nil.
                if (!f->objectForKey(QStringLiteral("captain")))
                    f->setObjectForKey(m, QStringLiteral("captain"));
            }
        }
        ASSERT_TRUE(context->save());
    }

    // The codes of the flights matching, from the file; the in-memory answer must be the same.
    QStringList codes(const QString &format, const QVariantList &args = {})
    {
        // One error object serves both the parse and the fetch, so the check after the fetch also
        // catches an error left by parsing.
        OVError error;
        OVFetchRequest request(QStringLiteral("Flight"));
        request.setPredicate(OVPredicate::predicateWithFormat(format, args, &error));
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and so cannot
        // stand in a function that returns a list. After a failure the fetch still runs.
        EXPECT_FALSE(request.predicate().isNull()) << error.description().toStdString();
        // Without a sort order the rows could come back in any sequence, and the comparison below
        // is by position.
        request.setSortDescriptors({OVSortDescriptor(QStringLiteral("departure"))});
        QStringList fromFile;
        for (OVManagedObject *o : context->executeFetchRequest(request, &error))
            fromFile << o->valueForKey(QStringLiteral("code")).toString();
        EXPECT_TRUE(error.title().isEmpty()) << error.description().toStdString();
        QStringList inMemory;
        // Clearing the predicate makes the same request return all flights, still sorted by
        // departure. The filtering then happens in evaluateWithObject, independently of the
        // translation to SQL.
        request.setPredicate({});
        for (OVManagedObject *o : context->executeFetchRequest(request))
            if (OVPredicate::predicateWithFormat(format, args).evaluateWithObject(o))
                inMemory << o->valueForKey(QStringLiteral("code")).toString();
        // Since both lists must be equal, a caller that compares the returned one with its
        // expected codes has checked the file and memory together.
        EXPECT_EQ(fromFile, inMemory) << format.toStdString();
        return fromFile;
    }

    // Members are destroyed in reverse order of declaration, so the context goes first, then this
    // fixture's hold on the coordinator, and the directory last. Moving the directory below them
    // would remove the store file while it may still be open.
    QTemporaryDir dir;
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;
    // Has to match the last code in SetUp character for character, because tests use it both as an
    // argument and as the expected result.
    const QString bobby = QString::fromUtf8("O'Brien\"; DROP TABLE Flight; --");
};
}

// Compares structure and not results: a format with its arguments has to produce a tree equal to
// the one assembled from expressions.
TEST_F(StorePredicateTest, FormatWithArgumentsEqualsPredicateBuiltBeforehand)
{
    // Read once and used on both sides of its case; two readings of the clock could differ by a
    // millisecond and make equal predicates look different.
    const QDateTime when = QDateTime::currentDateTimeUtc();
    struct Case { QString format; QVariantList args; OVPredicate built; };
    // Besides operators, the cases fix what the parser normalises. Parentheses leave no trace, ||
    // builds the same node as OR, a single = means ==, YES becomes true and nil an empty constant.
    // A leading SELF is dropped from a longer path, so SELF.captain.flight equals captain.flight,
    // while SELF alone is the evaluated object. %K supplies a key path where %@ supplies a
    // constant, and [cd] sets both option flags.
    const QList<Case> cases{
        {QStringLiteral("code == %@"), {QStringLiteral("LX1")},
         OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("code")), Op::Equal, OVExpression::constant(QStringLiteral("LX1")))},
        {QStringLiteral("%K BEGINSWITH[cd] %@"), {QStringLiteral("code"), QStringLiteral("lx")},
         OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("code")), Op::BeginsWith, OVExpression::constant(QStringLiteral("lx")),
                                 OVPredicate::CaseInsensitive | OVPredicate::DiacriticInsensitive)},
        {QStringLiteral("(seats > %d) AND (departure < %@)"), {100, when},
         OVPredicate::andPredicate({OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("seats")), Op::Greater, OVExpression::constant(100)),
                                    OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("departure")), Op::Less, OVExpression::constant(when))})},
        {QStringLiteral("NOT (captain == nil) || isCharter = YES"), {},
         OVPredicate::orPredicate({OVPredicate::notPredicate(OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("captain")), Op::Equal, OVExpression::constant({}))),
                                   OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("isCharter")), Op::Equal, OVExpression::constant(true))})},
        {QStringLiteral("ANY crew.name IN %@"), {QStringList{QStringLiteral("a"), QStringLiteral("b")}},
         OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("crew.name")), Op::In,
                                 OVExpression::constant(QVariantList{QStringLiteral("a"), QStringLiteral("b")}), 0, OVPredicate::Modifier::Any)},
        {QStringLiteral("SELF.captain.flight == SELF"), {},
         OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("captain.flight")), Op::Equal, OVExpression::evaluatedObject())},
        // The shape of a fetch by key, read without the parser, reads as the parser reads it:
        // a word of the language is no key, and a list argument becomes a list.
        {QStringLiteral("self == %@"), {QStringLiteral("LX1")},
         OVPredicate::comparison(OVExpression::evaluatedObject(), Op::Equal, OVExpression::constant(QStringLiteral("LX1")))},
        {QStringLiteral("nil == %@"), {QStringLiteral("LX1")},
         OVPredicate::comparison(OVExpression::constant({}), Op::Equal, OVExpression::constant(QStringLiteral("LX1")))},
        {QStringLiteral("code == %@"), {QStringList{QStringLiteral("a")}},
         OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("code")), Op::Equal, OVExpression::constant(QVariantList{QStringLiteral("a")}))},
        {QStringLiteral("tail_2 == %@"), {qint64(7)},
         OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("tail_2")), Op::Equal, OVExpression::constant(qint64(7)))},
    };
    for (const Case &c : cases) {
        OVError error;
        const OVPredicate parsed = OVPredicate::predicateWithFormat(c.format, c.args, &error);
        // On a mismatch the message shows the parsed tree written back as a format, plus any parse
        // error, which tells a wrong tree from a null one.
        EXPECT_EQ(parsed, c.built) << c.format.toStdString() << " -> " << parsed.predicateFormat().toStdString() << " " << error.description().toStdString();
    }
    // Guards the comparisons above: if equality ignored the constants, every case could pass with
    // the wrong argument in it.
    EXPECT_NE(OVPredicate::predicateWithFormat(QStringLiteral("code == %@"), {QStringLiteral("A")}),
              OVPredicate::predicateWithFormat(QStringLiteral("code == %@"), {QStringLiteral("B")}));

    // Fetching with the format and with the prepared predicate gives the same objects.
    const auto byFormat = context->fetchObjectsForEntityName(QStringLiteral("Flight"), QStringLiteral("seats >= %d AND isCharter == %@"), OVPredicateArgs(100, false));
    const auto byPredicate = context->fetchObjectsForEntityName(
        QStringLiteral("Flight"), OVPredicate::andPredicate({OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("seats")), Op::GreaterOrEqual, OVExpression::constant(100)),
                                                              OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("isCharter")), Op::Equal, OVExpression::constant(false))}));
    EXPECT_EQ(byFormat, byPredicate);
    // Zero follows from the data: LX318 (180 seats) is a charter and OS111 (150) has a nil flag,
    // which does not equal false, while the two flights flagged false have 90 and 12 seats, below
    // 100.
    EXPECT_EQ(byFormat.size(), 0);
    // Shows that the empty results come from the conditions and not from an empty store.
    EXPECT_EQ(context->fetchObjectsForEntityName(QStringLiteral("Flight")).size(), 4);
}

TEST_F(StorePredicateTest, MalformedFormatsAreErrors)
{
    // No arguments are passed, so the two formats with placeholders fail for want of one. The
    // others lack a right-hand side, a closing parenthesis or a closing quote, or use an operator
    // the language does not have (=== and FOO).
    for (const char *format : {"code ==", "code == %@", "(code == 'a'", "code === 'a'", "code FOO 'a'", "code == 'open", "%K == 1"}) {
        OVError error;
        // Both signs of failure are required: a null predicate for code that tests the result, and
        // a text that says why.
        EXPECT_TRUE(OVPredicate::predicateWithFormat(QString::fromLatin1(format), {}, &error).isNull()) << format;
        EXPECT_FALSE(error.text().isEmpty()) << format;
    }
}

// Values with a meaning in SQL, in patterns or in JSON have to reach the comparison as plain text.
TEST_F(StorePredicateTest, ArgumentsAreMatchedLiterally)
{
    EXPECT_EQ(codes(QStringLiteral("code == %@"), {bobby}), QStringList{bobby});
    // Spliced into a statement, this text would close the string and add a condition true for
    // every row; as a value it equals no code, so the list is empty.
    EXPECT_EQ(codes(QStringLiteral("code == %@"), {QStringLiteral("x' OR '1'='1")}), QStringList{});
    // The percent sign is SQL's wildcard, but in this language LIKE uses * and ?. No flight code
    // is a lone percent sign, hence no match; passed through to SQL unchanged it would match all
    // four.
    EXPECT_EQ(codes(QStringLiteral("code LIKE %@"), {QStringLiteral("%")}), QStringList{});
    EXPECT_EQ(codes(QStringLiteral("code CONTAINS %@"), {QStringLiteral("DROP TABLE")}), QStringList{bobby});
    // A list travels as one JSON text: quotes, backslashes and control characters in its values
    // stay part of the values (a slip in the escaping makes the text malformed or widens a match).
    EXPECT_EQ(codes(QStringLiteral("code IN %@"), {QStringList{bobby, QStringLiteral("LX\\318"), QStringLiteral("lx40\t"),
                                                              QStringLiteral("OS111\u0001"), QStringLiteral("\\"), QStringLiteral("\"")}}),
              QStringList{bobby});
    // The list mixes an int, a double and a 64-bit integer, and 150.0 still finds the stored 150.
    // The outer QVariant keeps the list together as the one argument for the one placeholder.
    // Results follow departure, not the order of the list.
    EXPECT_EQ(codes(QStringLiteral("seats IN %@"), {QVariant(QVariantList{90, 150.0, qint64(12)})}),
              (QStringList{QStringLiteral("lx40"), QStringLiteral("OS111"), bobby}));
    // After all the lookups above, including those whose argument contains DROP TABLE, the table
    // is still there with its four rows.
    EXPECT_EQ(context->fetchObjectsForEntityName(QStringLiteral("Flight")).size(), 4);
}

TEST_F(StorePredicateTest, OperatorsAgreeInFileAndMemory)
{
    // In departure order, the order in which codes() returns its results.
    const QStringList all{QStringLiteral("LX318"), QStringLiteral("lx40"), QStringLiteral("OS111"), bobby};
    struct Case { const char *format; QVariantList args; QStringList expected; };
    // Several cases settle points where SQL and memory could easily part. A nil flag counts as !=
    // YES, although plain SQL yields NULL for that comparison, so OS111 is expected. BETWEEN
    // includes both ends, 90 and 150. ALL and NONE hold for an empty crew, which brings in OS111
    // and the last flight. A nil captain does not satisfy captain.flight == SELF. For the dates,
    // lx40 leaves on 6 March at 10:00, two hours before the compared time, and so falls on the
    // earlier side.
    const QList<Case> cases{
        {"code BEGINSWITH %@", {QStringLiteral("LX")}, {QStringLiteral("LX318")}},
        {"code BEGINSWITH[c] %@", {QStringLiteral("lx")}, {QStringLiteral("LX318"), QStringLiteral("lx40")}},
        {"code ENDSWITH %@", {QStringLiteral("11")}, {QStringLiteral("OS111")}},
        {"code LIKE[c] %@", {QStringLiteral("?x*")}, {QStringLiteral("LX318"), QStringLiteral("lx40")}},
        {"code MATCHES %@", {QStringLiteral("[A-Z]+[0-9]{3}")}, {QStringLiteral("LX318"), QStringLiteral("OS111")}},
        {"code IN %@", {QStringList{QStringLiteral("lx40"), QStringLiteral("OS111")}}, {QStringLiteral("lx40"), QStringLiteral("OS111")}},
        {"code IN[c] {'LX40', 'nothing'}", {}, {QStringLiteral("lx40")}},
        {"seats BETWEEN {90, 150}", {}, {QStringLiteral("lx40"), QStringLiteral("OS111")}},
        {"isCharter == nil", {}, {QStringLiteral("OS111")}},
        {"isCharter != YES", {}, {QStringLiteral("lx40"), QStringLiteral("OS111"), bobby}},
        {"(isCharter == %@) || (isCharter == nil)", {false}, {QStringLiteral("lx40"), QStringLiteral("OS111"), bobby}},
        {"crew.@count == 0", {}, {QStringLiteral("OS111"), bobby}},
        {"crew.@count >= %d", {2}, {QStringLiteral("LX318")}},
        {"ANY crew.name CONTAINS[cd] %@", {QStringLiteral("zoe")}, {QStringLiteral("LX318")}},
        {"ALL crew.name BEGINSWITH 'A'", {}, {QStringLiteral("lx40"), QStringLiteral("OS111"), bobby}},
        {"NONE crew.name == 'Max'", {}, {QStringLiteral("lx40"), QStringLiteral("OS111"), bobby}},
        {"captain.name == %@", {QStringLiteral("Ann")}, {QStringLiteral("lx40")}},
        {"captain.flight == SELF", {}, {QStringLiteral("LX318"), QStringLiteral("lx40")}},
        {"captain != nil AND NOT (seats < 100)", {}, {QStringLiteral("LX318")}},
        {"departure > %@", {QDateTime(QDate(2024, 3, 6), QTime(12, 0), Qt::UTC)}, {QStringLiteral("OS111"), bobby}},
        {"%@ > departure", {QDateTime(QDate(2024, 3, 6), QTime(12, 0), Qt::UTC)}, {QStringLiteral("LX318"), QStringLiteral("lx40")}},
        {"departure == $DATE", {}, {}},
        {"TRUEPREDICATE", {}, all},
        {"FALSEPREDICATE", {}, {}},
    };
    for (const Case &c : cases) {
        QString format = QString::fromUtf8(c.format);
        // A format with a variable takes its own path, since codes() has no way to pass a value
        // for it.
        if (format.contains(QLatin1Char('$'))) {
            // The variable is replaced by nil. All flights have a departure, so none equals it and
            // the fetch returns nothing.
            const OVPredicate p = OVPredicate::predicateWithFormat(format).predicateWithSubstitutionVariables({{QStringLiteral("DATE"), QVariant()}});
            EXPECT_EQ(context->fetchObjectsForEntityName(QStringLiteral("Flight"), p).size(), 0);
            continue;
        }
        EXPECT_EQ(codes(format, c.args), c.expected) << c.format;
    }
    // A member reached through its flight, and the object itself as an argument.
    OVManagedObject *lx40 = context->fetchObjectsForEntityName(QStringLiteral("Flight"), QStringLiteral("code == 'lx40'"), {}).first();
    // Combines an object as argument with a path through a to-one relationship: Ann is the only
    // member on lx40, and its 90 seats are below 100.
    const auto members = context->fetchObjectsForEntityName(QStringLiteral("Member"), QStringLiteral("flight == %@ AND flight.seats < %d"), OVPredicateArgs(lx40, 100));
    // Stops the test if the list is empty, because first() on an empty list is undefined.
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members.first()->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Ann"));
}

// A fetch of a shape seen before reuses its translation with the new values: where a value chose
// the text (text that reads as a number or not, a prefix with or without an upper bound, nil, a
// value of another type, a list empty or of texts only), each fetch still answers as memory
// does, and a window applies anew.
TEST_F(StorePredicateTest, OneShapeWithOtherValuesAgreesInFileAndMemory)
{
    struct Case { const char *format; QVariant value; QStringList expected; };
    // Two hours after LX318 leaves, so "departure > day" keeps the other three. Two days later the
    // limit is 7 March at 12:00, past OS111 at 10:00, and just the last flight remains.
    const QDateTime day = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    OVManagedObject *ann = context->fetchObjectsForEntityName(QStringLiteral("Member"), QStringLiteral("name == 'Ann'"), {}).first();
    // Max flies on LX318 without being its captain, so he is a valid object for which captain ==
    // %@ finds no flight.
    OVManagedObject *max = context->fetchObjectsForEntityName(QStringLiteral("Member"), QStringLiteral("name == 'Max'"), {}).first();
    // The order matters: uses of one format follow each other, so a translation kept from one
    // value meets a different kind of value next. " 150 " is read as the number 150, while "abc"
    // equals no seat count. U+10FFFF is the last code point, which leaves a prefix range no next
    // character to end at. A null text as a prefix matches every flight like an empty one, yet ==
    // with a null text matches none. A null object pointer acts as nil.
    const QList<Case> cases{
        {"seats == %@", QStringLiteral("abc"), {}},
        {"seats == %@", QStringLiteral(" 150 "), {QStringLiteral("OS111")}},
        {"seats == %@", QStringLiteral("no number"), {}},
        {"seats == %@", 90, {QStringLiteral("lx40")}},
        {"seats == %@", QVariant(), {}},
        {"code BEGINSWITH %@", QStringLiteral("LX"), {QStringLiteral("LX318")}},
        {"code BEGINSWITH %@", QString::fromUcs4(U"\U0010FFFF"), {}},
        {"code BEGINSWITH %@", QStringLiteral("O"), {QStringLiteral("OS111"), bobby}},
        {"code BEGINSWITH %@", QStringLiteral(""), {QStringLiteral("LX318"), QStringLiteral("lx40"), QStringLiteral("OS111"), bobby}},
        {"code BEGINSWITH %@", QStringLiteral("lx"), {QStringLiteral("lx40")}},
        {"code BEGINSWITH %@", QString(), {QStringLiteral("LX318"), QStringLiteral("lx40"), QStringLiteral("OS111"), bobby}},
        {"code == %@", QString(), {}},
        {"departure > %@", day, {QStringLiteral("lx40"), QStringLiteral("OS111"), bobby}},
        {"departure > %@", day.addDays(2), {bobby}},
        {"captain == %@", QVariant::fromValue(ann), {QStringLiteral("lx40")}},
        {"captain == %@", QVariant::fromValue(static_cast<OVManagedObject *>(nullptr)), {QStringLiteral("OS111"), bobby}},
        {"captain == %@", QVariant::fromValue(max), {}},
        // Lists of texts take one translation; a list with other values (nil, a number, a null
        // text) is translated on its own and leaves the kept one as it was.
        {"code IN %@", QStringList{QStringLiteral("lx40")}, {QStringLiteral("lx40")}},
        {"code IN %@", QStringList{}, {}},
        {"code IN %@", QStringList{QStringLiteral("OS111"), QStringLiteral("LX318"), QStringLiteral("nothing")}, {QStringLiteral("LX318"), QStringLiteral("OS111")}},
        {"code IN %@", QStringList{QStringLiteral("lx40"), QStringLiteral("lx40"), QStringLiteral("OS111")}, {QStringLiteral("lx40"), QStringLiteral("OS111")}},
        {"code IN %@", QStringList{bobby, QStringLiteral("\\"), QStringLiteral("\"")}, {bobby}},
        {"code IN %@", QVariantList{QStringLiteral("lx40"), QVariant()}, {QStringLiteral("lx40")}},
        {"code IN %@", QVariantList{QStringLiteral("OS111"), 318}, {QStringLiteral("OS111")}},
        {"code IN %@", QVariantList{QString(), QStringLiteral("LX318")}, {QStringLiteral("LX318")}},
        {"code IN %@", QStringList{QStringLiteral("LX318")}, {QStringLiteral("LX318")}},
        {"code IN %@", QStringList{QStringLiteral("lx318")}, {}},
        {"code IN[c] %@", QStringList{}, {}},
        {"code IN[c] %@", QStringList{QStringLiteral("LX40"), QStringLiteral("os111")}, {QStringLiteral("lx40"), QStringLiteral("OS111")}},
        {"code IN[c] %@", QVariantList{QStringLiteral("lx318"), QVariant()}, {QStringLiteral("LX318")}},
        {"code IN[c] %@", QStringList{QStringLiteral("lx318")}, {QStringLiteral("LX318")}},
        {"seats IN %@", QStringList{QStringLiteral(" 150 ")}, {QStringLiteral("OS111")}},
        {"seats IN %@", QStringList{QStringLiteral("90"), QStringLiteral("abc")}, {QStringLiteral("lx40")}},
    };
    // The braces make a list of one argument, so a case whose value is itself a list still fills
    // its single placeholder.
    for (const Case &c : cases)
        EXPECT_EQ(codes(QString::fromUtf8(c.format), {c.value}), c.expected) << c.format << " " << c.value.toString().toStdString();

    // The limit goes from 1 to none to 3 over an unchanged condition. A limit kept from the
    // previous round would give the wrong number of rows.
    for (int limit : {1, 0, 3}) {
        OVFetchRequest request(QStringLiteral("Flight"));
        request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("seats > %d"), {10}));
        // Descending, so LX318 with 180 seats comes first whatever the limit.
        request.setSortDescriptors({OVSortDescriptor(QStringLiteral("seats"), false)});
        request.setFetchLimit(limit);
        const auto found = context->executeFetchRequest(request);
        // A limit of 0 means no limit, and all four flights have more than 10 seats, the smallest
        // having 12. The assertion also protects the call to first() below.
        ASSERT_EQ(found.size(), limit ? limit : 4) << limit;
        EXPECT_EQ(found.first()->valueForKey(QStringLiteral("code")).toString(), QStringLiteral("LX318"));
    }
}

// A list of texts against a text column with an index leads the query (each text looked up in
// the index): every list answers as against the same texts in a column without one, and as
// memory does (repeats, quotes, nil, case), also counted, read as values, in a window and
// through a child context.
TEST_F(StorePredicateTest, AListOfTextsAgainstAnIndexedColumnAnswersAsAgainstAnyOther)
{
    // A long list full of repeats.
    QStringList longList;
    // Makes 80 entries with 32 distinct texts: nothing0 to nothing29, OS111 five times (i = 0, 9,
    // 18, 27, 36) and lx40 35 times. Two flights match, however often their codes are repeated.
    for (int i = 0; i < 40; ++i)
        longList << QStringLiteral("nothing%1").arg(i % 30) << (i % 9 ? QStringLiteral("lx40") : QStringLiteral("OS111"));
    const QList<QVariant> lists{
        longList,
        QStringList{QStringLiteral("lx40")},
        QStringList{},
        QStringList{QStringLiteral("OS111"), QStringLiteral("LX318"), QStringLiteral("nothing")},
        QStringList{QStringLiteral("lx40"), QStringLiteral("lx40"), QStringLiteral("OS111"), QStringLiteral("lx40")},
        QStringList{bobby, QStringLiteral("\\"), QStringLiteral("\"")},
        QVariantList{QStringLiteral("lx40"), QVariant()},
        QVariantList{QString(), QStringLiteral("LX318")},
        QStringList{QStringLiteral("lx318")},
    };
    for (const QVariant &list : lists) {
        const QString text = list.toStringList().join(QLatin1Char('|'));
        // The answer from the column without an index is the reference for everything else in this
        // round.
        const QStringList found = codes(QStringLiteral("code IN %@"), {list});
        EXPECT_EQ(codes(QStringLiteral("tail IN %@"), {list}), found) << text.toStdString();
        // Here both sides are computed, as ignoring case can match more than the reference: the
        // list with "lx318" finds nothing above but finds LX318 with [c].
        EXPECT_EQ(codes(QStringLiteral("tail IN[c] %@"), {list}), codes(QStringLiteral("code IN[c] %@"), {list})) << text.toStdString();
        OVFetchRequest request(QStringLiteral("Flight"));
        request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("tail IN %@"), {list}));
        // A count taken per list entry and not per flight would show here: the list with lx40
        // three times and OS111 once must count 2.
        EXPECT_EQ(context->countForFetchRequest(request), found.size()) << text.toStdString();
        request.setPropertiesToFetch({QStringLiteral("code")});
        QStringList values;
        for (const QVariantMap &row : context->executeDictionaryFetchRequest(request))
            values << row.value(QStringLiteral("code")).toString();
        // The request has no sort order, while the reference is in departure order, so both are
        // sorted by text before they are compared.
        std::sort(values.begin(), values.end());
        QStringList sorted = found;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(values, sorted) << text.toStdString();
    }

    const QStringList list{QStringLiteral("OS111"), QStringLiteral("lx40"), QStringLiteral("LX318"), QStringLiteral("lx40")};
    OVFetchRequest window(QStringLiteral("Flight"));
    window.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("tail IN %@"), {list}));
    window.setSortDescriptors({OVSortDescriptor(QStringLiteral("departure"))});
    // The matches by departure are LX318, lx40 and OS111. Skipping one and taking one leaves lx40.
    window.setFetchOffset(1);
    window.setFetchLimit(1);
    const QList<OVManagedObject *> second = context->executeFetchRequest(window);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.first()->valueForKey(QStringLiteral("code")).toString(), QStringLiteral("lx40"));

    // A context with a private queue has to be used from within its own blocks. As a local it is
    // destroyed before the fixture's context, which it knows as its parent through a plain
    // pointer.
    OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
    child.setParentContext(context.get());
    QStringList throughChild;
    // The call waits for the block to finish, so capturing locals by reference is sound and
    // throughChild can be read right after it.
    child.performBlockAndWait([&] {
        OVFetchRequest request(QStringLiteral("Flight"));
        request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("tail IN %@"), {list}));
        request.setIncludesPendingChanges(false);
        // The codes are read inside the block as well, because the fetched objects belong to the
        // child context and its queue.
        for (OVManagedObject *o : child.executeFetchRequest(request))
            throughChild << o->valueForKey(QStringLiteral("code")).toString();
    });
    // No sort order was requested. Comparison is by character code, which puts capitals first:
    // LX318, OS111, lx40.
    std::sort(throughChild.begin(), throughChild.end());
    EXPECT_EQ(throughChild, (QStringList{QStringLiteral("LX318"), QStringLiteral("OS111"), QStringLiteral("lx40")}));
}

// A format is read once and its later uses take their own arguments: each parse equals the
// predicate built by hand for those arguments (lists, nil, objects, nesting, lists of
// placeholders), a format naming a variable keeps it, and too few arguments stay an error.
TEST_F(StorePredicateTest, AFormatReadOnceServesEveryUseWithItsOwnArguments)
{
    // Builds the expected tree for "code equals this value", the part that recurs in several cases
    // below.
    const auto code = [](const QVariant &v) {
        return OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("code")), Op::Equal, OVExpression::constant(v));
    };
    // Any flight will do, so the missing sort order does no harm: the object serves as an argument
    // to be compared and is not looked up.
    OVManagedObject *flight = context->fetchObjectsForEntityName(QStringLiteral("Flight")).first();
    struct Use { QVariantList args; OVPredicate expected; };
    struct Case { const char *format; QList<Use> uses; };
    // The uses of a format differ in kind as well as value, such as nil between two texts or an
    // object followed by nil, so anything left over from an earlier use would break equality. The
    // surplus "extra" argument is ignored. A list passed as an argument becomes one constant,
    // whereas a list written in braces stays an aggregate of separate expressions, with 'fixed'
    // keeping its place between the two placeholders.
    const QList<Case> cases{
        {"code == %@", {{{QStringLiteral("A")}, code(QStringLiteral("A"))}, {{QVariant()}, code(QVariant())}, {{QStringLiteral("B")}, code(QStringLiteral("B"))}}},
        {"code IN %@", {{{QStringList{QStringLiteral("a")}}, OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("code")), Op::In, OVExpression::constant(QVariantList{QStringLiteral("a")}))},
                        {{QStringList{QStringLiteral("b"), QStringLiteral("c")}}, OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("code")), Op::In, OVExpression::constant(QVariantList{QStringLiteral("b"), QStringLiteral("c")}))}}},
        {"NOT (code == %@) AND (captain == %@ OR seats > %@)",
         {{{QStringLiteral("X"), QVariant::fromValue(flight), 5},
           OVPredicate::andPredicate({OVPredicate::notPredicate(code(QStringLiteral("X"))),
                                      OVPredicate::orPredicate({OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("captain")), Op::Equal, OVExpression::constant(QVariant::fromValue(flight))),
                                                                OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("seats")), Op::Greater, OVExpression::constant(5))})})},
          {{QStringLiteral("Y"), QVariant(), 7, QStringLiteral("extra")},
           OVPredicate::andPredicate({OVPredicate::notPredicate(code(QStringLiteral("Y"))),
                                      OVPredicate::orPredicate({OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("captain")), Op::Equal, OVExpression::constant(QVariant())),
                                                                OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("seats")), Op::Greater, OVExpression::constant(7))})})}}},
        {"code IN {%@, 'fixed', %@}",
         {{{QStringLiteral("a"), QStringLiteral("b")}, OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("code")), Op::In,
                                                                                OVExpression::aggregate({OVExpression::constant(QStringLiteral("a")), OVExpression::constant(QStringLiteral("fixed")), OVExpression::constant(QStringLiteral("b"))}))},
          {{QStringLiteral("c"), QStringLiteral("d")}, OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("code")), Op::In,
                                                                                OVExpression::aggregate({OVExpression::constant(QStringLiteral("c")), OVExpression::constant(QStringLiteral("fixed")), OVExpression::constant(QStringLiteral("d"))}))}}},
        {"departure == $DATE AND code == %@",
         {{{QStringLiteral("Z")}, OVPredicate::andPredicate({OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("departure")), Op::Equal, OVExpression::variable(QStringLiteral("DATE"))), code(QStringLiteral("Z"))})},
          {{QStringLiteral("W")}, OVPredicate::andPredicate({OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("departure")), Op::Equal, OVExpression::variable(QStringLiteral("DATE"))), code(QStringLiteral("W"))})}}},
    };
    for (const Case &c : cases) {
        for (const Use &use : c.uses) {
            OVError error;
            const OVPredicate parsed = OVPredicate::predicateWithFormat(QString::fromUtf8(c.format), use.args, &error);
            EXPECT_EQ(parsed, use.expected) << c.format << " -> " << parsed.predicateFormat().toStdString() << " " << error.description().toStdString();
        }
    }
    // The second round repeats the failing parse on purpose: one argument for two placeholders
    // must be refused again when the format has been seen before, with the same explanation.
    for (int round = 0; round < 2; ++round) {
        OVError error;
        EXPECT_TRUE(OVPredicate::predicateWithFormat(QStringLiteral("code == %@ AND seats == %@"), {QStringLiteral("A")}, &error).isNull());
        EXPECT_TRUE(error.text().contains(QStringLiteral("fewer arguments"))) << error.text().toStdString();
    }
    // Used in a fetch, the second reading finds what the first did for its own value.
    EXPECT_EQ(codes(QStringLiteral("code == %@"), {QStringLiteral("lx40")}), QStringList{QStringLiteral("lx40")});
    // Same format as the line before with another value; finding lx40 here would mean that the
    // earlier argument had stayed with the format.
    EXPECT_EQ(codes(QStringLiteral("code == %@"), {QStringLiteral("OS111")}), QStringList{QStringLiteral("OS111")});
}
