/*
 * Decides whether a scripted route takes a request and produces its answer. The factories set
 * method and path rule, and the chained setters narrow the route or choose its answer. matches()
 * changes nothing in the route, so the caller must count a use itself by calling use().
 */
#include "support/LocalHttpRoute.h"

LocalHttpRoute LocalHttpRoute::exact(const QByteArray &method, const QString &path)
{
    LocalHttpRoute r;
    r.m_method = method;
    r.m_match = PathMatch::Exact;
    r.m_path = path;
    return r;
}

LocalHttpRoute LocalHttpRoute::prefix(const QByteArray &method, const QString &pathPrefix)
{
    LocalHttpRoute r = exact(method, pathPrefix);
    r.m_match = PathMatch::Prefix;
    return r;
}

LocalHttpRoute LocalHttpRoute::regex(const QByteArray &method, const QString &pattern)
{
    LocalHttpRoute r = exact(method, pattern);
    r.m_match = PathMatch::Regex;
    // Anchoring makes the pattern cover the whole path: "/a" does not take "/a/b". Its added group
    // does not capture, so the pattern's own group numbers stay as written.
    r.m_regex = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    return r;
}

LocalHttpRoute &LocalHttpRoute::onHost(const QString &host)
{
    // Lower case, because matches() compares exactly with a request host that is lower case
    // already.
    m_host = host.toLower();
    return *this;
}

LocalHttpRoute &LocalHttpRoute::when(Condition condition)
{
    m_condition = std::move(condition);
    return *this;
}

LocalHttpRoute &LocalHttpRoute::times(int count)
{
    m_remainingUses = count;
    return *this;
}

LocalHttpRoute &LocalHttpRoute::respond(const LocalHttpResponse &response)
{
    m_response = response;
    // A handler would win in answer(), so it is dropped to let the fixed response count.
    m_handler = nullptr;
    return *this;
}

LocalHttpRoute &LocalHttpRoute::handle(Handler handler)
{
    m_handler = std::move(handler);
    return *this;
}

bool LocalHttpRoute::matches(const LocalHttpRequest &request, QStringList *captures) const
{
    // Zero means used up; the negative default never gets here.
    if (m_remainingUses == 0)
        return false;
    if (!m_method.isEmpty() && m_method != "*" && m_method.compare(request.method, Qt::CaseInsensitive) != 0)
        return false;
    if (!m_host.isEmpty() && m_host != request.host)
        return false;
    QStringList groups;
    switch (m_match) {
    case PathMatch::Exact:
        if (request.path != m_path)
            return false;
        break;
    case PathMatch::Prefix:
        if (!request.path.startsWith(m_path))
            return false;
        break;
    case PathMatch::Regex: {
        const QRegularExpressionMatch m = m_regex.match(request.path);
        if (!m.hasMatch())
            return false;
        // Entry 0 is the whole match and is left out: "/files/(\d+)" on "/files/42" gives just
        // "42".
        groups = m.capturedTexts().mid(1);
        break;
    }
    }
    // Runs last, so a condition sees requests whose method, host and path already fit.
    if (m_condition && !m_condition(request))
        return false;
    if (captures)
        *captures = groups;
    return true;
}

LocalHttpResponse LocalHttpRoute::answer(const LocalHttpRequest &request) const
{
    return m_handler ? m_handler(request) : m_response;
}
