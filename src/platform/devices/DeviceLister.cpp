/*
 * Lists the devices of one type by running a GStreamer device monitor once, skipping monitor
 * sources, and returns them with the default device first, then by display name, then by id. Each
 * device yields an id from its internal name or a path property, its display name and its default
 * flag; the flag is used only for sorting and is dropped from the result. When GStreamer or the
 * monitor does not start, the list is empty.
 */
#include "platform/devices/DeviceLister.h"

#include "platform/devices/GStreamerRuntime.h"

#include <gst/gst.h>

#include <algorithm>

namespace velmora::platform {

namespace {

// Cameras fall through to the video source class, as does any value outside the enumeration.
const char* deviceClass(MediaDeviceType type)
{
    switch (type) {
    case MediaDeviceType::Microphone:
        return "Audio/Source";
    case MediaDeviceType::Speaker:
        return "Audio/Sink";
    case MediaDeviceType::Camera:
        break;
    }
    return "Video/Source";
}

QString propertyText(const GstStructure* properties, const char* key)
{
    const gchar* text = properties ? gst_structure_get_string(properties, key) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

// The sound server's name of the device, or the camera's device node.
QString deviceId(GstDevice* device, const GstStructure* properties)
{
    // Only device classes with an internal-name property are asked for it; an empty name falls
    // back to the path properties below, tried in order, and an empty id results when none is set.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar* name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        const QString id = QString::fromUtf8(name);
        g_free(name);
        if (!id.isEmpty())
            return id;
    }
    for (const char* key : {"api.v4l2.path", "device.path", "object.path"}) {
        const QString path = propertyText(properties, key);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

struct Listed {
    MediaDevice device;
    bool isDefault = false;
};

}  // namespace

QList<MediaDevice> listMediaDevices(MediaDeviceType type)
{
    if (!ensureGStreamer())
        return {};
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, deviceClass(type), nullptr);
    QList<Listed> listed;
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        for (GList* item = devices; item; item = item->next) {
            GstDevice* device = GST_DEVICE(item->data);
            GstStructure* properties = gst_device_get_properties(device);
            // Sources whose device.class is monitor are skipped, but their name and properties are
            // still freed below.
            const bool isMonitor = propertyText(properties, "device.class") == QLatin1String("monitor");
            gboolean isDefault = FALSE;
            if (properties)
                gst_structure_get_boolean(properties, "is-default", &isDefault);
            gchar* name = gst_device_get_display_name(device);
            if (!isMonitor)
                listed.append({{deviceId(device, properties), QString::fromUtf8(name)}, isDefault != FALSE});
            g_free(name);
            if (properties)
                gst_structure_free(properties);
        }
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);

    // Example: a default Speaker B comes first, then Audio A before Audio C; two devices with the
    // same name are ordered by id.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        if (const int byName = a.device.name.localeAwareCompare(b.device.name))
            return byName < 0;
        return a.device.id < b.device.id;
    });
    QList<MediaDevice> result;
    for (const Listed& entry : listed)
        result.append(entry.device);
    return result;
}

}  // namespace velmora::platform
