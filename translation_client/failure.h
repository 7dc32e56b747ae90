#pragma once

#include "translation_client/client.h"

#include <string>

// How one request to the service failed, inside the client.
namespace translation_client {

enum class FailureKind
{
    Busy,        // a busy service (429, 503) until the retries ran out
    Connection,  // no answer at all (no name, refused, reset, undecodable)
    TimedOut,    // nothing came back within the request's time limit
    Blocked,     // the block page
    TooLarge,    // 400, 413, 414: split and try smaller
    ServerError, // 500, 502, 504: one text may cause it
    Refused,     // another HTTP status
    Unexpected,  // an answer of the wrong shape
    Misaligned,  // an answer that does not line up with the texts: asking again gets it again
    Declined,    // the model declined to translate: these texts', not the service's, fault
};

// A failure of one request that other texts may get past. ServiceUnavailable is thrown as
// itself, never as a Failure.
struct Failure : Error
{
    Failure(const std::string& what, FailureKind k) : Error(what), kind(k) {}
    FailureKind kind;
};

// A failure that one of the texts may explain: the request goes again in halves.
inline bool splittable(FailureKind kind)
{
    return kind == FailureKind::TooLarge || kind == FailureKind::ServerError ||
           kind == FailureKind::Unexpected || kind == FailureKind::Misaligned ||
           kind == FailureKind::Declined;
}

} // namespace translation_client
