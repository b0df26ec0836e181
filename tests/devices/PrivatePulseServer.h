#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A PulseAudio server of the test's own, with a virtual speaker `spk` and a virtual microphone `mic`
// that hears what `spk` plays. While it runs, every sound client of this process talks to it.
class PrivatePulseServer {
public:
    PrivatePulseServer() = default;
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Empty when the server runs; otherwise why it does not.
    QString start();
    void stop();

    // Runs a PulseAudio command-line tool against the server; its standard output, or a null
    // string when it failed.
    QString tool(const QString& program, const QStringList& arguments) const;
    // A tool of the sound server started in the background against this server (the caller ends it).
    void startTool(QProcess& process, const QString& program, const QStringList& arguments) const;

private:
    QProcessEnvironment clientEnvironment() const;

    QTemporaryDir m_dir;
    QProcess m_server;
    QByteArray m_previousServer;
    bool m_running = false;
};

}  // namespace velmora::test
