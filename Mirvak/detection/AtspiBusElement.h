#pragma once

#include "Mirvak/platform/AccessibilityElement.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

typedef struct DBusConnection DBusConnection;

namespace mirvak {

// An element of the AT-SPI tree (an application, a window, anything
// inside one), named by its bus name and object path and read with
// messages of its own on the connection the AccessibilityThread joined.
// Nothing of it is kept by libatspi, whose objects are known by bus name
// for the life of the process: a bus joined after another numbers its
// clients from the start again, and an element of this kind made on it
// only ever talks to it. The attributes map to AT-SPI as follows:
//   "AXRole"        the role name through AccessibilityRoles
//   "AXTitle"       the name; "AXDescription" the description
//   "AXHelp"        the empty text (AT-SPI has none)
//   "AXIdentifier"  the accessible id
//   "AXEnabled"     the enabled and sensitive states together
//   "AXValue"       the Text interface's text, else the name
//   "AXChildren"    the children, in one call
//   "AXWindows"     (of an application) its children with role frame,
//                   window or dialog, their roles asked together
//   "AXPosition", "AXSize"  the Component extents in screen pixels
//   "AXDocument"    the "URI" document attribute of the showing
//                   "document web" element under the window (one
//                   Collection query)
// Any other attribute is `attributeUnsupported`. The hash is that of the
// bus name and object path. An element belongs to the bus joined when it
// was made: once that bus is left, it answers `invalidElement`, though
// the bus joined since may have given its name to another application.
//
// Every AT-SPI call is a round trip to the application, whose reply waits
// for the application's main loop: read one after another, a browser's page
// of a few thousand nodes takes seconds. `readAhead` sends what a walk will
// ask of many elements at once and waits for the replies together, so a
// batch costs little more than one round trip; the next read of each
// attribute takes its answer (a later one asks again). A read ahead that
// ran out of time leaves the attribute to be read as usual.
//
// Only on the AccessibilityThread.
class AtspiBusElement : public AccessibilityElement {
public:
    AtspiBusElement(std::string busName, std::string path);
    ~AtspiBusElement() override;
    AtspiBusElement(const AtspiBusElement&) = delete;
    AtspiBusElement& operator=(const AtspiBusElement&) = delete;

    Read attribute(std::string_view name) const override;
    std::size_t hash() const override { return hash_; }
    void readAhead(const std::vector<AccessibilityElementRef>& elements) const override;

    const std::string& busName() const { return busName_; }
    const std::string& path() const { return path_; }

    // The children of the object at that path as elements of this kind,
    // read with one call.
    static Read children(const std::string& busName, const std::string& path);

    // The error code a failed call stands for, from the error's name and
    // message: a timeout or no reply `cannotComplete`; an unknown object
    // or service, or an application that is gone, `invalidElement`; a
    // missing interface or method `attributeUnsupported`; anything else
    // `failure`.
    static std::int32_t errorCode(std::string_view message);
    static std::size_t hashOf(const std::string& busName, const std::string& path);

private:
    enum class Call { role,
                      name,
                      description,
                      identifier,
                      states,
                      interfaces,
                      text,
                      children,
                      position,
                      size };
    struct Pending;

    Read read(Call call) const;
    Pending send(Call call) const;
    static Read receive(Pending& pending);
    Read windows() const;
    Read document() const;
    // The calls that answer an attribute, in the order they are needed.
    static std::vector<Call> callsFor(std::string_view attribute);

    // The connection it was made on (referenced); none when none was joined.
    DBusConnection* bus_ = nullptr;
    std::string busName_;
    std::string path_;
    std::size_t hash_ = 0;
    mutable std::map<Call, Read> answers_;
};

} // namespace mirvak
