#include "widgets/ColorUtils.h"

namespace velmora {

namespace {

// Reads a pair like a lenient hex scanner: leading blanks skipped, stops at the first non-digit;
// a pair without any digit reads as 0.
int scanHexPair(QStringView pair)
{
    int value = 0;
    qsizetype i = 0;
    while (i < pair.size() && pair[i].isSpace())
        ++i;
    for (; i < pair.size(); ++i) {
        const char16_t c = pair[i].unicode();
        if (c >= u'0' && c <= u'9')
            value = value * 16 + (c - u'0');
        else if (c >= u'A' && c <= u'F')
            value = value * 16 + (c - u'A' + 10);
        else
            break;
    }
    return value;
}

}  // namespace

QColor ColorUtils::colorWithHexString(const QString& hex)
{
    QString text = hex.trimmed().toUpper();
    if (text.size() <= 5)
        return QColor(Qt::white);
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    if (text.size() != 6)
        return QColor(Qt::white);
    const QStringView view(text);
    return QColor(scanHexPair(view.mid(0, 2)), scanHexPair(view.mid(2, 2)), scanHexPair(view.mid(4, 2)));
}

}  // namespace velmora
