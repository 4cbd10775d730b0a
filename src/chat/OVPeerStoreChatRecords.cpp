/*
 * Converts rooms, users and messages between plain values and the forms they are kept in: variant
 * maps for store documents and compact JSON for rooms. Two policies stand side by side. The
 * document constructors read each field through the small helpers and put a default in place of
 * what they cannot use, while fromJson gives up the whole room at the first bad field. Dates read
 * from either form are held to the same range of years. The hash functions must use no field that
 * the matching equality ignores, or equal values would hash differently.
 */
#include "OVPeerStoreChatRecords.h"

#include "core/OVDateFormatter.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <cmath>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// The type is tested, not converted: QVariant would turn the number 42 into the text "42", whereas
// here it gives an empty string, just as a missing key does.
QString chatRecordText(const QVariantMap &document, const QString &key)
{
    const QVariant value = document.value(key);
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return {};
    return value.toString();
}

// An empty map still counts as a token, so hasImage() is then true; a null, a text or a missing
// key gives nullopt.
std::optional<QVariantMap> chatRecordToken(const QVariantMap &document, const QString &key)
{
    const QVariant value = document.value(key);
    if (value.isNull() || value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

// Seconds since the first instant of 2001 (UTC), the reference of the settings' JSON dates.
const QDateTime &chatRecordReferenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

// The one range of chat dates, for the date text and the settings' JSON seconds alike: the years
// the fixed-width text can hold. A date outside it counts as unreadable on either side, so a room
// kept in the local settings comes back as it was written.
bool chatRecordDateInRange(const QDateTime &date)
{
    if (!date.isValid())
        return false;
    // The year is taken in UTC because the text is written in UTC. A local evening of 31 December
    // 9999 west of Greenwich is already the year 10000 there, which needs a fifth digit.
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

}

namespace OVPeerStoreChatDates {

// Written with the proleptic Gregorian calendar, the one the reader below uses: a message from
// before 1582 keeps its day when it is rewritten.
QString text(const QDateTime &date)
{
    // The suffix is a constant, so the conversion to UTC must come first or local clock time would
    // be labelled +0000. The zero padding keeps text order equal to time order: unpadded, "9"
    // would sort after "10".
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6 +0000")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

// The form every chat device writes, "yyyy-MM-dd HH:mm:ss +0000", read directly: a room holds
// thousands of messages and the tolerant parse costs a formatter round per pattern it tries.
QDateTime readWrittenForm(const QString &text)
{
    // A 'd' stands for one digit and every other character for itself. sizeof counts the closing
    // zero too, hence the minus one: 25 characters are expected.
    static constexpr char shape[] = "dddd-dd-dd dd:dd:dd +0000";
    if (text.size() != qsizetype(sizeof(shape) - 1))
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The plain range '0' to '9' is tested because QChar::isDigit also accepts digits of other
        // scripts, which the subtraction in number() would turn into wrong values.
        if (shape[i] == 'd' ? !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) : c != QLatin1Char(shape[i]))
            return {};
    }
    const auto number = [&text](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i)
            value = value * 10 + (text.at(i).unicode() - '0');
        return value;
    };
    // In "2024-03-09 07:05:00 +0000" the month starts at 5, the day at 8 and the hour at 11.
    // Digits alone do not make a date: "2023-02-30" has the right shape but is refused by the
    // validity test below.
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// Tries the fixed form first and the tolerant parser only when that fails. A value that is no text
// becomes an empty string, which skips the parser and ends at the current time.
QDateTime read(const QVariant &value)
{
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString();
    QDateTime date = readWrittenForm(text);
    if (!date.isValid() && !text.isEmpty())
        date = OVDateFormatter::createDateFromString(text);
    if (chatRecordDateInRange(date))
        return date.toUTC();
    // Whole seconds, as the date text keeps them, so that writing the message back keeps it equal.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addMSecs(-now.time().msec());
}

}

OVPeerStoreChatRoom::OVPeerStoreChatRoom(const QVariantMap &document)
    : id(chatRecordText(document, QStringLiteral("_id")))
    , name(chatRecordText(document, QStringLiteral("name")))
    , messagesId(chatRecordText(document, QStringLiteral("messagesId")))
    , createdBy(chatRecordText(document, QStringLiteral("createdBy")))
    , createdOn(OVPeerStoreChatDates::read(document.value(QStringLiteral("createdOn"))))
{
    const QVariant isPrivateValue = document.value(QStringLiteral("isPrivate"));
    // Only a real boolean can make the room private; the number 1 or the text "true" leaves it
    // public.
    isPrivate = isPrivateValue.typeId() == QMetaType::Bool && isPrivateValue.toBool();
    const QVariant collection = document.value(QStringLiteral("collectionId"));
    // An empty text is kept as a present collectionId, distinct from an absent one; equality, hash
    // and JSON all keep that difference.
    if (!collection.isNull() && collection.typeId() == QMetaType::QString)
        collectionId = collection.toString();
}

QString OVPeerStoreChatRoom::publicRoomMessagesId()
{
    return QStringLiteral("c3b1f0a4e29d4d6f8a57b0e1d2c3a4b5968778695a4b3c2d1e0f1a2b3c4d5e6f");
}

// The creation date is the moment of the call, so rooms made at different moments compare unequal
// although their ids match.
OVPeerStoreChatRoom OVPeerStoreChatRoom::publicRoom(const QString &localUserId)
{
    OVPeerStoreChatRoom room;
    room.id = QStringLiteral("public");
    room.name = QStringLiteral("Public Room");
    room.messagesId = publicRoomMessagesId();
    room.createdBy = localUserId.isEmpty() ? QStringLiteral("[unknown]") : localUserId;
    room.createdOn = QDateTime::currentDateTimeUtc();
    return room;
}

QByteArray OVPeerStoreChatRoom::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("messagesId"), messagesId);
    object.insert(QStringLiteral("isPrivate"), isPrivate);
    if (collectionId)
        object.insert(QStringLiteral("collectionId"), *collectionId);
    object.insert(QStringLiteral("createdBy"), createdBy);
    // Fractions carry the milliseconds: 1.5 is one and a half seconds into 2001, and earlier dates
    // are negative.
    object.insert(QStringLiteral("createdOn"), chatRecordReferenceDate().msecsTo(createdOn) / 1000.0);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<OVPeerStoreChatRoom> OVPeerStoreChatRoom::fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Types are checked before any value is taken, since toString() on a wrong type would quietly
    // give an empty string.
    for (const char *key : {"id", "name", "messagesId", "createdBy"}) {
        if (!object.value(QLatin1String(key)).isString())
            return std::nullopt;
    }
    if (!object.value(QStringLiteral("isPrivate")).isBool() || !object.value(QStringLiteral("createdOn")).isDouble())
        return std::nullopt;
    const QJsonValue collection = object.value(QStringLiteral("collectionId"));
    if (!collection.isUndefined() && !collection.isNull() && !collection.isString())
        return std::nullopt;
    const double seconds = object.value(QStringLiteral("createdOn")).toDouble();
    // About 3.2e11 seconds bound the years 1 to 9999 on both sides of 2001; the test of the date
    // itself below is the exact one.
    if (!std::isfinite(seconds) || std::abs(seconds) > 4e11)
        return std::nullopt;
    // Rounding matters: a product that lands just below a whole millisecond would lose one if it
    // were cut off.
    const QDateTime createdOn = chatRecordReferenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
    if (!chatRecordDateInRange(createdOn))
        return std::nullopt;

    OVPeerStoreChatRoom room;
    room.id = object.value(QStringLiteral("id")).toString();
    room.name = object.value(QStringLiteral("name")).toString();
    room.messagesId = object.value(QStringLiteral("messagesId")).toString();
    room.isPrivate = object.value(QStringLiteral("isPrivate")).toBool();
    if (collection.isString())
        room.collectionId = collection.toString();
    room.createdBy = object.value(QStringLiteral("createdBy")).toString();
    room.createdOn = createdOn;
    return room;
}

size_t qHash(const OVPeerStoreChatRoom &room, size_t seed)
{
    // has_value() separates an absent collectionId from an empty one. The date goes in as an
    // instant, since equal QDateTime values may be held in different zones.
    return qHashMulti(seed, room.id, room.name, room.messagesId, room.isPrivate,
                      room.collectionId.value_or(QString()), room.collectionId.has_value(), room.createdBy,
                      room.createdOn.toMSecsSinceEpoch());
}

OVPeerStoreChatUser::OVPeerStoreChatUser(const QVariantMap &document)
    : id(chatRecordText(document, QStringLiteral("_id")))
    , firstName(chatRecordText(document, QStringLiteral("firstName")))
    , lastName(chatRecordText(document, QStringLiteral("lastName")))
{
}

QVariantMap OVPeerStoreChatUser::dictionary() const
{
    return {{QStringLiteral("_id"), id}, {QStringLiteral("firstName"), firstName}, {QStringLiteral("lastName"), lastName}};
}

size_t qHash(const OVPeerStoreChatUser &user, size_t seed)
{
    return qHashMulti(seed, user.id, user.firstName, user.lastName);
}

// A document without a "text" key, such as an image message, reads as a message with empty text.
OVPeerStoreChatMessage::OVPeerStoreChatMessage(const QVariantMap &document)
    : id(chatRecordText(document, QStringLiteral("_id")))
    , createdOn(OVPeerStoreChatDates::read(document.value(QStringLiteral("createdOn"))))
    , roomId(chatRecordText(document, QStringLiteral("roomId")))
    , text(chatRecordText(document, QStringLiteral("text")))
    , userId(chatRecordText(document, QStringLiteral("userId")))
    , largeImageToken(chatRecordToken(document, QStringLiteral("largeImageToken")))
    , thumbnailImageToken(chatRecordToken(document, QStringLiteral("thumbnailImageToken")))
{
}

QVariantMap OVPeerStoreChatMessage::dictionary() const
{
    const QVariant null = QVariant::fromValue(nullptr);
    return {{QStringLiteral("_id"), id},
            {QStringLiteral("createdOn"), OVPeerStoreChatDates::text(createdOn)},
            {QStringLiteral("roomId"), roomId},
            {QStringLiteral("text"), text},
            {QStringLiteral("userId"), userId},
            {QStringLiteral("largeImageToken"), largeImageToken ? QVariant(*largeImageToken) : null},
            {QStringLiteral("thumbnailImageToken"), thumbnailImageToken ? QVariant(*thumbnailImageToken) : null}};
}

// A write that only adds largeImageToken, the second step of an image message, leaves the message
// equal to its earlier state.
bool OVPeerStoreChatMessage::operator==(const OVPeerStoreChatMessage &other) const
{
    return id == other.id && createdOn == other.createdOn && roomId == other.roomId && text == other.text
        && userId == other.userId;
}

size_t qHash(const OVPeerStoreChatMessage &message, size_t seed)
{
    return qHash(message.id, seed);
}

// The tokens must stay out here too, because the pair's equality compares messages with the
// operator above.
size_t qHash(const OVPeerStoreChatMessageWithUser &pair, size_t seed)
{
    return qHashMulti(seed, pair.message.id, pair.user.id, pair.user.firstName, pair.user.lastName);
}
