#pragma once

#include <QObject>

namespace mirvak::test {

// Counts a D-Bus signal it is connected to (QDBusConnection::connect takes
// a slot, not a function).
class IconSignals : public QObject {
    Q_OBJECT

public:
    int count = 0;

public slots:
    void received() { ++count; }
};

} // namespace mirvak::test
