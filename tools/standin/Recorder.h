#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora::standin {

// Appends what the client sent (reports, channel frames) as JSON lines to files in the state
// folder, so a run can be checked afterwards. Without a folder it records nothing. The folder is
// private to the user (0700, files 0600); channel tokens are masked before anything is written.
class Recorder {
public:
    Recorder() = default;
    explicit Recorder(QString directory);

    bool isEnabled() const { return !m_directory.isEmpty(); }
    // Creates the folder; false with a reason when it cannot be made private.
    bool prepare(QString* error);
    // One line {"at": ms, "entry": entry} appended to <folder>/<fileName>.
    void append(const QString& fileName, const QJsonObject& entry) const;

private:
    QString m_directory;
};

}  // namespace velmora::standin
