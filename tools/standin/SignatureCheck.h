#pragma once

#include <QString>
#include <QUrlQuery>

namespace velmora::standin {

// Which signed form a gateway endpoint takes.
enum class SignForm {
    None,   // not signed (server time)
    Full,   // every argument plus "v" and "apptype", signed over the values in descending key order
    Short,  // "t" and "sign" only, signed over salt + t
    Either  // the forbidden-software list: the monitor signs short, the check page full
};

struct SignVerdict {
    bool ok = false;
    QString reason;  // what was wrong, or which form was accepted; never a value of the query
};

// Verifies the gateway's query signature the way the gateway does. The signature covers the raw
// (percent-decoded) values; the client percent-encodes them in the URL.
class SignatureCheck {
public:
    explicit SignatureCheck(QString salt);

    SignVerdict verify(const QUrlQuery& query, SignForm form) const;
    SignVerdict verifyFull(const QUrlQuery& query) const;
    SignVerdict verifyShort(const QUrlQuery& query) const;

private:
    QString m_salt;
};

}  // namespace velmora::standin
