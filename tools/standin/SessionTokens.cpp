/*
 * Issues random tokens and remembers them in two separate sets for the life of the object, so a
 * login token is never accepted where a channel token is asked for, nor the other way round.
 */
#include "SessionTokens.h"

#include <QRandomGenerator>

#include <array>

namespace velmora::standin {

namespace {

QString randomToken()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    QString token;
    for (const quint32 word : words)
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return token;
}

}  // namespace

QString SessionTokens::issueLoginToken()
{
    const QString token = randomToken();
    m_loginTokens.insert(token);
    return token;
}

QString SessionTokens::issueChannelToken()
{
    const QString token = randomToken();
    m_channelTokens.insert(token);
    return token;
}

bool SessionTokens::isLoginToken(const QString& token) const
{
    // An empty token is refused outright; issued tokens are never empty.
    return !token.isEmpty() && m_loginTokens.contains(token);
}

bool SessionTokens::isChannelToken(const QString& token) const
{
    return !token.isEmpty() && m_channelTokens.contains(token);
}

}  // namespace velmora::standin
