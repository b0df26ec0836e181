// Gateway reply bodies through the lenient JSON readers and every model built from a reply.
#include "common/FuzzSupport.h"

#include "models/CheckCountModel.h"
#include "models/CosModel.h"
#include "models/ExamBaseInfoModel.h"
#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"
#include "models/FaceModel.h"
#include "models/ImageModel.h"
#include "models/ModelFields.h"
#include "models/MyWindow.h"
#include "models/ProcessModel.h"
#include "models/RTMModel.h"
#include "models/TRTCModel.h"
#include "models/legacy/AgoraModel.h"
#include "models/legacy/ExamInfoModel.h"
#include "models/legacy/ExamModel.h"
#include "models/legacy/ExamRoomModel.h"
#include "models/legacy/ExamineeModel.h"
#include "models/legacy/LoginInfoModel.h"
#include "network/gateway/GatewayJson.h"
#include "network/storage/StorageCredential.h"
#include "runtime/JsonRead.h"
#include "support/ConvertString.h"
#include "util/JsonText.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

using namespace velmora;

namespace {

// The leading integer of a text, worked out independently of the model code: white space, a sign,
// ASCII digits, saturated at the 64-bit bounds.
qint64 referenceLeadingInteger(QStringView text)
{
    // Leading white space is skipped by `QChar::isSpace`, which includes Unicode spaces and not
    // only ASCII blanks.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    // At most one sign is taken; "+" leaves `negative` false.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // The 128-bit accumulator cannot overflow, because it is clamped to 2^63 after each digit, and
    // 2^63·10+9 still fits.
    __int128 value = 0;
    constexpr __int128 kLimit = __int128(std::numeric_limits<qint64>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<__int128>(value * 10 + (text[i].unicode() - u'0'), kLimit);
    // The negated clamp is exactly the 64-bit minimum, so "-99999999999999999999" gives that
    // minimum. A positive overflow is cut to the maximum. "  -12ab" gives -12, and "abc" or ""
    // gives 0.
    if (negative)
        return static_cast<qint64>(-value);
    return static_cast<qint64>(std::min<__int128>(value, kLimit - 1));
}

// Reads one value through every scalar reader and checks that they agree with one another.
void readScalar(const QJsonValue& value)
{
    const auto whole = json::integer(value);
    const auto decimal = json::decimalText(value);
    json::text(value);
    const QString text = fields::textValue(value);
    fields::decimalTextValue(value);
    const qint64 integer = fields::integerValue(value);
    // When `json::integer` accepts the value, `fields::integerValue` must give the same number.
    // For a JSON number, the decimal text must be that integer printed plainly, for example 5
    // gives "5".
    if (whole) {
        FUZZ_CHECK(integer == *whole, QString::number(*whole));
        if (value.isDouble())
            FUZZ_CHECK(decimal == QString::number(*whole), *decimal);
    }
    // For strings, the integer reader must match the independent leading-integer parse, and the
    // text reader must return the string unchanged.
    if (value.isString()) {
        FUZZ_CHECK(integer == referenceLeadingInteger(value.toString()), value.toString());
        FUZZ_CHECK(text == value.toString(), text);
    }
}

// Builds every reply model from the same object and discards them. Only the `CosModel` is used
// further, to derive a storage credential, and it is dereferenced unchecked.
void buildModels(const QJsonObject& dict)
{
    CheckCountModel::modelWithDict(dict);
    const auto cos = CosModel::modelWithDict(dict);
    storage::StorageCredential::fromCosModel(*cos);
    ExamBaseInfoModel::modelWithDict(dict);
    ExamBaseModel::modelWithDict(dict);
    ExamBasePapersModel::modelWithDict(dict);
    FaceModel::modelWithDict(dict);
    ImageModel::modelWithDict(dict);
    MyWindow::modelWithDict(dict);
    ProcessModel::modelWithDict(dict);
    RTMModel::modelWithDict(dict);
    TRTCModel::modelWithDict(dict);
    AgoraModel::modelWithDict(dict);
    ExamInfoModel::modelWithDict(dict);
    ExamModel::modelWithDict(dict);
    ExamRoomModel::modelWithDict(dict);
    ExamineeModel::modelWithDict(dict);
    LoginInfoModel::modelWithDict(dict);
    // The typed readers with defaults are tried on the "code" and "time" fields.
    json::integerOr(dict, QStringLiteral("code"));
    json::decimalTextOr(dict, QStringLiteral("time"));
}

// Every value of the reply; the objects near the top also as models (replies carry the model
// itself, under "data", or in a list there).
void visit(const QJsonValue& value, int depth)
{
    // Every value is read as a scalar first, objects and arrays included.
    readScalar(value);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Models are built only at depths 0–2. That covers the reply itself, the object under
        // "data", and items of a list under "data". In {"data":[{…}]}, the list item is at depth
        // 2.
        if (depth < 3)
            buildModels(object);
        for (auto it = object.begin(); it != object.end(); ++it)
            visit(it.value(), depth + 1);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            visit(item, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = fuzz::bytesOf(data, size);
    // The reply is decoded by the lenient gateway reader; everything below compares other paths
    // against it.
    const QJsonValue reply = gateway::decodeReply(body);
    visit(reply, 0);
    gateway::indentedText(reply);
    // The round trip is skipped for undefined and null replies. Any other reply, written compactly
    // and decoded again, must compare equal to itself.
    if (!reply.isUndefined() && !reply.isNull()) {
        // What the client sends back of a reply must read back as the same value.
        const QByteArray compact = gateway::encodeCompact(reply);
        FUZZ_CHECK(gateway::decodeReply(compact) == reply, QString::fromUtf8(compact));
    }
    // The other converter must agree with the gateway reader, but only when it produces an object
    // or array.
    const QJsonValue converted = ConvertString::toArrayOrNSDictionary(body);
    if (converted.isObject() || converted.isArray())
        FUZZ_CHECK(converted == reply, QString::fromUtf8(body));
    // When `JsonText` parses the body, both of its formatters are run and their output is
    // discarded.
    if (const auto parsed = JsonText::parse(QString::fromUtf8(body))) {
        JsonText::pretty(*parsed);
        JsonText::singleLine(*parsed);
    }
    return 0;
}
