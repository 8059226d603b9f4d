#pragma once

// Ending a thread that served a fake desktop service's object (a file
// manager, a portal, a notification service on a private bus) and freeing
// the object.
#include <QObject>
#include <QThread>

namespace mirvak::test {

// Quits `thread`, waits for it and then deletes `served`, an object that
// lived in it. A deleteLater queued to the thread just before its quit was
// run only when the thread's loop took the call before it saw the quit; a
// thread busy at that moment (answering a call on a loaded machine) ended
// with the call untaken, and the object and its messages leaked. Once the
// thread has ended nothing runs in the object, so it is freed here.
inline void endServingThread(QThread& thread, QObject* served) {
    thread.quit();
    thread.wait();
    delete served;
}

} // namespace mirvak::test
