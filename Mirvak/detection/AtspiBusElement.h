#pragma once

#include "Mirvak/platform/AccessibilityElement.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// An element inside a window of the AT-SPI tree, named by its bus name and
// object path and read with messages of its own on the accessibility bus,
// with the attributes of AtspiElement that a window's tree needs: "AXRole",
// "AXTitle", "AXDescription", "AXHelp", "AXIdentifier", "AXEnabled",
// "AXValue" and "AXChildren" (the children, in one call); any other
// attribute is `attributeUnsupported`.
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

    Read attribute(std::string_view name) const override;
    std::size_t hash() const override { return hash_; }
    void readAhead(const std::vector<AccessibilityElementRef>& elements) const override;

    // The children of the object at that path as elements of this kind,
    // read with one call.
    static Read children(const std::string& busName, const std::string& path);

private:
    enum class Call { role,
                      name,
                      description,
                      identifier,
                      states,
                      interfaces,
                      text,
                      children };
    struct Pending;

    Read read(Call call) const;
    Pending send(Call call) const;
    static Read receive(Pending& pending);
    // The calls that answer an attribute, in the order they are needed.
    static std::vector<Call> callsFor(std::string_view attribute);

    std::string busName_;
    std::string path_;
    std::size_t hash_ = 0;
    mutable std::map<Call, Read> answers_;
};

} // namespace mirvak
