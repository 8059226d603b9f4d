#include "MirvakCore/detection/CaptureLeaseStore.h"

#include "MirvakCore/detection/ChatCaptureLease.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/detection/SpeakerCaptureLease.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

template <class Lease>
CaptureLeaseStore<Lease>::CaptureLeaseStore(DetectionInbox inbox, const Texts& texts)
    : file_(std::move(inbox), texts.fileName, {texts.symlink, texts.invalidFile}), invalidLease_(texts.invalidLease) {}

template <class Lease>
void CaptureLeaseStore<Lease>::validate(const Lease& lease) const {
    if (!lease.rulesHold()) {
        throw DetectionInputError::invalid(invalidLease_);
    }
}

template <class Lease>
void CaptureLeaseStore<Lease>::publish(const Lease& lease) const {
    validate(lease);
    nlohmann::json encoded;
    to_json(encoded, lease);
    file_.publish(json::compact(encoded, json::SlashStyle::escaped));
}

template <class Lease>
std::optional<Lease> CaptureLeaseStore<Lease>::load(double hostTime) const {
    const std::optional<std::string> text = file_.load();
    if (!text) {
        return std::nullopt;
    }
    Lease lease = Lease::fromJSON(json::parse(*text));
    validate(lease);
    if (!lease.isCurrent(hostTime)) {
        return std::nullopt;
    }
    return lease;
}

template <class Lease>
void CaptureLeaseStore<Lease>::clear(const std::string& epoch) const {
    const std::optional<std::string> text = file_.loadForClear();
    if (!text) {
        return;
    }
    std::string stored;
    try {
        stored = Lease::fromJSON(json::parse(*text)).epoch;
    } catch (const json::DecodingError&) {
        return;
    }
    if (stored == epoch) {
        file_.remove();
    }
}

template class CaptureLeaseStore<ChatCaptureLease>;
template class CaptureLeaseStore<SpeakerCaptureLease>;

} // namespace mirvak
