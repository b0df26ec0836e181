#pragma once

namespace velmora {

// The download panel's owner; the panel sends it nothing.
class DownloadViewControllerDelegate {
public:
    virtual ~DownloadViewControllerDelegate() = default;
};

}  // namespace velmora
