#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace velmora::platform::xcb {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
// xcb hands out replies allocated with malloc.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using PropertyReply = Reply<xcb_get_property_reply_t>;

// Errors (a window gone meanwhile) come back here and are dropped, instead of reaching Qt's event
// queue as warnings.
template <typename T, typename Cookie, typename ReplyFunction>
Reply<T> take(xcb_connection_t* connection, ReplyFunction replyFunction, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(replyFunction(connection, cookie, &error));
    std::free(error);
    return reply;
}

inline PropertyReply takeProperty(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    return take<xcb_get_property_reply_t>(connection, xcb_get_property_reply, cookie);
}

}  // namespace velmora::platform::xcb
