// An observer that keeps the owner's name, misspelt, in a local first: the call names no text.
Observer::Observer()
{
    const auto name = QStringLiteral("OwnerDidChangeNotifcation");
    OVNotificationCenter::defaultCenter()->addObserver(this, name, [](const OVNotification &) {});
}
