#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"

#include <QAbstractListModel>

#include <map>
#include <string>
#include <vector>

namespace mirvak {

// The rows of the live transcript list, kept in step with the recorder's
// history by row id: rows that went away are removed, new ones inserted
// where they belong, and only rows whose text, times or translation changed
// are reported as changed, so a list of 300 rows is never rebuilt.
class LiveTranscriptListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { captionRole = Qt::UserRole + 1,
                textRole,
                translationRole };

    using QAbstractListModel::QAbstractListModel;

    // "01:05 · Meeting audio": the start with padded minutes, and the
    // source ("Meeting audio" for the application's audio, else
    // "Microphone").
    static std::string caption(const LiveTranscriptUpdate& update);

    void update(const std::vector<LiveTranscriptUpdate>& rows, const std::map<std::string, std::string>& translations);
    const std::vector<LiveTranscriptUpdate>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::string translation(const std::string& id) const;

    std::vector<LiveTranscriptUpdate> rows_;
    std::map<std::string, std::string> translations_;
};

} // namespace mirvak
