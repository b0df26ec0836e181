#include "login/PhoneNumberFormatter.h"

namespace velmora {

bool PhoneNumberFormatter::isPartialStringValid(const QString& partial)
{
    if (partial.isEmpty())
        return true;
    if (partial.size() > kMaxLength)
        return false;
    // Read like a number scanner: blanks around the number are skipped, then an optional sign and
    // at least one digit, and nothing else may be left.
    qsizetype i = 0;
    const qsizetype end = partial.size();
    while (i < end && partial.at(i).isSpace())
        ++i;
    if (i < end && (partial.at(i) == u'+' || partial.at(i) == u'-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < end && partial.at(i) >= u'0' && partial.at(i) <= u'9')
        ++i;
    if (i == digitsStart)
        return false;
    while (i < end && partial.at(i).isSpace())
        ++i;
    return i == end;
}

QValidator::State PhoneNumberFormatter::validate(QString& input, int& /*pos*/) const
{
    return isPartialStringValid(input) ? Acceptable : Invalid;
}

}  // namespace velmora
