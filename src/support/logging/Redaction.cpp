#include "support/logging/Redaction.h"

#include <QStringView>

#include <array>
#include <optional>

namespace velmora::logging {

namespace {

// The text read once from left to right, without backtracking: an attempt at a key reads the key and
// what follows it up to the value, and a failed one leaves that stretch to at most one more look.
// So the work stays linear in the text whatever it holds: replies from outside may carry anything,
// including runs of hundreds of thousands of backslashes.
class SecretScanner {
public:
    explicit SecretScanner(QStringView text) : m_text(text) {}

    // The text with its secret values masked; nothing when there was none.
    std::optional<QString> run()
    {
        const qsizetype size = m_text.size();
        qsizetype backslashes = 0;  // the run of backslashes just before position i
        qsizetype i = 0;
        while (i < size) {
            const QChar c = m_text[i];
            if (c == u'"') {
                i = jsonPair(i, backslashes);
                backslashes = 0;
            } else if (isKeyChar(c)) {
                i = keyValue(i, backslashes);
                backslashes = 0;
            } else {
                backslashes = c == u'\\' ? backslashes + 1 : 0;
                ++i;
            }
        }
        if (!m_masked)
            return std::nullopt;
        m_out += m_text.mid(m_copied);
        return m_out;
    }

private:
    static bool isKeyChar(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
               u == u'-';
    }

    // Any key ending in "token" (logintoken, wsToken, sessionToken, x-amz-security-token, ...) and the
    // named secrets, without regard to case, as header names are.
    static bool isSecretKey(QStringView key)
    {
        static const std::array<QStringView, 10> named{
            u"tmpSecretId", u"tmpSecretKey", u"secretId", u"secretKey", u"trtc_sign",
            u"userSig",     u"sign",         u"salt",     u"signingSalt", u"Authorization"};
        if (key.endsWith(u"token", Qt::CaseInsensitive))
            return true;
        for (QStringView name : named) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    static bool isAuthorization(QStringView key) { return key.compare(u"Authorization", Qt::CaseInsensitive) == 0; }

    // How deep a quote is nested: a quote after n backslashes is a delimiter of the text itself when
    // n is even; when n is odd it is an escaped quote, a delimiter one string further in, after
    // (n - 1) / 2 backslashes there.
    static int quoteDepth(qsizetype backslashes)
    {
        int depth = 0;
        while (backslashes % 2 == 1) {
            backslashes = (backslashes - 1) / 2;
            ++depth;
        }
        return depth;
    }

    // Backslashes that write a delimiter at this depth: 0, 1, 3, 7, ...
    static qsizetype delimiterPrefix(int depth) { return (qsizetype(1) << depth) - 1; }

    qsizetype keyEnd(qsizetype start) const
    {
        qsizetype end = start;
        while (end < m_text.size() && isKeyChar(m_text[end]))
            ++end;
        return end;
    }

    qsizetype skipBlanks(qsizetype i) const
    {
        while (i < m_text.size() && (m_text[i] == u' ' || m_text[i] == u'\t' || m_text[i] == u'\r' || m_text[i] == u'\n'))
            ++i;
        return i;
    }

    // A quote after a run of backslashes at i; answers the depth of that quote, or -1 when there is none.
    int quoteAt(qsizetype& i) const
    {
        qsizetype backslashes = 0;
        while (i < m_text.size() && m_text[i] == u'\\') {
            ++backslashes;
            ++i;
        }
        if (i >= m_text.size() || m_text[i] != u'"')
            return -1;
        ++i;
        return quoteDepth(backslashes);
    }

    void mask(qsizetype start, qsizetype end)
    {
        if (end <= start)
            return;  // an empty value has nothing to hide
        m_out += m_text.mid(m_copied, start - m_copied);
        m_out += u"***";
        m_copied = end;
        m_masked = true;
    }

    // "key" : "value" or "key": 123, at any depth of escaping (\"key\":\"value\" inside another
    // string, and deeper). The value runs to the first quote that closes a string at its own depth
    // or further out; quotes nested deeper are part of it. Answers where to go on.
    qsizetype jsonPair(qsizetype quote, qsizetype backslashesBefore)
    {
        const int depth = quoteDepth(backslashesBefore);
        const qsizetype keyStart = quote + 1;
        const qsizetype keyStop = keyEnd(keyStart);
        if (keyStop == keyStart || !isSecretKey(m_text.sliced(keyStart, keyStop - keyStart)))
            return keyStop;
        // Not a pair after all: the key may still start a key=value inside a string ("token=...").
        const qsizetype notAPair = keyStart;
        qsizetype i = keyStop;
        if (quoteAt(i) != depth)
            return notAPair;
        i = skipBlanks(i);
        if (i >= m_text.size() || m_text[i] != u':')
            return notAPair;
        i = skipBlanks(i + 1);
        if (i < m_text.size() && (m_text[i] == u'-' || m_text[i].isDigit()))
            return number(i);
        if (quoteAt(i) != depth)
            return notAPair;
        return stringValue(i, depth);
    }

    qsizetype number(qsizetype start)
    {
        qsizetype end = start + 1;
        while (end < m_text.size()) {
            const QChar c = m_text[end];
            if (!(c.isDigit() || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
                break;
            ++end;
        }
        mask(start, end);
        return end;
    }

    // From the first character of a value at `depth` to its closing quote; without one, to the end of
    // the text (a cut body still hides the part of the value it holds).
    qsizetype stringValue(qsizetype start, int depth)
    {
        qsizetype backslashes = 0;
        for (qsizetype i = start; i < m_text.size(); ++i) {
            const QChar c = m_text[i];
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            if (c == u'"') {
                const int quoteLevel = quoteDepth(backslashes);
                if (quoteLevel <= depth) {
                    const qsizetype end = i - delimiterPrefix(quoteLevel);
                    mask(start, end);
                    return end;
                }
            }
            backslashes = 0;
        }
        mask(start, m_text.size());
        return m_text.size();
    }

    // key=value, key = value, key: value (a query, a header, a description); the value may be quoted.
    // Answers where to go on.
    qsizetype keyValue(qsizetype start, qsizetype backslashesBefore)
    {
        const qsizetype stop = keyEnd(start);
        QStringView key = m_text.sliced(start, stop - start);
        // "\ntoken=..." inside an escaped string: the escape's letter is not part of the key.
        if (backslashesBefore % 2 == 1 && key.size() > 1 && QStringView(u"nrtbf").contains(key.front()))
            key = key.sliced(1);
        if (!isSecretKey(key))
            return stop;
        qsizetype i = stop;
        while (i < m_text.size() && (m_text[i] == u' ' || m_text[i] == u'\t'))
            ++i;
        if (i >= m_text.size() || (m_text[i] != u'=' && m_text[i] != u':'))
            return stop;
        ++i;
        while (i < m_text.size() && (m_text[i] == u' ' || m_text[i] == u'\t'))
            ++i;
        if (i >= m_text.size())
            return i;
        // An Authorization header carries spaces: the whole rest of the line is the secret.
        if (isAuthorization(key))
            return maskTo(i, [](QChar c) { return c == u'\r' || c == u'\n'; });
        const QChar open = m_text[i];
        if (open == u'"' || open == u'\'') {
            // Such a value never runs over a JSON string's own quote or escape, and the quote that ends
            // it is read again: in JSON text it may open the next key.
            return maskTo(i + 1, [open](QChar c) {
                return c == open || c == u'"' || c == u'\\' || c == u'\r' || c == u'\n';
            });
        }
        return bareValue(i);
    }

    template <typename IsEnd>
    qsizetype maskTo(qsizetype start, IsEnd isEnd)
    {
        qsizetype end = start;
        while (end < m_text.size() && !isEnd(m_text[end]))
            ++end;
        mask(start, end);
        return end;
    }

    // Up to a separator. "=" belongs to a value (base64 padding, a signature), except a run of three or
    // more, which separates the fields of our own log lines ("sign=ff00===GET").
    qsizetype bareValue(qsizetype start)
    {
        static const QStringView separators(u"&\"',;<>(){}[]\\");
        qsizetype end = start;
        while (end < m_text.size()) {
            const QChar c = m_text[end];
            if (c.isSpace() || separators.contains(c))
                break;
            if (c == u'=' && m_text.sliced(end).startsWith(u"==="))
                break;
            ++end;
        }
        mask(start, end);
        return end;
    }

    QStringView m_text;
    QString m_out;
    qsizetype m_copied = 0;
    bool m_masked = false;
};

}  // namespace

QString redact(const QString& text)
{
    return SecretScanner(text).run().value_or(text);
}

}  // namespace velmora::logging
