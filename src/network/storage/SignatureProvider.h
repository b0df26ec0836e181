#pragma once

#include "network/storage/SigV4Signer.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora::storage {

// Signs the storage client's requests (the application delegate, through its credential queue).
// The completion runs once, on any thread: a signature, or none and an error text.
class SignatureProvider {
public:
    using Completion = std::function<void(std::optional<SigV4Signature> signature, const QString& error)>;

    virtual ~SignatureProvider() = default;
    virtual void signatureWithFields(const SigV4Request& request, Completion completion) = 0;
};

}  // namespace velmora::storage
