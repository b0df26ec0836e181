#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace velmora {

// JSON text to a list, dictionary or scalar; an undefined value when absent or invalid.
class ConvertString {
public:
    static QJsonValue toArrayOrNSDictionary(const QByteArray& bytes);
};

}  // namespace velmora
