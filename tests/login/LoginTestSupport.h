/*
 * Provides the shared fixture and helpers for the login tests. LoginGatewayFixture gives each test
 * a loopback HTTP server, a session store in a fresh temporary directory, a SignedGateway built on
 * the server's address, a RecordingToaster and a counter of "appdelegate_refreshToken" posts.
 * Tests queue JSON replies on the server and drive widgets with typeInto and pressKey. They then
 * read back requests with bodyOf and stored values with stored.
 */
#pragma once

#include "common/WidgetTesting.h"

#include "common/LoopbackHttpServer.h"
#include "common/RecordingToaster.h"
#include "common/SignedGateway.h"
#include "common/WaitUntil.h"

#include "login/ExamHandOff.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace velmora::test {

inline const QString kLoginPath = QStringLiteral("/examinee/web/examinee/login");
inline const QString kExamInfoPath = QStringLiteral("/examinee/web/examinee/examInfo");
inline const QString kTimePath = QStringLiteral("/examinee/api/common/time");

// kLoginOk is a canned success body carrying the token and identity fields the window stores.
// kExamOk is the exam description it hands on.
inline const QByteArray kLoginOk =
    R"({"code":200,"data":{"logintoken":"tok-9","identityNum":"110101","roomId":"room-7","userName":"张三","phone":"13800000000"}})";
inline const QByteArray kExamOk =
    R"({"code":200,"data":{"watermarkContent":"张三 110101","commitment":"1","exam":{"id":"e1"},"papers":[{"id":"p1"}]}})";

// Where the login window hands the exam.
class FakeHandOff final : public ExamHandOff {
public:
    // Each exam the login window hands over is appended, so tests can check both the count and the
    // contents.
    void openDeviceCheck(std::shared_ptr<ExamBaseModel> exam) override { exams.push_back(std::move(exam)); }
    std::vector<std::shared_ptr<ExamBaseModel>> exams;
};

// A gateway on loopback, a private session store, recorded toasts and a synchronised server
// clock, so "t" needs no fetch unless a test asks for one.
class LoginGatewayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(storeDir.isValid());
        // The store path is set before any page is built, so a test never reads values left by
        // another test.
        SystemCacheTools::setStorePath(storeDir.filePath(QStringLiteral("session.ini")));
        DeploymentConfig config = SignedGateway::config(server.url(QStringLiteral("/")));
        config.downloadHost = QStringLiteral("https://dl.example");
        signedGateway.emplace(config);
        server.replyJson(kTimePath, R"({"code":200,"data":{"time":1700000000000}})");
        // refreshPosts counts each post of this name. The window tests expect exactly one per
        // successful login.
        refreshObserver = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("appdelegate_refreshToken"), [this](const Notification&) { ++refreshPosts; });
    }

    QString stored(const char* key) const
    {
        // The key is converted from Latin-1 so that callers can pass plain literals, and the value
        // comes back as text.
        return SystemCacheTools::getUserDefaultInforByKey(QString::fromLatin1(key)).toString();
    }

    LoopbackHttpServer server;
    std::optional<SignedGateway> signedGateway;
    QTemporaryDir storeDir;
    RecordingToaster toaster;
    int refreshPosts = 0;
    ObserverToken refreshObserver;
};

inline QJsonObject bodyOf(const RecordedRequest& request)
{
    // A body that is not a JSON object yields an empty QJsonObject, so comparisons fail rather
    // than crash.
    return QJsonDocument::fromJson(request.body).object();
}

// Lets requests that should not be sent have their chance to arrive.
inline void settleNetwork()
{
    // The condition never holds, so this always runs to its 100 ms limit.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
}

// Types printable text into the widget key by key, as the keyboard would.
inline void typeInto(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code is Key_unknown and the character travels as the event text. A line edit
        // inserts that text, and page-level key handling sees no navigation key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

inline void pressKey(QWidget* widget, Qt::Key key)
{
    // No text is attached, so only the key code reaches the receiver.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}



}  // namespace velmora::test
