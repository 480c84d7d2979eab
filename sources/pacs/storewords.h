#pragma once

#include "pacs/dicomstore.h"

#include <string>
#include <string_view>

/// The words in which the DICOM store tells of its callers and their connections. A caller's title is a peer's
/// bytes: every word here shows it printable, so that no peer can write a line of its own into the log.
namespace StoreWords
{
/// A title as the toolkit reads it, up to its first NUL, without the blanks around it.
std::string ReadTitle(std::string_view field);

/// The calling title of an association request whose start is `start`, or nothing if it has not come so far.
std::string CallingTitleOf(std::string_view start);

/// A peer's text as a log line may hold it: each byte outside printable ASCII, and the backslash, as \xNN.
std::string Printable(std::string_view text);

/// The caller by its title, shown printable; `opensSentence` where the words begin a line.
std::string DescribeCaller(const std::string& callingTitle, bool opensSentence = false);

/// Why the store cut a caller off, in the words that follow its title.
std::string DescribeReason(DicomStore::Cut reason, const std::string& archiveTitle);

/// What the store tells of its connections besides the cuts, once for each caller, and counts.
enum class Event
{
    Received,
    Acknowledged,
    RefusedForApplicationContext,
    RefusedForCalledTitle,
    RefusedForContexts,
    Refused,
    LeftInRequest,
    NotARequest,
    RequestTooLong,
    Released,
    Aborted
};

/// What the caller did, or what befell it, in the words that follow its title.
std::string DescribeEvent(Event event);

/// The line that tells of an event the first time it comes from a caller.
std::string DescribeFirst(const std::string& callingTitle, Event event);
} // namespace StoreWords
