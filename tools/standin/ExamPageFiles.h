#pragma once

#include <QByteArray>
#include <optional>

class QString;

namespace velmora::standin {

// A sample exam page of our own, served on loopback at /client.html (the paper in its fragment,
// #/quize/<paperId>/<type>) with its script at /exam.js. It talks to the client through the
// bridge as the platform's page does.
struct ExamPageFile {
    QByteArray body;
    const char* mimeType;
};

std::optional<ExamPageFile> examPageFile(const QString& path);

}  // namespace velmora::standin
