#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmora::test {

// The object of a JSON text written in a test; a broken text fails the test rather than passing empty.
inline QJsonObject objectOf(const char* jsonText)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(jsonText), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << jsonText;
    EXPECT_TRUE(document.isObject()) << jsonText;
    return document.object();
}

// The `data` object of a gateway reply stored under tests/data/models.
inline QJsonObject replyDataOf(const QString& fileName)
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA_DIR "/models/") + fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return objectOf(file.readAll().constData()).value(u"data").toObject();
}

// Names table rows after their `label`, so a failure says which case broke.
struct LabelName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        std::string name;
        for (const char* p = info.param.label; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    }
};

}  // namespace velmora::test
