#pragma once

// What a screen reader walking the accessibility tree finds focused.
#include <QAccessible>

#include <string>
#include <vector>

namespace mirvak::test {

// The nodes at and under `root` that report the focused state, each as its
// name and role ("Name (role 34)"), in the order of the walk.
inline std::vector<std::string> focusedNodes(QAccessibleInterface* root) {
    std::vector<std::string> found;
    if (!root || !root->isValid()) {
        return found;
    }
    if (root->state().focused) {
        found.push_back(root->text(QAccessible::Name).toStdString() + " (role " + std::to_string(root->role()) +
                        ")");
    }
    for (int index = 0; index < root->childCount(); ++index) {
        const std::vector<std::string> below = focusedNodes(root->child(index));
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

inline std::string focusedNode(const QString& name, QAccessible::Role role) {
    return name.toStdString() + " (role " + std::to_string(role) + ")";
}

} // namespace mirvak::test
