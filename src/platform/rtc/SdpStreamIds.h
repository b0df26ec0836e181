#pragma once

#include <QList>
#include <QString>

namespace velmora::platform {

// The media sections (counted from 0 in the order of their m= lines) of a session description
// that carry no stream id (a=ssrc). The gateway drops every packet of such a section.
QList<int> sectionsWithoutStreamId(const QString& sdp);

}  // namespace velmora::platform
