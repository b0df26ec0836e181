#pragma once

#include "TestPaths.h"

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

// Prints a table row as its `label`, so test listings and failures show the case, not raw bytes.
// Test files bring it in with `using test::PrintTo;` next to their rows, where gtest looks.
template <class Row>
    requires requires(const Row& row) { row.label; }
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.label;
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
