#include "Mirvak/detection/AtspiBusElement.h"

#include "Mirvak/detection/AccessibilityWindowWalk.h"
#include "Mirvak/detection/AtspiElement.h"
#include "Mirvak/platform/AccessibilityThread.h"
#include "MirvakCore/detection/AccessibilityRoles.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <cstring>

namespace mirvak {

namespace {

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* textInterface = "org.a11y.atspi.Text";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
// The path AT-SPI gives for "no object".
constexpr const char* nullPath = "/org/a11y/atspi/null";
// As the messaging timeout libatspi is given on the accessibility thread.
constexpr int timeoutMilliseconds = 50;

AccessibilityElement::Read failed(std::int32_t code) { return AccessibilityElement::Read{code, std::nullopt}; }

AccessibilityElement::Read value(AccessibilityValue held) {
    return AccessibilityElement::Read{axerror::success, std::move(held)};
}

bool stateHeld(const std::vector<dbus_uint32_t>& words, unsigned state) {
    const unsigned word = state / 32;
    return word < words.size() && (words[word] & (1u << (state % 32))) != 0;
}

// A string, directly or inside a variant.
std::optional<std::string> stringIn(DBusMessageIter* iter) {
    if (dbus_message_iter_get_arg_type(iter) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iter, &inner);
        return stringIn(&inner);
    }
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRING) {
        return std::nullopt;
    }
    const char* text = nullptr;
    dbus_message_iter_get_basic(iter, &text);
    return std::string(text != nullptr ? text : "");
}

} // namespace

struct AtspiBusElement::Pending {
    DBusPendingCall* call = nullptr;
    Call what = Call::role;
    std::string busName;
};

AtspiBusElement::AtspiBusElement(std::string busName, std::string path)
    : busName_(std::move(busName)), path_(std::move(path)), hash_(AtspiElement::hashOf(busName_, path_)) {}

std::vector<AtspiBusElement::Call> AtspiBusElement::callsFor(std::string_view attribute) {
    if (attribute == "AXRole") {
        return {Call::role};
    }
    if (attribute == "AXTitle") {
        return {Call::name};
    }
    if (attribute == "AXDescription") {
        return {Call::description};
    }
    if (attribute == "AXIdentifier") {
        return {Call::identifier};
    }
    if (attribute == "AXEnabled") {
        return {Call::states};
    }
    if (attribute == "AXValue") {
        return {Call::interfaces, Call::text, Call::name};
    }
    if (attribute == "AXChildren") {
        return {Call::children};
    }
    return {};
}

AccessibilityElement::Read AtspiBusElement::attribute(std::string_view name) const {
    if (name == "AXHelp") {
        return value(std::string());
    }
    const std::vector<Call> calls = callsFor(name);
    if (calls.empty()) {
        return failed(axerror::attributeUnsupported);
    }
    // An answer read ahead serves one read: a later one asks again.
    const auto get = [this](Call call) {
        const auto found = answers_.find(call);
        if (found == answers_.end()) {
            return read(call);
        }
        Read answer = std::move(found->second);
        answers_.erase(found);
        return answer;
    };
    if (name == "AXValue") {
        // The Text interface's text, else the name. Asked of an object
        // without it, some toolkits answer that the object is unknown.
        const Read interfaces = get(Call::interfaces);
        const bool text = interfaces.value && std::holds_alternative<bool>(*interfaces.value) &&
                          std::get<bool>(*interfaces.value);
        // The other answer, if read ahead, is not one to keep.
        answers_.erase(text ? Call::name : Call::text);
        return get(text ? Call::text : Call::name);
    }
    if (name == "AXEnabled") {
        const Read states = get(Call::states);
        return states.error == axerror::success ? states : failed(axerror::noValue);
    }
    return get(calls.front());
}

AccessibilityElement::Read AtspiBusElement::read(Call call) const {
    Pending pending = send(call);
    return receive(pending);
}

AtspiBusElement::Pending AtspiBusElement::send(Call call) const {
    Pending pending;
    pending.what = call;
    pending.busName = busName_;
    DBusConnection* bus = AccessibilityThread::joinedBus();
    if (bus == nullptr) {
        return pending;
    }
    DBusMessage* message = nullptr;
    const auto property = [&](const char* name) {
        message = dbus_message_new_method_call(busName_.c_str(), path_.c_str(), propertiesInterface, "Get");
        const char* interface = accessibleInterface;
        dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    };
    switch (call) {
    case Call::role:
        message = dbus_message_new_method_call(busName_.c_str(), path_.c_str(), accessibleInterface, "GetRole");
        break;
    case Call::name:
        property("Name");
        break;
    case Call::description:
        property("Description");
        break;
    case Call::identifier:
        property("AccessibleId");
        break;
    case Call::states:
        message = dbus_message_new_method_call(busName_.c_str(), path_.c_str(), accessibleInterface, "GetState");
        break;
    case Call::text: {
        message = dbus_message_new_method_call(busName_.c_str(), path_.c_str(), textInterface, "GetText");
        const dbus_int32_t start = 0;
        const dbus_int32_t end = -1; // to the end of the text
        dbus_message_append_args(message, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end, DBUS_TYPE_INVALID);
        break;
    }
    case Call::children:
        message = dbus_message_new_method_call(busName_.c_str(), path_.c_str(), accessibleInterface, "GetChildren");
        break;
    case Call::interfaces:
        message = dbus_message_new_method_call(busName_.c_str(), path_.c_str(), accessibleInterface, "GetInterfaces");
        break;
    }
    if (message == nullptr) {
        return pending;
    }
    if (!dbus_connection_send_with_reply(bus, message, &pending.call, timeoutMilliseconds)) {
        pending.call = nullptr;
    }
    dbus_message_unref(message);
    return pending;
}

AccessibilityElement::Read AtspiBusElement::receive(Pending& pending) {
    if (pending.call == nullptr) {
        return failed(axerror::failure);
    }
    dbus_pending_call_block(pending.call);
    DBusMessage* reply = dbus_pending_call_steal_reply(pending.call);
    dbus_pending_call_unref(pending.call);
    pending.call = nullptr;
    if (reply == nullptr) {
        return failed(axerror::cannotComplete);
    }
    Read result = failed(axerror::failure);
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        DBusError error;
        dbus_error_init(&error);
        dbus_set_error_from_message(&error, reply);
        const std::string text = std::string(error.name != nullptr ? error.name : "") + ": " +
                                 (error.message != nullptr ? error.message : "");
        dbus_error_free(&error);
        dbus_message_unref(reply);
        return failed(AtspiElement::errorCode(text));
    }
    DBusMessageIter iter;
    if (!dbus_message_iter_init(reply, &iter)) {
        dbus_message_unref(reply);
        return failed(axerror::noValue);
    }
    switch (pending.what) {
    case Call::role:
        if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_UINT32) {
            dbus_uint32_t role = 0;
            dbus_message_iter_get_basic(&iter, &role);
            char* name = atspi_role_get_name(static_cast<AtspiRole>(role));
            result = name != nullptr ? value(AccessibilityRoles::axRole(name)) : failed(axerror::noValue);
            g_free(name);
        }
        break;
    case Call::name:
    case Call::description:
    case Call::identifier:
    case Call::text:
        if (std::optional<std::string> text = stringIn(&iter)) {
            result = value(std::move(*text));
        }
        break;
    case Call::states:
        if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
            DBusMessageIter words;
            dbus_message_iter_recurse(&iter, &words);
            std::vector<dbus_uint32_t> held;
            while (dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32) {
                dbus_uint32_t word = 0;
                dbus_message_iter_get_basic(&words, &word);
                held.push_back(word);
                dbus_message_iter_next(&words);
            }
            result = value(stateHeld(held, ATSPI_STATE_ENABLED) && stateHeld(held, ATSPI_STATE_SENSITIVE));
        }
        break;
    case Call::interfaces:
        if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
            DBusMessageIter names;
            dbus_message_iter_recurse(&iter, &names);
            bool text = false;
            while (dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING) {
                const char* name = nullptr;
                dbus_message_iter_get_basic(&names, &name);
                text = text || (name != nullptr && std::strcmp(name, textInterface) == 0);
                dbus_message_iter_next(&names);
            }
            // Whether the object has the Text interface.
            result = value(text);
        }
        break;
    case Call::children:
        if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
            DBusMessageIter entries;
            dbus_message_iter_recurse(&iter, &entries);
            std::vector<AccessibilityElementRef> children;
            while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_STRUCT) {
                DBusMessageIter entry;
                dbus_message_iter_recurse(&entries, &entry);
                const char* bus = nullptr;
                const char* path = nullptr;
                if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
                    dbus_message_iter_get_basic(&entry, &bus);
                    dbus_message_iter_next(&entry);
                }
                if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_OBJECT_PATH) {
                    dbus_message_iter_get_basic(&entry, &path);
                }
                if (bus != nullptr && path != nullptr && std::strcmp(path, nullPath) != 0) {
                    // An empty bus name is the sender's own.
                    children.push_back(
                        std::make_shared<AtspiBusElement>(*bus != '\0' ? bus : pending.busName, path));
                }
                dbus_message_iter_next(&entries);
            }
            result = value(std::move(children));
        }
        break;
    }
    dbus_message_unref(reply);
    return result;
}

AccessibilityElement::Read AtspiBusElement::children(const std::string& busName, const std::string& path) {
    return AtspiBusElement(busName, path).attribute("AXChildren");
}

void AtspiBusElement::readAhead(const std::vector<AccessibilityElementRef>& elements) const {
    struct Asked {
        const AtspiBusElement* element;
        Pending pending;
    };
    const auto ask = [](const std::vector<std::pair<const AtspiBusElement*, Call>>& calls) {
        std::vector<Asked> asked;
        asked.reserve(calls.size());
        for (const auto& [element, call] : calls) {
            if (!element->answers_.contains(call)) {
                asked.push_back(Asked{element, element->send(call)});
            }
        }
        if (DBusConnection* bus = AccessibilityThread::joinedBus()) {
            dbus_connection_flush(bus);
        }
        for (Asked& one : asked) {
            const Call call = one.pending.what;
            Read answer = receive(one.pending);
            // A read that ran out of time is tried again when it is asked
            // for, on its own.
            if (answer.error != axerror::cannotComplete) {
                one.element->answers_.emplace(call, std::move(answer));
            }
        }
    };

    std::vector<const AtspiBusElement*> ours;
    for (const AccessibilityElementRef& element : elements) {
        if (const auto* bus = dynamic_cast<const AtspiBusElement*>(element.get())) {
            ours.push_back(bus);
        }
    }
    // Every element's role and children; then what its role asks for.
    std::vector<std::pair<const AtspiBusElement*, Call>> first;
    for (const AtspiBusElement* element : ours) {
        first.emplace_back(element, Call::role);
        first.emplace_back(element, Call::children);
    }
    ask(first);
    std::vector<std::pair<const AtspiBusElement*, Call>> second;
    std::vector<const AtspiBusElement*> texts;
    for (const AtspiBusElement* element : ours) {
        const auto role = element->answers_.find(Call::role);
        if (role == element->answers_.end() || !role->second.value ||
            !std::holds_alternative<std::string>(*role->second.value)) {
            continue;
        }
        const std::string& name = std::get<std::string>(*role->second.value);
        const auto among = [&](const std::vector<std::string>& roles) {
            return std::find(roles.begin(), roles.end(), name) != roles.end();
        };
        if (among(AccessibilityWindowWalk::controlRoles())) {
            for (Call call : {Call::name, Call::description, Call::identifier, Call::states}) {
                second.emplace_back(element, call);
            }
        } else if (among(AccessibilityWindowWalk::textRoles())) {
            second.emplace_back(element, Call::interfaces);
            second.emplace_back(element, Call::name);
            texts.push_back(element);
        }
    }
    ask(second);
    // The text of those that have the Text interface.
    std::vector<std::pair<const AtspiBusElement*, Call>> third;
    for (const AtspiBusElement* element : texts) {
        const auto interfaces = element->answers_.find(Call::interfaces);
        if (interfaces != element->answers_.end() && interfaces->second.value &&
            std::holds_alternative<bool>(*interfaces->second.value) && std::get<bool>(*interfaces->second.value)) {
            third.emplace_back(element, Call::text);
        }
    }
    ask(third);
}

} // namespace mirvak
