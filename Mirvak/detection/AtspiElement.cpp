#include "Mirvak/detection/AtspiElement.h"

#include "Mirvak/detection/AtspiBusElement.h"

#include "MirvakCore/detection/AccessibilityRoles.h"

#include <atspi/atspi.h>

#include <functional>
#include <string_view>
#include <vector>

namespace mirvak {
namespace {

struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() {
        if (error != nullptr) {
            g_error_free(error);
        }
    }
    GError** out() { return &error; }
};

bool mentions(std::string_view message, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (message.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

AccessibilityElement::Read failed(std::int32_t code) { return AccessibilityElement::Read{code, std::nullopt}; }

AccessibilityElement::Read value(AccessibilityValue held) {
    return AccessibilityElement::Read{axerror::success, std::move(held)};
}

// Enabled and sensitive, from one read of the state set; nothing when the
// set cannot be read.
std::optional<bool> enabledAndSensitive(AtspiAccessible* accessible) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (states == nullptr) {
        return std::nullopt;
    }
    const bool result =
        atspi_state_set_contains(states, ATSPI_STATE_ENABLED) && atspi_state_set_contains(states, ATSPI_STATE_SENSITIVE);
    g_object_unref(states);
    return result;
}

bool isWindowRole(AtspiRole role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

} // namespace

std::shared_ptr<AtspiElement> AtspiElement::wrap(AtspiAccessible* accessible) {
    if (accessible == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<AtspiElement>(new AtspiElement(accessible));
}

AtspiElement::AtspiElement(AtspiAccessible* accessible)
    : accessible_(static_cast<AtspiAccessible*>(g_object_ref(accessible))) {
    const AtspiObject* object = ATSPI_OBJECT(accessible_);
    busName_ = object->app != nullptr && object->app->bus_name != nullptr ? object->app->bus_name : "";
    path_ = object->path != nullptr ? object->path : "";
    hash_ = hashOf(busName_, path_);
}

AtspiElement::~AtspiElement() { g_object_unref(accessible_); }

std::size_t AtspiElement::hashOf(const std::string& busName, const std::string& path) {
    return std::hash<std::string>{}(busName + '\n' + path);
}

std::int32_t AtspiElement::processID() const {
    GErrorHolder error;
    const guint pid = atspi_accessible_get_process_id(accessible_, error.out());
    return error.error != nullptr ? 0 : static_cast<std::int32_t>(pid);
}

std::int32_t AtspiElement::errorCode(const GError* error) {
    if (error == nullptr) {
        return axerror::noValue;
    }
    return errorCode(error->message != nullptr ? error->message : "");
}

std::int32_t AtspiElement::errorCode(std::string_view message) {
    if (mentions(message, {"Did not receive a reply", "imed out", "imeout", "NoReply", "appears to be hung"})) {
        return axerror::cannotComplete;
    }
    if (mentions(message, {"no longer exists", "nknown object", "UnknownObject", "not provided by any",
                           "ServiceUnknown", "does not exist", "was not provided", "Disconnected"})) {
        return axerror::invalidElement;
    }
    if (mentions(message, {"nterface", "nknown method", "UnknownMethod", "No such method"})) {
        return axerror::attributeUnsupported;
    }
    return axerror::failure;
}

AccessibilityElement::Read AtspiElement::text(char* held, GError* error) const {
    if (error != nullptr) {
        g_free(held);
        return failed(errorCode(error));
    }
    if (held == nullptr) {
        return failed(axerror::noValue);
    }
    std::string result = held;
    g_free(held);
    return value(std::move(result));
}

AccessibilityElement::Read AtspiElement::attribute(std::string_view name) const {
    GErrorHolder error;
    if (name == "AXRole") {
        char* role = atspi_accessible_get_role_name(accessible_, error.out());
        if (error.error == nullptr && role != nullptr) {
            std::string mapped = AccessibilityRoles::axRole(role);
            g_free(role);
            return value(std::move(mapped));
        }
        return text(role, error.error);
    }
    if (name == "AXTitle") {
        return text(atspi_accessible_get_name(accessible_, error.out()), error.error);
    }
    if (name == "AXDescription") {
        return text(atspi_accessible_get_description(accessible_, error.out()), error.error);
    }
    if (name == "AXHelp") {
        return value(std::string());
    }
    if (name == "AXIdentifier") {
        return text(atspi_accessible_get_accessible_id(accessible_, error.out()), error.error);
    }
    if (name == "AXEnabled") {
        const std::optional<bool> enabled = enabledAndSensitive(accessible_);
        if (!enabled) {
            return failed(axerror::noValue);
        }
        return value(*enabled);
    }
    if (name == "AXValue") {
        if (AtspiText* textInterface = atspi_accessible_get_text_iface(accessible_)) {
            const gint count = atspi_text_get_character_count(textInterface, error.out());
            Read read = error.error != nullptr
                            ? failed(errorCode(error.error))
                            : text(atspi_text_get_text(textInterface, 0, count, error.out()), error.error);
            g_object_unref(textInterface);
            return read;
        }
        return text(atspi_accessible_get_name(accessible_, error.out()), error.error);
    }
    if (name == "AXChildren") {
        return AtspiBusElement::children(busName_, path_);
    }
    if (name == "AXWindows") {
        const gint count = atspi_accessible_get_child_count(accessible_, error.out());
        if (error.error != nullptr) {
            return failed(errorCode(error.error));
        }
        std::vector<AccessibilityElementRef> children;
        for (gint index = 0; index < count; ++index) {
            GErrorHolder childError;
            AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible_, index, childError.out());
            if (childError.error != nullptr) {
                if (child != nullptr) {
                    g_object_unref(child);
                }
                return failed(errorCode(childError.error));
            }
            if (child == nullptr) {
                continue;
            }
            GErrorHolder roleError;
            const bool window = isWindowRole(atspi_accessible_get_role(child, roleError.out()));
            if (window && roleError.error == nullptr) {
                children.push_back(wrap(child));
            }
            g_object_unref(child);
        }
        return value(std::move(children));
    }
    if (name == "AXPosition" || name == "AXSize") {
        AtspiComponent* component = atspi_accessible_get_component_iface(accessible_);
        if (component == nullptr) {
            return failed(axerror::attributeUnsupported);
        }
        AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, error.out());
        g_object_unref(component);
        if (error.error != nullptr || rect == nullptr) {
            g_free(rect);
            return failed(errorCode(error.error));
        }
        Read read = name == "AXPosition" ? value(AccessibilityPoint{double(rect->x), double(rect->y)})
                                         : value(AccessibilitySize{double(rect->width), double(rect->height)});
        g_free(rect);
        return read;
    }
    if (name == "AXDocument") {
        AtspiCollection* collection = atspi_accessible_get_collection_iface(accessible_);
        if (collection == nullptr) {
            return failed(axerror::attributeUnsupported);
        }
        AtspiStateSet* showing = atspi_state_set_new(nullptr);
        atspi_state_set_add(showing, ATSPI_STATE_SHOWING);
        GArray* roles = g_array_new(FALSE, FALSE, sizeof(gint));
        const gint documentRole = ATSPI_ROLE_DOCUMENT_WEB;
        g_array_append_val(roles, documentRole);
        AtspiMatchRule* rule = atspi_match_rule_new(showing, ATSPI_Collection_MATCH_ALL, nullptr,
                                                    ATSPI_Collection_MATCH_ALL, roles, ATSPI_Collection_MATCH_ANY,
                                                    nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
        GArray* matches =
            atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, error.out());
        g_object_unref(rule);
        g_array_free(roles, TRUE);
        g_object_unref(showing);
        g_object_unref(collection);
        if (error.error != nullptr || matches == nullptr) {
            if (matches != nullptr) {
                g_array_free(matches, TRUE);
            }
            return failed(errorCode(error.error));
        }
        Read read = failed(axerror::noValue);
        if (matches->len > 0) {
            AtspiAccessible* document = g_array_index(matches, AtspiAccessible*, 0);
            if (AtspiDocument* documentInterface = atspi_accessible_get_document_iface(document)) {
                GErrorHolder uriError;
                char attributeName[] = "URI";
                read = text(atspi_document_get_document_attribute_value(documentInterface, attributeName,
                                                                        uriError.out()),
                            uriError.error);
                g_object_unref(documentInterface);
            }
        }
        for (guint index = 0; index < matches->len; ++index) {
            g_object_unref(g_array_index(matches, AtspiAccessible*, index));
        }
        g_array_free(matches, TRUE);
        return read;
    }
    return failed(axerror::attributeUnsupported);
}

} // namespace mirvak
