#pragma once

#include <string>
#include <vector>

namespace mirvak {

// `Mirvak intent <verb> …`: the recording intents from a terminal, a
// script or a desktop keyboard shortcut. It runs the intents in this
// process against the application on the session bus; it never starts
// the application and opens no window.
//
// Exit status: 0 when the action answered true, 1 when it was refused
// (the refusal printed) or a query failed (on standard error), 2 for a
// command line it cannot read, 130 when stopped with Ctrl+C.
class RecordingIntentCommand {
public:
    // `arguments` are those after "intent".
    static int run(const std::vector<std::string>& arguments);
    // The verbs and the ready-made shortcuts, as `Mirvak intent` alone
    // prints them.
    static std::string usage();
    // Ends a command that has spoken on the session bus: streams flushed,
    // then _exit. Qt's bus thread keeps dispatching what arrives late (the
    // bus's NameLost) while static destructors run and, once the metatype
    // registry is gone, prints "Trying to construct an instance of an
    // invalid type" into the command's errors; nothing is left to tidy.
    [[noreturn]] static void endProcess(int status);
};

} // namespace mirvak
