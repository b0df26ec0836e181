#pragma once

#include <QSet>
#include <QString>

namespace velmora::standin {

// The login and channel tokens this stand-in handed out during its run. Tokens are random and
// stay valid until the stand-in stops (the client reconnects the channel with the same token).
class SessionTokens {
public:
    QString issueLoginToken();
    QString issueChannelToken();

    bool isLoginToken(const QString& token) const;
    bool isChannelToken(const QString& token) const;

private:
    QSet<QString> m_loginTokens;
    QSet<QString> m_channelTokens;
};

}  // namespace velmora::standin
