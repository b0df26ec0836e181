// "velmora://" links as the desktop hands them over, as text and as parsed URLs.
#include "common/FuzzSupport.h"

#include "app/UrlSchemeHandler.h"

#include <QUrl>

using namespace velmora;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    fuzz::storeNowhere();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const UrlSchemeHandler handler;
    handler.handleURLText(text);
    handler.handleURLs({QUrl(text), QUrl(text, QUrl::StrictMode)});
    return 0;
}
