#pragma once

#include <QValidator>

namespace velmora {

// An input check for number-only fields: an entry is kept while it is empty, or while it has at most
// 11 characters that read as one whole integer (a leading sign allowed). No field uses it today.
class PhoneNumberFormatter final : public QValidator {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLength = 11;

    explicit PhoneNumberFormatter(QObject* parent = nullptr) : QValidator(parent) {}

    static bool isPartialStringValid(const QString& partial);
    State validate(QString& input, int& pos) const override;
};

}  // namespace velmora
