#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// A reply from xcb, freed with the C library's free() when it goes.
struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The root window of the screen the connection was made to (the screen number in DISPLAY, as
// xcb_connect chose it).
xcb_window_t defaultRoot(xcb_connection_t *connection);
