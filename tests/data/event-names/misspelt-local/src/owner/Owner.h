// The owner of an event names it once, in its constant.
class Owner
{
public:
    static QString OwnerDidChangeNotification() { return QStringLiteral("OwnerDidChangeNotification"); }
    void change() { OVNotificationCenter::defaultCenter()->postNotification(OwnerDidChangeNotification(), this); }
};
