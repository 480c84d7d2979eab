#pragma once

#include "pacs/dicomstore.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/// A caller as the store counts it: by its title, empty for a peer that did not give one, while the title is among
/// those the store names; nothing for a caller from any other title, all of which are counted together.
using Caller = std::optional<std::string>;

/// The caller by its title, shown printable; `opensSentence` where the words begin a line.
std::string DescribeCaller(const Caller& caller, bool opensSentence = false);

/// What the words call later ones of the caller's: "it", or the other titles.
std::string DescribeLater(const Caller& caller);

/// How many times each caller did one thing.
using CallerCounts = std::vector<std::pair<Caller, int>>;

/// The counts as a list: "SILENT 4 times and callers from other titles once".
std::string DescribeCounts(const CallerCounts& counts);

/// Why the store cut a caller off, in the words that follow its title.
std::string DescribeReason(DicomStore::Cut reason);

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
    Aborted,
    SentCopyAlike,
    SentOtherCopy,
    /// Another copy that differs as it came, which was refused without its values being compared, as one of the two
    /// declares more pixels than the store decodes.
    SentCopyTooLargeToCompare,
    /// Another copy that differs as it came, which was refused as the store stopped comparing.
    SentCopyAtStop,
    /// A compressed copy that the toolkit's decoder logged lines about as the store decoded it.
    SentCopyTheDecoderFaulted
};

/// That the caller sent a copy: "EVIL sent", and " naming the move as its originator" where it did.
std::string DescribeSent(const Caller& caller, bool namesTheMove);

/// That a copy took the place of the one held, who sent each, as `DescribeSent` says, and where each lies: "DICOM file
/// already exists, overwriting: <path>, which EVIL sent, with the copy that ARCHIVE sent", or, where the held copy's
/// file lies at another path, as that of a copy of another class does, the file replaced and where the new one lies.
std::string DescribeReplaced(const std::string& heldPath, const std::string& heldSent, const std::string& path,
                             const std::string& sent);

/// What the caller did, or what befell it, in the words that follow its title.
std::string DescribeEvent(Event event);

/// Whether the event is told as a warning, rather than as information.
bool IsWarning(Event event);

/// The line that tells of an event the first time it comes from a caller, with what the store has to add of it, if
/// anything, after the event's words.
std::string DescribeFirst(const Caller& caller, Event event, const std::string& detail = {});

/// What a decoder logged, as the detail of the event that tells of it: its first line, quoted and shown printable, and
/// how many more it logged.
std::string DescribeDecoderLines(const std::vector<std::string>& lines);
} // namespace StoreWords
