#include "Mirvak/detection/AtspiBusElement.h"

#include "Mirvak/detection/AccessibilityWindowWalk.h"
#include "Mirvak/platform/AccessibilityThread.h"
#include "MirvakCore/detection/AccessibilityRoles.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace mirvak {

namespace {

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* textInterface = "org.a11y.atspi.Text";
constexpr const char* componentInterface = "org.a11y.atspi.Component";
constexpr const char* collectionInterface = "org.a11y.atspi.Collection";
constexpr const char* documentInterface = "org.a11y.atspi.Document";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
// The path AT-SPI gives for "no object".
constexpr const char* nullPath = "/org/a11y/atspi/null";
// As the messaging timeout libatspi is given on the accessibility thread.
constexpr int timeoutMilliseconds = 50;

AccessibilityElement::Read failed(std::int32_t code) { return AccessibilityElement::Read{code, std::nullopt}; }

AccessibilityElement::Read value(AccessibilityValue held) {
    return AccessibilityElement::Read{axerror::success, std::move(held)};
}

bool mentions(std::string_view message, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (message.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The error a reply stands for, "name: message".
std::string errorText(DBusMessage* reply) {
    DBusError error;
    dbus_error_init(&error);
    dbus_set_error_from_message(&error, reply);
    std::string text = std::string(error.name != nullptr ? error.name : "") + ": " +
                       (error.message != nullptr ? error.message : "");
    dbus_error_free(&error);
    return text;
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
    // Made on a bus left since.
    bool gone = false;
    Call what = Call::role;
    std::string busName;
};

AtspiBusElement::AtspiBusElement(std::string busName, std::string path)
    : bus_(AccessibilityThread::joinedBus()), busName_(std::move(busName)), path_(std::move(path)),
      hash_(hashOf(busName_, path_)) {
    if (bus_ != nullptr) {
        dbus_connection_ref(bus_);
    }
}

AtspiBusElement::~AtspiBusElement() {
    if (bus_ != nullptr) {
        dbus_connection_unref(bus_);
    }
}

std::size_t AtspiBusElement::hashOf(const std::string& busName, const std::string& path) {
    return std::hash<std::string>{}(busName + '\n' + path);
}

std::int32_t AtspiBusElement::errorCode(std::string_view message) {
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
    if (attribute == "AXPosition") {
        return {Call::position};
    }
    if (attribute == "AXSize") {
        return {Call::size};
    }
    return {};
}

AccessibilityElement::Read AtspiBusElement::attribute(std::string_view name) const {
    if (name == "AXHelp") {
        return value(std::string());
    }
    if (name == "AXWindows") {
        return windows();
    }
    if (name == "AXDocument") {
        return document();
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
    if (bus == nullptr || bus != bus_) {
        pending.gone = bus != nullptr;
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
    case Call::position:
    case Call::size: {
        message = dbus_message_new_method_call(busName_.c_str(), path_.c_str(), componentInterface, "GetExtents");
        const dbus_uint32_t screen = ATSPI_COORD_TYPE_SCREEN;
        dbus_message_append_args(message, DBUS_TYPE_UINT32, &screen, DBUS_TYPE_INVALID);
        break;
    }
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
        return failed(pending.gone ? axerror::invalidElement : axerror::failure);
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
        const std::string text = errorText(reply);
        dbus_message_unref(reply);
        return failed(errorCode(text));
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
    case Call::position:
    case Call::size:
        // (x, y, width, height)
        if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRUCT) {
            DBusMessageIter fields;
            dbus_message_iter_recurse(&iter, &fields);
            std::vector<dbus_int32_t> rect;
            while (dbus_message_iter_get_arg_type(&fields) == DBUS_TYPE_INT32) {
                dbus_int32_t field = 0;
                dbus_message_iter_get_basic(&fields, &field);
                rect.push_back(field);
                dbus_message_iter_next(&fields);
            }
            if (rect.size() == 4) {
                result = pending.what == Call::position ? value(AccessibilityPoint{double(rect[0]), double(rect[1])})
                                                        : value(AccessibilitySize{double(rect[2]), double(rect[3])});
            }
        }
        break;
    }
    dbus_message_unref(reply);
    return result;
}

AccessibilityElement::Read AtspiBusElement::windows() const {
    Read children = read(Call::children);
    if (children.error != axerror::success || !children.value ||
        !std::holds_alternative<std::vector<AccessibilityElementRef>>(*children.value)) {
        return children.error != axerror::success ? children : failed(axerror::noValue);
    }
    const auto& all = std::get<std::vector<AccessibilityElementRef>>(*children.value);
    // Their roles asked together: one round trip rather than one each.
    std::vector<Pending> roles;
    roles.reserve(all.size());
    for (const AccessibilityElementRef& child : all) {
        roles.push_back(static_cast<const AtspiBusElement&>(*child).send(Call::role));
    }
    if (DBusConnection* bus = AccessibilityThread::joinedBus()) {
        dbus_connection_flush(bus);
    }
    std::vector<AccessibilityElementRef> result;
    for (std::size_t index = 0; index < all.size(); ++index) {
        const Read role = receive(roles[index]);
        if (role.value && std::holds_alternative<std::string>(*role.value) &&
            std::get<std::string>(*role.value) == "AXWindow") {
            result.push_back(all[index]);
        }
    }
    return value(std::move(result));
}

AccessibilityElement::Read AtspiBusElement::document() const {
    DBusConnection* bus = AccessibilityThread::joinedBus();
    if (bus == nullptr || bus != bus_) {
        return failed(bus != nullptr ? axerror::invalidElement : axerror::failure);
    }
    // One answer, or the error it stands for.
    const auto call = [bus](DBusMessage* message, DBusMessage*& reply) -> std::int32_t {
        DBusError error;
        dbus_error_init(&error);
        reply = dbus_connection_send_with_reply_and_block(bus, message, timeoutMilliseconds, &error);
        dbus_message_unref(message);
        if (reply == nullptr) {
            const std::int32_t code = errorCode(std::string(error.name != nullptr ? error.name : "") + ": " +
                                                (error.message != nullptr ? error.message : ""));
            dbus_error_free(&error);
            return code;
        }
        return axerror::success;
    };

    // The first showing "document web" element, in the tree's order: the
    // match rule (states, their match, attributes, their match, roles,
    // their match, interfaces, their match, inverted), as bit sets of
    // 32-bit words.
    DBusMessage* query =
        dbus_message_new_method_call(busName_.c_str(), path_.c_str(), collectionInterface, "GetMatches");
    DBusMessageIter args;
    dbus_message_iter_init_append(query, &args);
    DBusMessageIter rule;
    dbus_message_iter_open_container(&args, DBUS_TYPE_STRUCT, nullptr, &rule);
    const auto bits = [&rule](unsigned words, unsigned bit) {
        DBusMessageIter array;
        dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "i", &array);
        for (unsigned word = 0; word < words; ++word) {
            const dbus_int32_t held = word == bit / 32 ? static_cast<dbus_int32_t>(1u << (bit % 32)) : 0;
            dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &held);
        }
        dbus_message_iter_close_container(&rule, &array);
    };
    const auto match = [&rule](dbus_int32_t type) { dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &type); };
    bits(2, ATSPI_STATE_SHOWING);
    match(ATSPI_Collection_MATCH_ALL);
    DBusMessageIter attributes;
    dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "{ss}", &attributes);
    dbus_message_iter_close_container(&rule, &attributes);
    match(ATSPI_Collection_MATCH_ALL);
    bits(4, ATSPI_ROLE_DOCUMENT_WEB);
    match(ATSPI_Collection_MATCH_ANY);
    DBusMessageIter interfaces;
    dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "s", &interfaces);
    dbus_message_iter_close_container(&rule, &interfaces);
    match(ATSPI_Collection_MATCH_ALL);
    const dbus_bool_t invert = FALSE;
    dbus_message_iter_append_basic(&rule, DBUS_TYPE_BOOLEAN, &invert);
    dbus_message_iter_close_container(&args, &rule);
    const dbus_uint32_t order = ATSPI_Collection_SORT_ORDER_CANONICAL;
    const dbus_int32_t count = 1;
    const dbus_bool_t traverse = TRUE;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &order);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &count);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_BOOLEAN, &traverse);

    DBusMessage* reply = nullptr;
    if (const std::int32_t code = call(query, reply); code != axerror::success) {
        return failed(code);
    }
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        const std::int32_t code = errorCode(errorText(reply));
        dbus_message_unref(reply);
        return failed(code);
    }
    // a(so): the matches' bus names and paths.
    std::string documentBus;
    std::string documentPath;
    DBusMessageIter iter;
    if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
        DBusMessageIter entries;
        dbus_message_iter_recurse(&iter, &entries);
        if (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_STRUCT) {
            DBusMessageIter entry;
            dbus_message_iter_recurse(&entries, &entry);
            const char* name = nullptr;
            const char* path = nullptr;
            if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
                dbus_message_iter_get_basic(&entry, &name);
                dbus_message_iter_next(&entry);
            }
            if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_OBJECT_PATH) {
                dbus_message_iter_get_basic(&entry, &path);
            }
            if (name != nullptr && path != nullptr && std::strcmp(path, nullPath) != 0) {
                documentBus = *name != '\0' ? name : busName_;
                documentPath = path;
            }
        }
    }
    dbus_message_unref(reply);
    if (documentPath.empty()) {
        return failed(axerror::noValue);
    }
    DBusMessage* ask = dbus_message_new_method_call(documentBus.c_str(), documentPath.c_str(), documentInterface,
                                                    "GetAttributeValue");
    const char* uri = "URI";
    dbus_message_append_args(ask, DBUS_TYPE_STRING, &uri, DBUS_TYPE_INVALID);
    if (const std::int32_t code = call(ask, reply); code != axerror::success) {
        return failed(code);
    }
    Read result = failed(axerror::noValue);
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        result = failed(errorCode(errorText(reply)));
    } else if (dbus_message_iter_init(reply, &iter)) {
        if (std::optional<std::string> text = stringIn(&iter)) {
            result = value(std::move(*text));
        }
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
