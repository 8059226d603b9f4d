/*
 * Runs HTTP transfers over libcurl on one background thread and hands results back to blocking
 * callers. `makeTransfer` configures a `Transfer`, `submit` queues it, and the engine loop drives
 * it through the callbacks `onHeader` and `onBody` until `complete` and `end` settle it. `data`
 * waits for the end and returns the whole body, while `lines` returns once the head is in and the
 * rest flows through a `Channel`. Cancelling works by flag and wake-up: other threads set
 * `cancelRequested`, and the engine thread alone touches the multi handle's transfers. What the
 * caller reads is published under the transfer's mutex.
 */
#include "MirvakCore/llm/CurlLLMTransport.h"

#include "MirvakCore/llm/LLMTransportError.h"
#include "MirvakCore/llm/LineSplitter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>

namespace mirvak {

namespace {

// A throw inside `call_once` leaves the flag unset, so a failed initialisation is tried again by
// the next engine.
void initialiseLibcurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl could not be initialised");
        }
    });
}

// Strips blanks and line ends at both ends: " text/html\r\n" gives "text/html". A part made only
// of such characters gives an empty string.
std::string trimmedHeaderPart(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

// Wakes the engine thread out of its poll. Transfers hold it so that a
// consumer going away can reach the engine without keeping it alive; the
// engine detaches it before it ends.
class Waker {
public:
    explicit Waker(CURLM* multi) : multi_(multi) {}
    void wake() {
        // Held across the wake-up, so that `detach` can't return, and the engine can't free the
        // handle, while a call on it is under way.
        std::lock_guard lock(mutex_);
        if (multi_ != nullptr) {
            curl_multi_wakeup(multi_);
        }
    }
    void detach() {
        std::lock_guard lock(mutex_);
        multi_ = nullptr;
    }

private:
    std::mutex mutex_;
    CURLM* multi_;
};

// One transfer, shared by the engine thread (which drives it) and the
// caller (which waits for its head or its end).
struct Transfer {
    enum class Mode {
        wholeBody,
        lines,
    };

    // `limit` counts for `wholeBody` only; `lines` passes 0 and is bounded by the splitter's
    // pending-line limit instead.
    Transfer(Mode mode, std::int64_t limit)
        : mode(mode), limit(limit), splitter(CurlLLMTransport::maxPendingLineBytes) {}
    ~Transfer() {
        // The easy handle goes first because it still refers to the two lists. The engine removes
        // the handle from the multi handle before it lets go of its reference, so it is no longer
        // attached here.
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (headerList != nullptr) {
            curl_slist_free_all(headerList);
        }
        if (connectTo != nullptr) {
            curl_slist_free_all(connectTo);
        }
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    const Mode mode;
    const std::int64_t limit;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* connectTo = nullptr;
    // libcurl keeps a pointer to this text instead of a copy, so it must stay unchanged for as
    // long as the transfer runs.
    std::string requestBody;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Touched by the engine thread only, until published below.
    HttpResponse head;
    // Set at the blank line that ends the final head. From then on `head` is not written again,
    // which lets the caller read it while the body is still arriving.
    bool headComplete = false;
    bool overLimit = false;
    std::exception_ptr lineError;
    std::string body;
    LineSplitter splitter;
    std::shared_ptr<Channel<std::string>> lines = std::make_shared<Channel<std::string>>();

    // Set from any thread: the caller gave up or the consumer went away.
    std::atomic<bool> cancelRequested{false};
    std::shared_ptr<Waker> waker;
    // Fires when the consumer of the lines goes away.
    std::optional<std::stop_callback<std::function<void()>>> onConsumerGone;

    void cancel() {
        // The flag is set before the wake-up, so that the engine finds it when it comes out of its
        // poll. The transfer itself is ended later, on the engine thread.
        cancelRequested = true;
        waker->wake();
    }

    // What the caller waits for, under `mutex`.
    std::mutex mutex;
    std::condition_variable_any changed;
    // Becomes true in `lines` mode only. It decides where a later error goes: to `error` while
    // false, to the channel once true.
    bool headPublished = false;
    bool ended = false;
    std::exception_ptr error;
};

} // namespace

class CurlLLMTransport::Engine {
public:
    Engine() {
        initialiseLibcurlOnce();
        multi_ = curl_multi_init();
        if (multi_ == nullptr) {
            throw std::bad_alloc();
        }
        waker_ = std::make_shared<Waker>(multi_);
        // Started last, since `run` uses the multi handle at once.
        thread_ = std::thread([this] { run(); });
    }

    ~Engine() {
        // The order matters: the thread must be joined before the multi handle is freed, and the
        // waker detached in between, because transfers may hold it for longer than the engine
        // lives.
        stopping_ = true;
        curl_multi_wakeup(multi_);
        thread_.join();
        waker_->detach();
        curl_multi_cleanup(multi_);
    }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const std::shared_ptr<Waker>& waker() const { return waker_; }

    void submit(const std::shared_ptr<Transfer>& transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(transfer);
        }
        // The wake-up is not lost if the engine isn't polling yet: libcurl then makes the next
        // poll return at once.
        curl_multi_wakeup(multi_);
    }

private:
    void run() {
        while (!stopping_) {
            // New transfers are taken before cancelled ones are dropped, so one cancelled while
            // still queued is ended in the same round without being driven.
            takeIncoming();
            dropCancelled();
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                CURL* easy = message->easy_handle;
                // Read before the handle is removed, because removal invalidates the message.
                const CURLcode result = message->data.result;
                curl_multi_remove_handle(multi_, easy);
                const auto found = active_.find(easy);
                if (found != active_.end()) {
                    // A copy of the pointer, so that the transfer outlives its map entry until
                    // `complete` is done with it.
                    const auto transfer = found->second;
                    active_.erase(found);
                    complete(*transfer, result);
                }
            }
            // Sleeps until a socket is ready, a wake-up arrives or a second has passed.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // The transport is going away: nobody will drive what is left.
        takeIncoming();
        for (auto& [easy, transfer] : active_) {
            curl_multi_remove_handle(multi_, easy);
            end(*transfer, std::make_exception_ptr(CancellationError()));
        }
        active_.clear();
    }

    void takeIncoming() {
        std::vector<std::shared_ptr<Transfer>> incoming;
        {
            std::lock_guard lock(mutex_);
            // Swapping keeps the lock short: `submit` never waits for the libcurl calls below.
            incoming.swap(incoming_);
        }
        for (auto& transfer : incoming) {
            if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
                end(*transfer, std::make_exception_ptr(
                                   TransportError(TransportError::Kind::failed, "The transfer could not start.")));
                continue;
            }
            active_.emplace(transfer->easy, std::move(transfer));
        }
    }

    // Removing the handle closes the connection of an unfinished transfer.
    void dropCancelled() {
        for (auto it = active_.begin(); it != active_.end();) {
            if (it->second->cancelRequested) {
                curl_multi_remove_handle(multi_, it->first);
                end(*it->second, std::make_exception_ptr(CancellationError()));
                it = active_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Chooses the error the caller sees. A callback that refuses data makes libcurl report just a
    // write error, so the recorded reasons are checked before `result`. A cancelled transfer
    // counts as cancelled even if libcurl finished it successfully.
    static void complete(Transfer& transfer, CURLcode result) {
        if (transfer.overLimit) {
            end(transfer, std::make_exception_ptr(TransportError(TransportError::Kind::bodyTooLong,
                                                                 "The response body exceeds its limit.")));
        } else if (transfer.lineError) {
            end(transfer, std::exchange(transfer.lineError, nullptr));
        } else if (transfer.cancelRequested) {
            end(transfer, std::make_exception_ptr(CancellationError()));
        } else if (result != CURLE_OK) {
            std::string detail = curl_easy_strerror(result);
            if (transfer.errorBuffer[0] != '\0') {
                detail += ": ";
                detail += transfer.errorBuffer;
            }
            end(transfer, std::make_exception_ptr(TransportError(TransportError::Kind::failed, detail)));
        } else if (!transfer.headComplete) {
            end(transfer, std::make_exception_ptr(TransportError(TransportError::Kind::badServerResponse,
                                                                 "The answer is not an HTTP response.")));
        } else {
            std::exception_ptr error;
            if (transfer.mode == Transfer::Mode::lines) {
                try {
                    // Must come before `end`, since the channel drops what is sent after it has
                    // finished.
                    transfer.splitter.finish([&](std::string line) { transfer.lines->send(std::move(line)); });
                } catch (...) {
                    error = std::current_exception();
                }
            }
            end(transfer, std::move(error));
        }
    }

    // Publishes the end of a transfer: to the caller still waiting for the
    // head or the body, or to the consumer of the lines.
    static void end(Transfer& transfer, std::exception_ptr error) {
        bool linesFollowHead = false;
        {
            std::lock_guard lock(transfer.mutex);
            // The first end wins; a later one changes nothing.
            if (transfer.ended) {
                return;
            }
            transfer.ended = true;
            linesFollowHead = transfer.mode == Transfer::Mode::lines && transfer.headPublished;
            if (!linesFollowHead) {
                transfer.error = std::move(error);
            }
        }
        transfer.changed.notify_all();
        if (linesFollowHead) {
            // `error` was moved from only when no lines follow the head, so it is still intact
            // here. The channel is called outside the transfer's mutex.
            if (error) {
                transfer.lines->fail(std::move(error));
            } else {
                transfer.lines->finish();
            }
        }
    }

    CURLM* multi_ = nullptr;
    std::shared_ptr<Waker> waker_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::shared_ptr<Transfer>> incoming_;
    // Engine thread only.
    std::map<CURL*, std::shared_ptr<Transfer>> active_;
};

namespace {

// Called by libcurl on the engine thread, once per header line. Returning a number other than
// `length` aborts the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    // The data has no terminating zero, so the length must come from the arguments.
    const std::string_view line(data, length);
    if (transfer.headComplete) {
        // Trailers of a chunked body: the head is settled (and may already
        // be read by the caller).
        return length;
    }
    if (line.substr(0, 5) == "HTTP/") {
        // A new head (after an interim 1xx answer): start over.
        transfer.head.headers.clear();
        return length;
    }
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        // An interim answer such as 100 ends with a blank line too. The head stays open, and the
        // next status line clears the headers gathered so far.
        if (status >= 100 && status < 200) {
            return length;
        }
        transfer.head.status = status;
        transfer.headComplete = true;
        if (transfer.mode == Transfer::Mode::wholeBody) {
            // Stays negative when the server declares no length; `onBody` then enforces the limit
            // as the bytes arrive.
            curl_off_t declared = -1;
            curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
            if (declared > transfer.limit) {
                // Refused before a byte of the body is read.
                transfer.overLimit = true;
                return 0;
            }
        } else {
            {
                // `status` and the headers are written before this lock, so a caller that sees the
                // flag under the same mutex sees them complete.
                std::lock_guard lock(transfer.mutex);
                transfer.headPublished = true;
            }
            transfer.changed.notify_all();
        }
        return length;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        transfer.head.headers.emplace_back(trimmedHeaderPart(line.substr(0, colon)),
                                           trimmedHeaderPart(line.substr(colon + 1)));
    }
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (transfer.cancelRequested) {
        return 0;
    }
    if (transfer.mode == Transfer::Mode::wholeBody) {
        // Checked before appending, so `body` never grows past the limit: with a limit of 100 and
        // 90 bytes held, a chunk of 10 is taken and one of 11 refused.
        if (static_cast<std::int64_t>(transfer.body.size() + length) > transfer.limit) {
            transfer.overLimit = true;
            return 0;
        }
        transfer.body.append(data, length);
        return length;
    }
    try {
        transfer.splitter.feed(std::string_view(data, length), [&](std::string line) {
            // A refused send means that the consumer is gone. Later lines of this chunk are
            // dropped in the same way, and the return below stops the transfer.
            if (!transfer.lines->send(std::move(line))) {
                transfer.cancelRequested = true;
            }
        });
    } catch (...) {
        // Kept for `complete`, because an exception must not pass through libcurl's C code.
        transfer.lineError = std::current_exception();
        return 0;
    }
    return transfer.cancelRequested ? 0 : length;
}

// The hosts no proxy may stand between: those the user's environment names,
// and always the loopback names, so that a request meant for a server on
// this machine never leaves it.
std::string hostsWithoutProxy() {
    const char* configured = std::getenv("no_proxy");
    if (configured == nullptr || *configured == '\0') {
        configured = std::getenv("NO_PROXY");
    }
    const std::string list = configured == nullptr ? std::string() : std::string(configured);
    // A lone "*" turns proxies off for every host and works only as the entire value, so nothing
    // may be appended.
    if (list == "*") {
        return list;
    }
    return list.empty() ? "localhost,127.0.0.1,::1" : list + ",localhost,127.0.0.1,::1";
}

// `curl_easy_setopt` is variadic and converts nothing, so the argument must have exactly the type
// the option reads: `1L`, not `1`.
template <class Value>
void setOption(CURL* easy, CURLoption option, Value value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK) {
        throw TransportError(TransportError::Kind::failed, "The transfer could not be set up.");
    }
}

// If a step throws, the handle and the lists gathered so far are freed by the destructor of
// `Transfer`.
std::shared_ptr<Transfer> makeTransfer(const HttpRequest& request, Transfer::Mode mode, std::int64_t limit,
                                       std::shared_ptr<Waker> waker) {
    auto transfer = std::make_shared<Transfer>(mode, limit);
    transfer->waker = std::move(waker);
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr) {
        throw std::bad_alloc();
    }
    CURL* easy = transfer->easy;
    const long timeout = static_cast<long>(request.timeout.count());
    setOption(easy, CURLOPT_URL, request.url.absoluteString().c_str());
    setOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which would be unsound in a program with
    // several threads.
    setOption(easy, CURLOPT_NOSIGNAL, 1L);
    const std::string noProxy = hostsWithoutProxy();
    setOption(easy, CURLOPT_NOPROXY, noProxy.c_str());
    // A redirect is returned as the answer, so the request's headers are not sent on to another
    // address.
    setOption(easy, CURLOPT_FOLLOWLOCATION, 0L);
    setOption(easy, CURLOPT_CONNECTTIMEOUT, timeout);
    // Together with the next option: a transfer that stays below one byte per second for `timeout`
    // seconds fails. A long stream that keeps sending is cut only by the overall limit set below.
    setOption(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    setOption(easy, CURLOPT_LOW_SPEED_TIME, timeout);
    setOption(easy, CURLOPT_TIMEOUT,
              static_cast<long>(request.transferLimit.value_or(CurlLLMTransport::transferLimit).count()));
    if (request.freshConnection) {
        setOption(easy, CURLOPT_FRESH_CONNECT, 1L);
        setOption(easy, CURLOPT_FORBID_REUSE, 1L);
        setOption(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
    setOption(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    setOption(easy, CURLOPT_HEADERFUNCTION, onHeader);
    setOption(easy, CURLOPT_HEADERDATA, transfer.get());
    setOption(easy, CURLOPT_WRITEFUNCTION, onBody);
    setOption(easy, CURLOPT_WRITEDATA, transfer.get());
    if (request.certificateAuthorities) {
        setOption(easy, CURLOPT_CAINFO, request.certificateAuthorities->c_str());
    }
    for (const std::string& entry : request.connectTo) {
        // On failure the old list is left as it was and still belongs to the transfer, hence the
        // separate variable.
        curl_slist* extended = curl_slist_append(transfer->connectTo, entry.c_str());
        if (extended == nullptr) {
            throw std::bad_alloc();
        }
        transfer->connectTo = extended;
    }
    if (transfer->connectTo != nullptr) {
        setOption(easy, CURLOPT_CONNECT_TO, transfer->connectTo);
    }

    if (request.method == "GET") {
        setOption(easy, CURLOPT_HTTPGET, 1L);
    } else {
        transfer->requestBody = request.body;
        // Selects POST; other methods keep this body and replace just the method name.
        setOption(easy, CURLOPT_POSTFIELDS, transfer->requestBody.c_str());
        setOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->requestBody.size()));
        if (request.method != "POST") {
            setOption(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
    }
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* extended = curl_slist_append(transfer->headerList, line.c_str());
        if (extended == nullptr) {
            throw std::bad_alloc();
        }
        transfer->headerList = extended;
    }
    // Send the body at once rather than waiting for "100 Continue".
    curl_slist* extended = curl_slist_append(transfer->headerList, "Expect:");
    if (extended == nullptr) {
        throw std::bad_alloc();
    }
    transfer->headerList = extended;
    setOption(easy, CURLOPT_HTTPHEADER, transfer->headerList);
    return transfer;
}

// Waits until `ready` holds. When `stop` fires first, the transfer is
// cancelled and `CancellationError` thrown.
template <class Ready>
void waitFor(Transfer& transfer, std::stop_token stop, Ready ready) {
    std::unique_lock lock(transfer.mutex);
    // The wait gives the final value of `ready`, so a result that is already there wins over a
    // stop that fires at the same time.
    if (!transfer.changed.wait(lock, stop, ready)) {
        // Released first, so that waking the engine happens without holding the mutex it needs in
        // `end`.
        lock.unlock();
        transfer.cancel();
        throw CancellationError();
    }
}

} // namespace

CurlLLMTransport::CurlLLMTransport() : engine_(std::make_shared<Engine>()) {}

CurlLLMTransport::~CurlLLMTransport() = default;

std::shared_ptr<CurlLLMTransport> CurlLLMTransport::shared() {
    // Created on first use, so that callers share one engine thread and its pool of open
    // connections.
    static const auto instance = std::make_shared<CurlLLMTransport>();
    return instance;
}

HttpBody CurlLLMTransport::data(const HttpRequest& request, std::int64_t limit, std::stop_token stop) {
    auto transfer = makeTransfer(request, Transfer::Mode::wholeBody, limit, engine_->waker());
    engine_->submit(transfer);
    // On a stop this throws and drops the caller's reference; the engine keeps its own until it
    // has removed the handle.
    waitFor(*transfer, stop, [&] { return transfer->ended; });
    // Taken over, not shared: the engine thread may drop its transfer while
    // the caller still handles the error.
    std::exception_ptr error;
    {
        std::lock_guard lock(transfer->mutex);
        error = std::exchange(transfer->error, nullptr);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    // The body can be moved out because the engine thread no longer touches it after setting
    // `ended`.
    return {transfer->head, std::move(transfer->body)};
}

HttpLines CurlLLMTransport::lines(const HttpRequest& request, std::stop_token stop) {
    auto transfer = makeTransfer(request, Transfer::Mode::lines, 0, engine_->waker());
    // The consumer going away cancels the transfer. The callback lives in
    // the transfer, so it never outlives what it touches.
    auto* raw = transfer.get();
    // Captures a plain pointer, since a shared one stored inside the transfer would keep the
    // transfer alive for good.
    transfer->onConsumerGone.emplace(transfer->lines->receiverGone(), [raw] { raw->cancel(); });
    engine_->submit(transfer);
    // Created before the wait, so that leaving by an exception closes the channel and thereby
    // cancels the transfer.
    Receiver<std::string> lines(transfer->lines);
    waitFor(*transfer, stop, [&] { return transfer->headPublished || transfer->ended; });
    std::exception_ptr error;
    {
        std::lock_guard lock(transfer->mutex);
        // Checked before the error: a transfer that failed after its head still returns the head,
        // and the consumer meets the error when reading lines.
        if (transfer->headPublished) {
            return {transfer->head, std::move(lines)};
        }
        error = std::exchange(transfer->error, nullptr);
    }
    // Never null here: `complete` ends a transfer without an error only when its head is complete,
    // and in this mode a complete head has been published.
    std::rethrow_exception(error);
}

} // namespace mirvak
