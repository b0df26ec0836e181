#pragma once

#include <QString>

namespace velmora::logging {

// Masks the values of secret keys (tokens, storage credentials, signatures, the salt, Authorization)
// with "***" in JSON text (plain, pretty-printed or escaped) and in key=value / key: value forms.
// Everything else is left as it was. Pure and safe from any thread.
QString redact(const QString& text);

}  // namespace velmora::logging
