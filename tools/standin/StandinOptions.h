#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::standin {

// The command line of velmora-standin (see the README for each option).
struct StandinOptions {
    bool help = false;
    QString helpText;

    QString scenarioPath;  // empty: the sample scenario of the source tree
    quint16 httpPort = 0;  // 0: a free port
    quint16 wsPort = 0;
    QString saltFile;
    QString salt;
    QString writeConfig;
    QString storageTemplate;
    bool storageTemplateSet = false;
    QString stateDir;
    bool mediaRoom = false;

    // The control socket: where the stand-in listens, or in sender mode where the command goes.
    // Empty: the one of the stand-in's http port in the user's runtime folder.
    QString controlSocket;

    // Sender mode: send one command to the stand-in at controlSocket, or to the one whose gateway
    // is on controlPort.
    QString sendCommand;
    quint16 controlPort = 0;

    static std::optional<StandinOptions> parse(const QStringList& arguments, QString* error);

    // The salt from --salt-file or --salt; a random one of 7 characters when neither is given.
    std::optional<QString> resolveSalt(QString* error) const;
};

}  // namespace velmora::standin
