#pragma once

#include <QMap>
#include <QString>

namespace velmora {

// Builds the signed gateway queries. Holds no state beyond its three inputs, so it can be made on
// the fly for each request.
class QuerySigner {
public:
    // The identity the gateway knows this client by; overrides a caller's "apptype".
    static constexpr const char* kAppType = "velmora_mac";

    QuerySigner(QString salt, QString shortVersion, QString gatewayBase);
    // The signer of this run: the deployment's salt and gateway, this build's short version.
    static QuerySigner current();

    // base + path + "?k=v&..." with "v" and "apptype" added, keys in descending code-unit order,
    // then "&sign=" + md5(salt + raw values in that order). Keys and values are percent-encoded in
    // the URL; the signature covers them as given.
    QString formatUrl(const QString& path, const QMap<QString, QString>& args) const;
    // base + path + "?t=<t>&sign=<md5(salt + t)>".
    QString formatShortUrl(const QString& path, const QString& t) const;

    // Percent-encodes the UTF-8 bytes of every character that may not stand in a URL, keeping the
    // URL's delimiters and any "%XX" escape already present, so an encoded URL comes back unchanged.
    static QString escapeUrl(const QString& url);
    // 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes, up to the first NUL.
    static QString md5(const QString& text);

private:
    QString m_salt;
    QString m_shortVersion;
    QString m_gatewayBase;
};

}  // namespace velmora
