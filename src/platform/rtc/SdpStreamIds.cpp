/*
 * Walks the description line by line, noting for each m= section whether an a=ssrc line comes
 * before the next m= line or the end; lines before the first m= belong to no section.
 */
#include "platform/rtc/SdpStreamIds.h"

#include <QStringList>

namespace velmora::platform {

QList<int> sectionsWithoutStreamId(const QString& sdp)
{
    QList<int> missing;
    int section = -1;
    bool withId = false;
    const auto closeSection = [&] {
        if (section >= 0 && !withId)
            missing.append(section);
    };
    for (QString line : sdp.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            closeSection();
            ++section;
            withId = false;
        } else if (line.startsWith(QLatin1String("a=ssrc:"))) {
            withId = true;
        }
    }
    // No m= line follows the last section, so it is closed here: "m=audio, a=ssrc:1, m=video"
    // gives [1].
    closeSection();
    return missing;
}

}  // namespace velmora::platform
