// A poster that types its event name instead of naming its constant.
void Poster::done()
{
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("FixtureDidFinish"));
}
