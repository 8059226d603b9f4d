/*
 * Runs HTTP exchanges with the local model server as libcurl transfers that the job's control
 * steps, and checks the JSON that comes back. `request` is the centre: `waitUntilReady` repeats it
 * until the health answer is good, and `complete` calls it twice, feeding the prompt rendered by
 * the first reply into the second. The time left travels by reference through these calls, so
 * successive requests draw on one budget. After a failure the control is asked again before the
 * error is reported, so that a stop comes out as `ProcessingInterrupted` and not as a broken
 * transfer.
 */
#include "Mirvak/assistant/LocalSummaryServer.h"

#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/SummaryOutput.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What `collect` gathers for one request. `tooLong` lets `request` tell an abort at the size limit
// from other transfer errors.
struct Reply {
    std::string body;
    bool tooLong = false;
};

// libcurl calls this once per piece of the body, so the limit is checked against the running
// total. With 1048000 bytes held, a piece of 600 makes 1048600, over 1048576, and is refused
// whole; a reply of exactly the limit is accepted.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
    auto& reply = *static_cast<Reply*>(target);
    const std::size_t bytes = size * count;
    if (reply.body.size() + bytes > static_cast<std::size_t>(LocalSummaryServer::responseLimit)) {
        reply.tooLong = true;
        return 0; // aborts the transfer
    }
    reply.body.append(data, bytes);
    return bytes;
}

// `curl_easy_setopt` is variadic and converts nothing, so `Value` must already have the type the
// option expects: `long` for switches (0L, 1L), `curl_off_t` for the _LARGE options. A plain int
// could be read wrongly.
template <class Value>
void setOption(CURL* easy, CURLoption option, Value value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK) {
        throw CatalogError::invalid("Local summary request could not be prepared");
    }
}

// A transfer still registered with its multi handle is removed before
// either is cleaned up.
class Transfer {
public:
    Transfer() : easy_(curl_easy_init()), multi_(curl_multi_init()) {
        // If only one handle could be made, the throw skips `~Transfer`, but the member pointers
        // still free the one that exists.
        if (!easy_ || !multi_) {
            throw CatalogError::invalid("Local summary request could not be prepared");
        }
    }
    ~Transfer() {
        if (added_) {
            curl_multi_remove_handle(multi_.get(), easy_.get());
        }
    }
    CURL* easy() const { return easy_.get(); }
    void start() {
        if (curl_multi_add_handle(multi_.get(), easy_.get()) != CURLM_OK) {
            throw CatalogError::invalid("Local summary request could not be prepared");
        }
        added_ = true;
    }
    // Drives the transfer for at most `seconds`; true once it has ended.
    bool step(double seconds) {
        int running = 0;
        // The first pass moves whatever is ready, so a finished transfer returns without waiting.
        // Otherwise the poll sleeps until there is socket activity or the time is up, and the
        // second pass handles what woke it.
        curl_multi_perform(multi_.get(), &running);
        if (running == 0) {
            return true;
        }
        // The conversion drops fractions: 0.05 s gives 50 ms, but 0.0004 s would give 0, and a
        // poll of 0 returns at once. The minimum of 1 ms keeps a caller's loop from spinning.
        const int milliseconds = std::max(1, static_cast<int>(seconds * 1000));
        curl_multi_poll(multi_.get(), nullptr, 0, milliseconds, nullptr);
        curl_multi_perform(multi_.get(), &running);
        return running == 0;
    }
    // Call it after `step` has returned true. That only says the transfer has ended; whether it
    // succeeded is in the message libcurl queued for it.
    CURLcode result() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy_.get()) {
                return message->data.result;
            }
        }
        return CURLE_OK;
    }

private:
    std::unique_ptr<CURL, EasyDeleter> easy_;
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    bool added_ = false;
};

bool isRunning(ChildProcess& process) {
    return !process.tryWait().has_value();
}

} // namespace

LocalSummaryServer::LocalSummaryServer(std::shared_ptr<ProcessingControl> control,
                                       std::shared_ptr<ChildProcess> process, fs::path socket, fs::path header,
                                       fs::path temporary, double requestTimeout)
    : control_(std::move(control)), process_(std::move(process)), socket_(std::move(socket)),
      header_(std::move(header)), temporary_(std::move(temporary)), requestTimeout_(requestTimeout) {}

bool LocalSummaryServer::serverRunning() const {
    return isRunning(*process_);
}

// The file holds the complete header line, name included, and is read anew for each request.
// Trailing line ends are cut because libcurl adds its own; one left in the line would break up the
// request's headers.
std::string LocalSummaryServer::authorization() const {
    std::ifstream file(header_, std::ios::binary);
    if (!file) {
        throw PosixError(errno, header_.string(), "Read the local summary header");
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    std::string line = contents.str();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

std::string LocalSummaryServer::request(const std::string& path, const std::optional<std::string>& body,
                                        double& remaining) {
    control_->waitWhilePaused();
    Transfer transfer;
    CURL* easy = transfer.easy();
    Reply reply;
    char error[CURL_ERROR_SIZE] = {};
    const std::string url = "http://localhost" + path;
    const std::string socket = socket_.string();
    std::unique_ptr<curl_slist, ListDeleter> headers;
    // On failure `curl_slist_append` returns null and the old list stays owned by `headers`. On
    // success the returned list contains the old one, so ownership is released before the reset; a
    // reset alone would free nodes still in use.
    const auto addHeader = [&](const std::string& line) {
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (!extended) {
            throw CatalogError::invalid("Local summary request could not be prepared");
        }
        headers.release();
        headers.reset(extended);
    };
    addHeader(authorization());
    if (body) {
        addHeader("Content-Type: application/json");
    }
    setOption(easy, CURLOPT_URL, url.c_str());
    // The connection goes to this socket; the host name in the URL only serves to form a valid
    // request.
    setOption(easy, CURLOPT_UNIX_SOCKET_PATH, socket.c_str());
    setOption(easy, CURLOPT_PROTOCOLS_STR, "http");
    setOption(easy, CURLOPT_NOPROXY, "*");
    setOption(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Turns a status of 400 or more into a transfer error, so it is reported through `result`
    // below.
    setOption(easy, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals, which affect the whole process and do not suit a transfer
    // on a job thread.
    setOption(easy, CURLOPT_NOSIGNAL, 1L);
    setOption(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(responseLimit));
    setOption(easy, CURLOPT_ERRORBUFFER, error);
    setOption(easy, CURLOPT_WRITEFUNCTION, collect);
    setOption(easy, CURLOPT_WRITEDATA, &reply);
    setOption(easy, CURLOPT_HTTPHEADER, headers.get());
    if (body) {
        // Setting the fields makes the request a POST. libcurl does not copy them, so `body` must
        // outlive the transfer; it belongs to the caller and does. The explicit size keeps a zero
        // byte from ending the body early.
        setOption(easy, CURLOPT_POSTFIELDS, body->data());
        setOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    transfer.start();
    control_->watchServerRequest(*process_, remaining, [&](double seconds) { return transfer.step(seconds); });

    const CURLcode result = transfer.result();
    if (result != CURLE_OK || reply.tooLong) {
        // A stop ends the server, and with it the request in flight: the
        // stop is what happened, not the broken transfer it caused.
        control_->waitWhilePaused();
    }
    if (reply.tooLong) {
        throw CatalogError::invalid("Local summary response exceeds the size limit");
    }
    if (result != CURLE_OK) {
        // libcurl does not fill the error buffer for every failure; the general text for the code
        // stands in when it is empty.
        const std::string reason = error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(result));
        const std::string code = std::to_string(static_cast<int>(result));
        throw CatalogError::invalid("curl exited " + code + ": curl: (" + code + ") " + reason);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Statuses of 400 and above have already failed as transfers. This catches the rest, such as
    // 204, or a 302, since redirects are not followed.
    if (status != 200) {
        throw CatalogError::invalid("Local summary server returned an unexpected HTTP status");
    }
    return std::move(reply.body);
}

void LocalSummaryServer::waitUntilReady(double timeout) {
    const auto notReady = [] {
        return CatalogError::invalid("Local summary server did not become ready within the startup timeout");
    };
    const auto exited = [] {
        return CatalogError::invalid("Local summary server exited before becoming ready; inspect server.log");
    };
    double remaining = timeout;
    // Written as a negation so that a NaN timeout is refused too.
    if (!(remaining > 0)) {
        throw notReady();
    }
    for (;;) {
        control_->waitWhilePaused();
        if (!serverRunning()) {
            throw exited();
        }
        try {
            const nlohmann::json health = nlohmann::json::parse(request("/health", std::nullopt, remaining));
            if (health.is_object()) {
                const auto status = health.find("status");
                if (status != health.end() && status->is_string() && status->get<std::string>() == "ok") {
                    return;
                }
            }
        } catch (const ProcessingInterrupted&) {
            // A stop must leave the loop. The general handler below would take it for one more
            // failed attempt.
            throw;
        } catch (const std::exception&) {
            // A failed attempt may come from a stop or from a server that died during the request.
            // Both are checked, the stop first, before the failure counts as "not ready yet";
            // unreadable JSON also lands here.
            control_->waitWhilePaused();
            if (!serverRunning()) {
                throw exited();
            }
        }
        control_->waitWhilePaused();
        if (remaining <= 0) {
            throw CatalogError::invalid("Local summary request timed out");
        }
        // The pause is charged by the uptime that really passed, not by the nominal 0.05 s. With
        // 0.02 s left it sleeps only 0.02 s, and the loop then ends as not ready.
        const double before = hostUptime();
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(remaining, 0.05)));
        remaining -= hostUptime() - before;
        if (remaining <= 0) {
            throw notReady();
        }
    }
}

std::string LocalSummaryServer::complete(const std::string& prompt, std::string_view schema) {
    // Parsed before anything is sent, so a malformed schema fails without a request.
    const nlohmann::json schemaValue = nlohmann::json::parse(schema);
    double remaining = requestTimeout_;
    // The nested braces give {"messages": [{"role": "user", "content": prompt}]}, an array with a
    // single message.
    const nlohmann::json templateBody = {{"messages", {{{"role", "user"}, {"content", prompt}}}}};
    const nlohmann::json rendered =
        nlohmann::json::parse(request("/apply-template", json::compact(templateBody), remaining));
    // A reply that is not an object yields `end()`, so one comparison below covers both a wrong
    // type and a missing key.
    const auto found = rendered.is_object() ? rendered.find("prompt") : rendered.end();
    if (found == rendered.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
        throw CatalogError::invalid("Local summary server returned an invalid prompt template");
    }
    const nlohmann::json completionBody = {
        {"prompt", *found},
        {"json_schema", schemaValue},
        {"temperature", 0},
        {"seed", 1},
        {"n_predict", 2048},
        {"cache_prompt", false},
        {"stream", false},
    };
    return parseCompletion(request("/completion", json::compact(completionBody), remaining));
}

std::string LocalSummaryServer::parseCompletion(std::string_view reply) {
    const auto invalid = [] {
        return CatalogError::invalid("Local summary server returned an incomplete or invalid response");
    };
    // Checked here as well because this function is static and can be given text that did not come
    // through `request`.
    if (reply.size() > static_cast<std::size_t>(responseLimit)) {
        throw invalid();
    }
    const nlohmann::json object = nlohmann::json::parse(reply);
    if (!object.is_object()) {
        throw invalid();
    }
    const auto stop = object.find("stop_type");
    const auto truncated = object.find("truncated");
    const auto content = object.find("content");
    // Any other stop type means the model did not finish by itself, for example because it used up
    // its tokens, and the JSON may be cut off. A missing or wrongly typed field counts as a
    // failure, not as a default.
    const bool stopped = stop != object.end() && stop->is_string() &&
                         (stop->get<std::string>() == "eos" || stop->get<std::string>() == "word");
    const bool whole = truncated != object.end() && truncated->is_boolean() && !truncated->get<bool>();
    const bool text = content != object.end() && content->is_string() &&
                      !text::trimmed(content->get_ref<const std::string&>()).empty();
    if (!stopped || !whole || !text) {
        throw invalid();
    }
    // Trimming served only the blank check; the content is passed on as received.
    return SummaryOutput::jsonObject(content->get_ref<const std::string&>());
}

} // namespace mirvak
