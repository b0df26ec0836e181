#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// One on-screen window of the window list, as the window server describes it.
struct MyWindow {
    qint64 uid = 0;   // window number
    qint64 pid = 0;   // owner process id
    QString name;     // owner name
    double width = 0;
    double height = 0;
    double x = 0;
    double y = 0;
    QString isScreen = QStringLiteral("0");
    QImage image;     // never set here

    // A window for a visible, named, numbered window of the normal layer; null for any other entry.
    static std::shared_ptr<MyWindow> modelWithDict(const QJsonObject& dict);
    // Fills the window; false when the entry does not describe such a window.
    bool initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
