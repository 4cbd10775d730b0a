// An observer that types the owner's name, one letter short: it compiles and never hears a thing.
Observer::Observer()
{
    OVNotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("OwnerDidChangeNotificaton"),
                                                       [](const OVNotification &) {});
}
