#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <string>
#include <optional>

namespace mirvak {

// The new-collection sheet's state: the name as typed, whether the
// collection is being created, whether it exists, and the last failure.
// `canSave` holds while nothing runs or is done, the meeting may still be
// organised (`allowed`) and the trimmed name is not empty; the name rules
// (length, uniqueness) are the collections' own and come back as failures.
// `save` hands the trimmed name to `create`, which answers once on the GUI
// thread. A cancellation shows nothing.
//
// Threading: GUI thread only.
class MeetingCollectionCreationModel : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::exception_ptr failure)>;
    using Create = std::function<void(const std::string& name, Done done)>;

    static constexpr const char* failurePrefix = "Could not create collection: ";

    MeetingCollectionCreationModel(std::function<bool()> allowed, Create create, QObject* parent = nullptr);

    const std::string& name() const { return name_; }
    void setName(std::string name);
    bool isSaving() const { return isSaving_; }
    bool didCreate() const { return didCreate_; }
    const std::optional<std::string>& problem() const { return problem_; }

    bool canSave() const;
    void save();
    void cancel();

    // The meeting's title as the sheet shows it: trimmed, "Untitled
    // meeting" when blank.
    static std::string meetingTitle(std::string_view title);

signals:
    void changed();

private:
    void finish(std::uint64_t attempt, const std::string& trimmed, std::exception_ptr failure);

    std::string name_;
    bool isSaving_ = false;
    bool didCreate_ = false;
    std::optional<std::string> problem_;
    std::function<bool()> allowed_;
    Create create_;
    std::uint64_t attempt_ = 0;
};

} // namespace mirvak
