#pragma once

#include "models/ImageModel.h"

#include <QtGlobal>

#include <deque>
#include <memory>
#include <mutex>

namespace velmora {

// The bounded upload queue of captures, shared by the threads that add pictures and the upload
// pump that takes them. Every operation, including the drop-and-append of a full queue and the
// read-and-remove of a take, runs as a whole under one lock, so a picture is never lost while
// there is room and two takers never get the same item.
class VideoArray {
public:
    // An empty queue bounded by `capacity`; a bound below 1 holds only the latest arrival.
    explicit VideoArray(qint64 capacity);
    VideoArray(const VideoArray&) = delete;
    VideoArray& operator=(const VideoArray&) = delete;

    static std::shared_ptr<VideoArray> initWithCapacity(qint64 capacity);

    // Appends the item. A full queue first drops its newest item, so it keeps its oldest
    // pictures and the latest arrival. A null item is ignored.
    void addObject(std::shared_ptr<ImageModel> item);
    // Removes and returns the oldest item; null when empty.
    std::shared_ptr<ImageModel> front();
    // Removes and returns the newest item; null when empty.
    std::shared_ptr<ImageModel> tail();
    qint64 getSize() const;
    qint64 capacity() const { return m_capacity; }

private:
    const qint64 m_capacity;
    mutable std::mutex m_mutex;
    std::deque<std::shared_ptr<ImageModel>> m_items;  // oldest first
};

}  // namespace velmora
