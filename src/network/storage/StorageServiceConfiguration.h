#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace velmora::storage {

// Where and as whom the storage client talks: application id, region and the endpoint template of
// the deployment. "{bucket}" and "{region}" in the template are replaced; when the template names no
// bucket, the bucket becomes the first path segment (path style).
//
// HTTPS is required; plain HTTP is accepted only for a loopback host (127.0.0.0/8, ::1, localhost),
// which is what local test servers use.
struct StorageServiceConfiguration {
    QString appId;
    QString region;
    QString endpointTemplate;

    // The template defaults to the deployment's storage endpoint template.
    static std::optional<StorageServiceConfiguration> make(const QString& appId, const QString& region,
                                                           QString* error);
    static std::optional<StorageServiceConfiguration> make(const QString& appId, const QString& region,
                                                           const QString& endpointTemplate, QString* error);

    // Encoded URL of an object; its path is sent and signed as built. A key the HTTP client would
    // rewrite on the way ("." and ".." segments and the like) travels as one segment, its slashes
    // encoded, which names the same key; one that cannot be sent unchanged is refused.
    std::optional<QUrl> objectUrl(const QString& bucket, const QString& key, QString* error) const;

    static bool isLoopbackHost(const QString& host);
};

}  // namespace velmora::storage
