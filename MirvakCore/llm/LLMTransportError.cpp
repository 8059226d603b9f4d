/*
 * Maps a stored exception to the one a client reports by rethrowing it and letting the first
 * matching handler decide.
 */
#include "MirvakCore/llm/LLMTransportError.h"

#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMUnusableResponse.h"

#include <utility>

namespace mirvak {

TransportError::TransportError(Kind kind, std::string detail) : Error(std::move(detail)), kind_(kind) {}

// The pointer must hold an exception, since rethrowing a null one is undefined.
std::exception_ptr mapTransportError(std::exception_ptr error, LLMProvider provider) {
    try {
        std::rethrow_exception(error);
    } catch (const LLMError&) {
        return error;
    } catch (const LLMUnusableResponse&) {
        return error;
    } catch (const CancellationError&) {
        return error;
    } catch (const TransportError& transportError) {
        // Only an oversized body says something about the answer itself; badServerResponse and
        // failed both become a connection error.
        if (transportError.kind() == TransportError::Kind::bodyTooLong) {
            return std::make_exception_ptr(LLMError::invalidResponse(provider));
        }
        return std::make_exception_ptr(LLMError::connection(provider));
    } catch (...) {
        return std::make_exception_ptr(LLMError::connection(provider));
    }
}

} // namespace mirvak
