#pragma once

// An in-memory accessibility tree behind the element interface the AT-SPI
// backend implements, for the readers' rules without a desktop.
#include "Mirvak/platform/AccessibilityElement.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak::test {

using Read = AccessibilityElement::Read;

// What a walk asked of the nodes, in order: a read of an attribute, or a
// batch of nodes announced to be read next.
struct Asked {
    std::vector<std::size_t> announced; // empty for a read
    std::size_t read = 0;
};
inline std::vector<Asked> asked;

// An element whose attributes are given; any other attribute is not
// supported. Its hash is its number, so two nodes with one number are one
// element reached twice.
class Node : public AccessibilityElement {
public:
    Node(std::size_t number, std::map<std::string, Read> attributes)
        : number_(number), attributes_(std::move(attributes)) {}
    Read attribute(std::string_view name) const override {
        asked.push_back(Asked{{}, number_});
        const auto found = attributes_.find(std::string(name));
        return found == attributes_.end() ? Read{axerror::attributeUnsupported, std::nullopt} : found->second;
    }
    std::size_t hash() const override { return number_; }
    void readAhead(const std::vector<AccessibilityElementRef>& elements) const override {
        Asked batch;
        for (const AccessibilityElementRef& element : elements) {
            batch.announced.push_back(element->hash());
        }
        asked.push_back(std::move(batch));
    }

private:
    std::size_t number_;
    std::map<std::string, Read> attributes_;
};

inline Read text(std::string value) { return Read{axerror::success, AccessibilityValue(std::move(value))}; }
inline Read flag(bool value) { return Read{axerror::success, AccessibilityValue(value)}; }
inline Read error(std::int32_t code) { return Read{code, std::nullopt}; }
inline Read none() { return Read{axerror::success, std::nullopt}; }
inline Read children(std::vector<AccessibilityElementRef> list) {
    return Read{axerror::success, AccessibilityValue(std::move(list))};
}

// A node of `role` with the attributes given, numbered afresh.
inline AccessibilityElementRef node(std::string role, std::map<std::string, Read> attributes = {}) {
    static std::size_t nextNumber = 1000;
    attributes.emplace("AXRole", text(std::move(role)));
    return std::make_shared<Node>(++nextNumber, std::move(attributes));
}

inline AccessibilityElementRef window(std::vector<AccessibilityElementRef> list) {
    return node("AXWindow", {{"AXChildren", children(std::move(list))}});
}

} // namespace mirvak::test
