/*
 * Lists the X server's windows and takes pictures of them on a private thread pool, then brings
 * each answer back to the GUI thread through the shared State. A listing is filtered, named and
 * sorted on a worker; its posted half records the ids for the whole process, replaces
 * windowsByID_, fills in theme icons and calls the caller. A preview looks its window up in
 * windowsByID_ before a job starts, so a listing must have been delivered first. That map is read
 * and written on the GUI thread alone and needs no lock, while the process-wide id set has its own
 * mutex.
 */
#include "Mirvak/recording/SystemWindowPickerSource.h"

#include "Mirvak/onboarding/ScreenSourceProbe.h"
#include "Mirvak/recording/DesktopApplicationIndex.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QThreadPool>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>

namespace mirvak {

// Where worker threads hand their answers to the GUI thread: the context
// object lives there and is taken away, under the lock, before the source
// goes, so an answer posted later is dropped instead of reaching a
// destroyed source.
struct SystemWindowPickerSource::State {
    std::mutex mutex;
    QObject* context = nullptr;

    // The lock is held from the null check until the call is queued, so the destructor cannot
    // delete the context in between. The call itself runs later from the event loop, without this
    // mutex, and a queued call never runs inside post() even when posted from the GUI thread.
    void post(std::function<void()> call) {
        std::lock_guard lock(mutex);
        if (context != nullptr) {
            QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
        }
    }
};

namespace {

// The ids every listing of this process showed. An X client takes a fresh
// id from its own range for each new window, so an id once listed names
// that window, in practice, for the life of the process.
struct ListedWindows {
    std::mutex mutex;
    std::set<std::uint32_t> ids;
};

// One set serves every source in the process. It is built on first use, which the language makes
// thread-safe, but its ids may only be touched with its mutex held.
ListedWindows& listedWindows() {
    static ListedWindows listed;
    return listed;
}

// Copies the rows into an image that owns its pixels, so the picture may go afterwards. The pixels
// must be packed row by row without gaps: in a picture 300 wide, row 2 starts at element 600. The
// format must use 32 bits per pixel, since each row is written as 32-bit values.
QImage imageOf(const WindowPicture& picture, QImage::Format format) {
    QImage image(picture.width, picture.height, format);
    for (int y = 0; y < picture.height; ++y) {
        std::copy_n(picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width),
                    picture.width, reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    }
    return image;
}

// A theme icon name or an icon file, drawn for a 26-point row on a
// high-density screen.
QImage themeIcon(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    const QString text = QString::fromStdString(name);
    // An absolute path is loaded as a file; anything else is looked up by name in the current icon
    // theme.
    const QIcon icon = text.startsWith('/') ? QIcon(text) : QIcon::fromTheme(text);
    if (icon.isNull()) {
        return {};
    }
    const int side = 2 * SystemWindowPickerSource::iconSide;
    return icon.pixmap(QSize(side, side)).toImage();
}

} // namespace

SystemWindowPickerSource::SystemWindowPickerSource(std::int64_t ownProcessID)
    : state_(std::make_shared<State>()), pool_(std::make_unique<QThreadPool>()),
      ownProcessID_(ownProcessID != 0 ? ownProcessID : static_cast<std::int64_t>(::getpid())) {
    // A QObject belongs to the thread that creates it, so building the source on the GUI thread is
    // what makes posted answers run there.
    state_->context = new QObject();
    pool_->setMaxThreadCount(4);
    // Scaling pictures is the heavy part; the GUI thread comes first.
    pool_->setThreadPriority(QThread::LowPriority);
}

SystemWindowPickerSource::~SystemWindowPickerSource() {
    QObject* context = nullptr;
    {
        // The context goes first: from here on a finishing job posts nothing, and deleting the
        // object discards calls already queued for it, which would otherwise write to this source.
        // After that, jobs not yet started are dropped and running ones are waited for.
        std::lock_guard lock(state_->mutex);
        std::swap(context, state_->context);
    }
    delete context;
    pool_->clear();
    pool_->waitForDone();
}

bool SystemWindowPickerSource::hasListed(std::uint32_t windowID) const {
    ListedWindows& listed = listedWindows();
    std::lock_guard lock(listed.mutex);
    return listed.ids.contains(windowID);
}

// The size limits are strict: 100 × 400 is refused, 101 × 101 passes. A process id of 0 stands for
// an unknown process.
bool SystemWindowPickerSource::offers(const CapturableWindow& window, std::int64_t ownProcessID) {
    return window.processID != 0 && window.processID != ownProcessID && window.normalType && window.width > 100 &&
           window.height > 100 && window.viewable && !window.skipsTaskbar;
}

QSize SystemWindowPickerSource::previewSize(int width, int height) {
    // The smaller ratio wins, so both sides fit: 1280 × 960 gives min(0.5, 0.375) and becomes 480
    // × 360, while 320 × 90 is doubled to 640 × 180. A side of 0 counts as 1 in the division, and
    // a very flat window whose height truncates to 0 still gets 1.
    const double scale = std::min(static_cast<double>(previewWidth) / std::max(width, 1),
                                  static_cast<double>(previewHeight) / std::max(height, 1));
    return QSize(std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale)));
}

void SystemWindowPickerSource::sort(std::vector<WindowPickerItem>& items) {
    std::sort(items.begin(), items.end(), [](const WindowPickerItem& a, const WindowPickerItem& b) {
        if (const int byApp = text::localizedStandardCompare(a.window.app, b.window.app); byApp != 0) {
            return byApp < 0;
        }
        if (const int byTitle = text::localizedStandardCompare(a.window.title, b.window.title); byTitle != 0) {
            return byTitle < 0;
        }
        // std::sort is not stable; the unique id keeps windows with equal names in the same order
        // from one listing to the next.
        return a.window.id < b.window.id;
    });
}

void SystemWindowPickerSource::windows(std::stop_token stop, std::function<void(Listing)> done) {
    const std::shared_ptr<State> state = state_;
    const std::int64_t own = ownProcessID_;
    pool_->start([this, state, stop, own, done = std::move(done)]() mutable {
        Listing listing;
        std::map<std::uint32_t, CapturableWindow> kept;
        std::map<std::uint32_t, std::string> themeIcons;
        try {
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            std::vector<CapturableWindow> offered;
            for (CapturableWindow& window : WindowCapture::clientWindows()) {
                if (offers(window, own)) {
                    // The copy must come before the move on the next line, which may empty the
                    // window's strings.
                    kept.emplace(window.windowID, window);
                    offered.push_back(std::move(window));
                }
            }
            const DesktopApplicationIndex applications(DesktopApplicationIndex::standardFolders());
            std::vector<WindowPickerItem> items;
            for (WindowChoice& choice : ScreenSourceProbe::choices(offered, own)) {
                // The choices are made from the offered windows, all of which are in kept. An id
                // from elsewhere would make at() throw and fail the whole listing.
                const CapturableWindow& window = kept.at(choice.id);
                WindowPickerItem item{std::move(choice), {}};
                const auto application = applications.forWindowClass(window.applicationClass);
                if (application) {
                    item.window.app = application->name;
                }
                // Checked for each window, so a cancelled listing stops before fetching the next
                // icon.
                if (stop.stop_requested()) {
                    throw CancellationError();
                }
                // The window's own icon comes first, with its transparency kept. Without one, just
                // the desktop entry's icon name is noted, to be resolved on the GUI thread.
                if (auto icon = WindowCapture::icon(window.windowID, iconSide)) {
                    item.appIcon = imageOf(*icon, QImage::Format_ARGB32);
                } else if (application) {
                    themeIcons[item.window.id] = application->icon;
                }
                items.push_back(std::move(item));
            }
            sort(items);
            listing = std::move(items);
        } catch (...) {
            // Cancellation and real failures take the same way out, so the caller still gets an
            // answer.
            listing = std::current_exception();
            kept.clear();
        }
        state->post([this, listing = std::move(listing), kept = std::move(kept), themeIcons = std::move(themeIcons),
                     done = std::move(done)]() mutable {
            // A failed listing leaves windowsByID_ and the listed ids as they were.
            if (auto* items = std::get_if<std::vector<WindowPickerItem>>(&listing)) {
                {
                    // The inner block frees the mutex before done runs, since done may call
                    // hasListed(), which takes it again.
                    ListedWindows& listed = listedWindows();
                    std::lock_guard lock(listed.mutex);
                    for (const WindowPickerItem& item : *items) {
                        listed.ids.insert(item.window.id);
                    }
                }
                // Replaced before done runs, so the caller can ask for previews of the new windows
                // straight away.
                windowsByID_ = std::move(kept);
                // Theme icons are looked up here: the icon theme is only
                // read on the GUI thread.
                for (WindowPickerItem& item : *items) {
                    if (const auto name = themeIcons.find(item.window.id); name != themeIcons.end()) {
                        item.appIcon = themeIcon(name->second);
                    }
                }
            }
            done(std::move(listing));
        });
    });
}

void SystemWindowPickerSource::thumbnail(std::uint32_t windowID, std::stop_token stop,
                                         std::function<void(Preview)> done) {
    const std::shared_ptr<State> state = state_;
    if (!windowsByID_.contains(windowID)) {
        // Posted rather than called directly, so that even this immediate failure arrives after
        // thumbnail() has returned.
        state->post([done = std::move(done)] {
            done(std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "The window is not listed.")));
        });
        return;
    }
    pool_->start([state, windowID, stop, done = std::move(done)]() mutable {
        Preview preview;
        try {
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            const WindowPicture picture = WindowCapture::picture(windowID);
            const QSize size = previewSize(picture.width, picture.height);
            // RGB32 ignores the alpha byte, so the preview is opaque. The size already carries the
            // proportions, hence no second fitting here.
            QImage image = imageOf(picture, QImage::Format_RGB32)
                               .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // A request cancelled during the capture or the scaling is answered as cancelled, not
            // with a picture nobody wants.
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            preview = std::move(image);
        } catch (...) {
            preview = std::current_exception();
        }
        state->post([preview = std::move(preview), done = std::move(done)]() mutable { done(std::move(preview)); });
    });
}

} // namespace mirvak
