/*
 * Recomputes the gateway's query signature from the salt and the percent-decoded argument values
 * and compares it with the given "sign". verify picks the full or the short check from the
 * endpoint's form, and both checks first refuse a query with a repeated key. A verdict's reason
 * names the accepted form or the failure, at most with a key name.
 */
#include "SignatureCheck.h"

#include "network/signing/QuerySigner.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <utility>

namespace velmora::standin {

namespace {

SignVerdict refused(const QString& why)
{
    return SignVerdict{false, why};
}

// Decoded items, or an empty list with `why` set when a key repeats (the signature would be ambiguous).
QList<QPair<QString, QString>> decodedItems(const QUrlQuery& query, QString* why)
{
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // Any key seen twice, "sign" included, refuses the whole query.
    QSet<QString> seen;
    for (const auto& [key, value] : items) {
        if (seen.contains(key)) {
            *why = QStringLiteral("argument \"%1\" repeated").arg(key);
            return {};
        }
        seen.insert(key);
    }
    return items;
}

bool sameDigest(const QString& given, const QString& expected)
{
    // Compared whole, so the time taken says nothing about where the first difference is.
    const QByteArray a = given.toLatin1();
    const QByteArray b = expected.toLatin1();
    // Only a length difference ends the comparison early; equal-length digests are always compared
    // to the last character.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

}  // namespace

SignatureCheck::SignatureCheck(QString salt) : m_salt(std::move(salt)) {}

SignVerdict SignatureCheck::verify(const QUrlQuery& query, SignForm form) const
{
    switch (form) {
    case SignForm::None:
        return SignVerdict{true, QStringLiteral("unsigned")};
    case SignForm::Full:
        return verifyFull(query);
    case SignForm::Short:
        return verifyShort(query);
    case SignForm::Either: {
        // Exactly two items, t and sign, go to the short check: "t=5&sign=x" is short, while
        // "t=5&sign=x&v=1" goes to the full check.
        const bool shortShape = query.queryItems().size() == 2 && query.hasQueryItem(QStringLiteral("t"))
                                && query.hasQueryItem(QStringLiteral("sign"));
        return shortShape ? verifyShort(query) : verifyFull(query);
    }
    }
    // Reached only by a value outside the four enumerators.
    return refused(QStringLiteral("unknown form"));
}

SignVerdict SignatureCheck::verifyFull(const QUrlQuery& query) const
{
    QString why;
    auto items = decodedItems(query, &why);
    if (!why.isEmpty())
        return refused(why);

    QString sign;
    QList<QPair<QString, QString>> signedItems;
    for (const auto& item : std::as_const(items)) {
        if (item.first == QLatin1String("sign"))
            sign = item.second;
        else
            signedItems.append(item);
    }
    if (sign.isEmpty())
        return refused(QStringLiteral("full form: no sign"));
    // Both "v" and "apptype" must be present among the signed items; their values take part in the
    // digest like any other.
    for (const char* required : {"v", "apptype"}) {
        const bool present = std::any_of(signedItems.cbegin(), signedItems.cend(),
                                         [&](const auto& item) { return item.first == QLatin1String(required); });
        if (!present)
            return refused(QStringLiteral("full form: no \"%1\"").arg(QLatin1String(required)));
    }
    // Descending code-unit order of the keys, as the client signs them.
    std::sort(signedItems.begin(), signedItems.end(),
              [](const auto& a, const auto& b) { return std::greater<QString>()(a.first, b.first); });
    // Only values are hashed, keys only set the order: salt S with apptype=3, v=1, x=9 sorts to x,
    // v, apptype and hashes "S913".
    QString input = m_salt;
    for (const auto& item : std::as_const(signedItems))
        input += item.second;
    // The comparison is exact, so the given sign must match the digest's text character for
    // character.
    if (!sameDigest(sign, QuerySigner::md5(input)))
        return refused(QStringLiteral("full form: signature does not match"));
    return SignVerdict{true, QStringLiteral("full form signed")};
}

SignVerdict SignatureCheck::verifyShort(const QUrlQuery& query) const
{
    QString why;
    const auto items = decodedItems(query, &why);
    if (!why.isEmpty())
        return refused(why);
    QString t;
    QString sign;
    bool hasT = false;
    for (const auto& [key, value] : items) {
        if (key == QLatin1String("t")) {
            t = value;
            hasT = true;
        } else if (key == QLatin1String("sign")) {
            sign = value;
        } else {
            // Any argument besides t and sign refuses the short form.
            return refused(QStringLiteral("short form: unexpected argument \"%1\"").arg(key));
        }
    }
    // t may be present with an empty value; sign may not.
    if (!hasT || sign.isEmpty())
        return refused(QStringLiteral("short form: needs t and sign"));
    // Salt S with t=1700 hashes "S1700".
    if (!sameDigest(sign, QuerySigner::md5(m_salt + t)))
        return refused(QStringLiteral("short form: signature does not match"));
    return SignVerdict{true, QStringLiteral("short form signed")};
}

}  // namespace velmora::standin
