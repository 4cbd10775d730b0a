// A listener that types the same name a second time (a misspelling would compile too).
Listener::Listener()
{
    OVNotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("FixtureDidFinish"), [](const OVNotification &) {});
}
