#pragma once

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>

namespace mirvak {

class OpacityFade;

// Shows its content only once `active` has held for `delay`, so a quick
// load never flashes an indicator. Becoming active starts the full delay
// again; becoming inactive hides the content at once (fading over 0.18 s)
// and drops a wait in progress. Hidden and Waiting show nothing; the
// widget itself stays in its parent's layout, so the caller places it
// (for instance as an overlay) and it takes no clicks while empty.
class DelayedLoadingPresence : public QWidget {
    Q_OBJECT

public:
    // Runs `action` once after `delay` on the GUI thread. The default is a
    // single-shot timer of the widget; tests pass a clock of their own.
    using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> action)>;
    using Content = std::function<QWidget*(QWidget* parent)>;

    DelayedLoadingPresence(std::chrono::milliseconds delay, const Content& content, QWidget* parent = nullptr,
                           Schedule schedule = {});

    void setActive(bool active);
    std::chrono::milliseconds delay() const { return delay_; }
    bool isActive() const { return active_; }
    bool isShown() const { return shown_; }
    QWidget* content() const { return content_; }
    // Whether the content is still fading in or out.
    bool isFading() const;

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startWait();
    void setShown(bool shown);

    std::chrono::milliseconds delay_;
    Schedule schedule_;
    QWidget* content_;
    OpacityFade* fade_;
    bool active_ = false;
    bool shown_ = false;
    // Each wait carries the generation it started in; a wait of an older
    // generation has been cancelled and changes nothing.
    std::uint64_t generation_ = 0;
};

} // namespace mirvak
