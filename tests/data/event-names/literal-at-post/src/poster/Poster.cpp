// A poster that types its event name, once and spelt right, instead of naming a constant.
void Poster::done()
{
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("PosterDidFinishNotification"), this);
}
