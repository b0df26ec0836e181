#pragma once

#include <QString>

namespace velmora::logging {

// Masks the values of secret keys (tokens, storage credentials, signatures, the salt, Authorization)
// with "***" in JSON text (plain, pretty-printed or escaped inside other strings, to any depth) and
// in key=value / key: value forms. Each value goes whole, whatever it holds; one that the text ends
// inside goes up to the end. Everything else is left as it was. Linear in the text; pure and safe
// from any thread.
QString redact(const QString& text);

}  // namespace velmora::logging
