/*
 * Implements the bounded upload queue as a deque behind one mutex, each public method taking the
 * lock for its whole read-and-change.
 */
#include "models/VideoArray.h"

#include <algorithm>

namespace velmora {

VideoArray::VideoArray(qint64 capacity)
    : m_capacity(capacity)
{
}

std::shared_ptr<VideoArray> VideoArray::initWithCapacity(qint64 capacity)
{
    return std::make_shared<VideoArray>(capacity);
}

void VideoArray::addObject(std::shared_ptr<ImageModel> item)
{
    if (!item)
        return;
    // A capacity of 0 or below is treated as 1. For example, capacity 3 holding [a, b, c] plus d
    // drops c and leaves [a, b, d].
    const auto bound = static_cast<std::size_t>(std::max<qint64>(m_capacity, 1));
    const std::lock_guard lock(m_mutex);
    // A loop rather than a single pop, so the size ends below the bound before the push whatever
    // the queue held.
    while (m_items.size() >= bound)
        m_items.pop_back();
    m_items.push_back(std::move(item));
}

std::shared_ptr<ImageModel> VideoArray::front()
{
    const std::lock_guard lock(m_mutex);
    if (m_items.empty())
        return nullptr;
    // The item is moved out before pop_front destroys the slot, so the caller gets the only queue
    // reference.
    auto item = std::move(m_items.front());
    m_items.pop_front();
    return item;
}

std::shared_ptr<ImageModel> VideoArray::tail()
{
    const std::lock_guard lock(m_mutex);
    if (m_items.empty())
        return nullptr;
    auto item = std::move(m_items.back());
    m_items.pop_back();
    return item;
}

qint64 VideoArray::getSize() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<qint64>(m_items.size());
}

}  // namespace velmora
