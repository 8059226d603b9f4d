#pragma once

#include <memory>
#include <mutex>

typedef struct xcb_connection_t xcb_connection_t;

namespace mirvak {

// The one way this program opens X connections of its own.
//
// xcb asks libXau for the X authority file at every connection, and libXau
// keeps the file's name in one static buffer that it frees and allocates
// again, without a lock, whenever it needs a longer one (at its first use,
// and after HOME grows). Two threads connecting at once could write into
// the buffer the other has just freed. So every connection is opened under
// one lock, which code that calls a library that connects by itself (the
// sound server's client reads its settings from the display, libatspi
// looks up its bus there) holds too; and before main runs, on the one
// thread there is, the buffer is made as large as any name can be, so that
// threads of libraries that do not know this lock (the media player's
// sound output) never see it replaced.
class X11Display {
public:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };
    using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

    // A connection to the display `name` (null: DISPLAY), as xcb_connect
    // makes it: never null, and `xcb_connection_has_error` tells whether it
    // is usable. `screenNumber`, when given, receives the default screen.
    static Connection open(const char* name = nullptr, int* screenNumber = nullptr);

    // Held around a call into a library that may open an X connection.
    [[nodiscard]] static std::unique_lock<std::mutex> opening();

    // The Qt application's own connection, for code on the GUI thread of
    // an application on the X11 platform, where a connection of its own
    // would only repeat it; null anywhere else.
    static xcb_connection_t* guiConnection();
};

} // namespace mirvak
