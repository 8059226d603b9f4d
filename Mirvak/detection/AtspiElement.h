#pragma once

#include "Mirvak/platform/AccessibilityElement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _GError GError;

namespace mirvak {

// An element of the AT-SPI tree behind the accessibility reader interface.
// The attributes map to AT-SPI as follows:
//   "AXRole"        the role name through AccessibilityRoles
//   "AXTitle"       the name; "AXDescription" the description
//   "AXHelp"        the empty text (AT-SPI has none)
//   "AXIdentifier"  the accessible id
//   "AXEnabled"     the enabled and sensitive states together
//   "AXValue"       the Text interface's text, else the name
//   "AXChildren"    the children, as AtspiBusElement (read in one call,
//                   and ahead of a walk)
//   "AXWindows"     (of an application) its children with role frame,
//                   window or dialog
//   "AXPosition", "AXSize"  the Component extents in screen pixels
//   "AXDocument"    the "URI" document attribute of the showing
//                   "document web" element under the window (one
//                   Collection query)
// The hash is that of the element's bus name and object path.
//
// Only on the AccessibilityThread.
class AtspiElement : public AccessibilityElement {
public:
    // Takes a reference of its own; nothing for a null element.
    static std::shared_ptr<AtspiElement> wrap(AtspiAccessible* accessible);
    ~AtspiElement() override;
    AtspiElement(const AtspiElement&) = delete;
    AtspiElement& operator=(const AtspiElement&) = delete;

    Read attribute(std::string_view name) const override;
    std::size_t hash() const override { return hash_; }

    AtspiAccessible* accessible() const { return accessible_; }
    // The process of the element's application; 0 when unknown.
    std::int32_t processID() const;

    // The error code a failed AT-SPI call stands for: a timeout or no reply
    // `cannotComplete`; an unknown object or service, or an application that
    // is gone, `invalidElement`; a missing interface or method
    // `attributeUnsupported`; anything else `failure`.
    static std::int32_t errorCode(const GError* error);
    // The same from the error's name and message.
    static std::int32_t errorCode(std::string_view message);
    static std::size_t hashOf(const std::string& busName, const std::string& path);

private:
    explicit AtspiElement(AtspiAccessible* accessible);
    Read text(char* value, GError* error) const;

    AtspiAccessible* accessible_;
    std::string busName_;
    std::string path_;
    std::size_t hash_ = 0;
};

} // namespace mirvak
