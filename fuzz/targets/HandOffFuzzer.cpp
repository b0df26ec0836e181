// What a second launch writes to the running client's local socket, through the single-instance
// listener and on into the link handler, as the client wires them.
#include "common/FuzzSupport.h"

#include "app/UrlSchemeHandler.h"
#include "platform/singleinstance/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLocalSocket>

#include <memory>

using namespace velmora;

namespace {

// Counts the connections the listener is done with: it deletes each socket when it has read it.
class DoneCounter final : public QObject {
public:
    int done = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildRemoved)
            ++done;
        return false;
    }
};

struct Listener {
    std::unique_ptr<platform::SingleInstance> instance;
    DoneCounter counter;
    QStringList received;
};

Listener& listener()
{
    static Listener l;
    return l;
}

// The non-blank lines of the message, trimmed: the most a hand-off can carry.
QStringList linesOf(const QByteArray& message)
{
    QStringList lines;
    for (const QByteArray& line : message.split('\n')) {
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line.trimmed());
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    fuzz::storeNowhere();
    Listener& l = listener();
    l.instance = std::make_unique<platform::SingleInstance>(fuzz::scratchFolder() + QStringLiteral("/hand-off"));
    if (!l.instance->listen())
        fuzz::fail("cannot listen for hand-offs");
    l.instance->installEventFilter(&l.counter);
    QObject::connect(l.instance.get(), &platform::SingleInstance::urlsReceived, [](const QStringList& urls) {
        listener().received += urls;
        UrlSchemeHandler().handleURLs(QUrl::fromStringList(urls));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Listener& l = listener();
    l.received.clear();
    const QByteArray message = fuzz::bytesOf(data, size);
    const int doneBefore = l.counter.done;

    QLocalSocket socket;
    socket.connectToServer(fuzz::scratchFolder() + QStringLiteral("/hand-off"));
    FUZZ_CHECK(socket.waitForConnected(2000), socket.errorString());
    socket.write(message);
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);

    // Generous: a loaded machine (other fuzz jobs, a build) can hold the listener back for seconds.
    const QDeadlineTimer deadline(20000);
    while (l.counter.done == doneBefore && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        // Deferred deletions wait for an event loop that this harness never enters.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FUZZ_CHECK(l.counter.done != doneBefore, QStringLiteral("the listener never finished a connection"));

    // Whatever arrives is taken from the message's own lines, in their order; a NUL ends a hand-off.
    const qsizetype end = message.indexOf('\0');
    const QStringList lines = linesOf(end < 0 ? message : message.left(end));
    qsizetype next = 0;
    for (const QString& url : l.received) {
        while (next < lines.size() && lines.at(next) != url)
            ++next;
        FUZZ_CHECK(next < lines.size(), url);
        ++next;
    }
    return 0;
}
