/*
 * Turns titles, events and cuts into the phrases from which log lines are built. A title is taken
 * raw from the bytes of the request and stays raw while it serves as a caller's key; it is made
 * printable only as it is put into words. Fixed words come from a table indexed by `Event` and
 * from a switch over `Cut`, and the describing functions join them to a caller, so that each
 * phrase must read on from the one before it. Nothing here keeps state between calls.
 */
#include "pacs/storewords.h"

#include "pacs/copydigest.h"
#include "zrframework/zrstrings.h"

#include <cstdint>
#include <iterator>

namespace
{
/// The start of an association request: its PDU header, protocol version and reserved bytes, the called title and
/// the calling title, each 16 bytes padded with blanks.
constexpr size_t k_callingTitleOffset = 26;
constexpr size_t k_titleBytes = 16;
// 6 bytes of header, 2 of version, 2 reserved and 16 of called title make the offset 26; with the
// calling title's own 16, a request must have come as far as 42 bytes before the title can be
// read.
constexpr size_t k_requestStartBytes = k_callingTitleOffset + k_titleBytes;

// Strips spaces only, no tabs or other white space. Text of nothing but blanks has no first
// character to start from and gives an empty string. For "  AB " the first is at 2 and the last at
// 3, so 3 - 2 + 1 = 2 characters are kept.
std::string TrimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

/// The words of each event, in the order of `Event`, and whether it is told as a warning. They name no pronoun of the
/// caller's, so that they follow a list of callers as well as one.
struct EventWords
{
    std::string_view words;
    bool isWarning;
};
constexpr EventWords k_eventWords[] = {
    {"asked for an association", false},
    {"had the association accepted", false},
    {"had the association refused for an application context other than DICOM's", false},
    {"had the association refused for calling another title than this system's", false},
    {"had the association refused for proposing no class and syntax that the store takes", false},
    {"had the association refused", false},
    {"closed the connection before the association request was whole", false},
    {"sent something other than an association request", false},
    {"sent an association request longer than the store takes", false},
    {"released the association", false},
    {"aborted the association", false},
    {"sent again an instance that the store holds from this retrieve, of the same values, which was answered as "
     "stored and not written again",
     true},
    {"sent a copy of an instance that the store holds from this retrieve, which differs from it and was refused; the "
     "store keeps the copy that it holds",
     true},
    {"sent a copy of an instance that the store holds from this retrieve, which differs from it as it came and was "
     "refused without their values being compared, as one of the two declares a frame of more than 64 MiB, or 4 GiB "
     "of pixels or more, which the store does not decode; the store keeps the copy that it holds",
     true},
    {"sent a copy of an instance that the store holds from this retrieve, which differs from it as it came and was "
     "refused without their values being compared, as the store was stopping; the store keeps the copy that it holds",
     true},
    {"sent a compressed copy of an instance that the decoder complained of", true},
};
// Compares the number of rows with the last enumerator, so an event added before it without a row
// stops the build. Rows in the wrong order pass unnoticed, and an event added at the very end has
// to be named here in its place.
static_assert(std::size(k_eventWords) == size_t(StoreWords::Event::SentCopyTheDecoderFaulted) + 1);
// The table spells the limit out as "64 MiB", so a change of the constant must stop the build
// until those words are changed too.
static_assert(CopyDigest::k_maxFrameBytes == size_t(64) << 20, "the words of a copy too large to compare");

/// Why the store cut a caller off, and the two things that the words then add: that every association was taken, and
/// that an instance was under way, which is lost.
struct CutWords
{
    std::string what;
    bool isWhileCrowded = false;
    bool isInsideInstance = false;
};

// The numbers come from the store's constants, so the words follow when a limit changes. A value
// that matches no case gives empty words.
CutWords WordsOf(DicomStore::Cut reason)
{
    using std::to_string;
    switch (reason)
    {
    case DicomStore::Cut::SlowRequest:
        return {"with the association request not whole " + to_string(DicomStore::k_requestSeconds) +
                " s after connecting"};
    case DicomStore::Cut::Idle:
        return {"silent for " + to_string(DicomStore::k_idleSeconds) + " s"};
    case DicomStore::Cut::ArchiveIdle:
        return {"silent for " + to_string(DicomStore::k_archiveIdleSeconds) + " s, as long as the archive may be"};
    case DicomStore::Cut::SlowPdu:
        // Gives no number, since the bound is whichever silence the association is allowed, and
        // that differs between the archive's and others.
        return {"with a PDU not whole as long after it began as the association may be silent"};
    // Only the crowding flag is set: no instance was under way, so none is told as lost. The three
    // cases after this one set both flags.
    case DicomStore::Cut::NoInstanceWhileCrowded:
        return {"with no instance of the study sent " + to_string(DicomStore::k_requestSeconds) +
                    " s after the association was accepted",
                true};
    case DicomStore::Cut::TrickledInstanceWhileCrowded:
        return {"with an instance coming in PDUs shorter than " + to_string(DicomStore::k_fullPduBytes) + " bytes " +
                    to_string(DicomStore::k_requestSeconds) + " s after the association was accepted",
                true, true};
    case DicomStore::Cut::SilentWhileCrowded:
        return {"silent for " + to_string(DicomStore::k_requestSeconds) + " s in the middle of an instance", true,
                true};
    case DicomStore::Cut::SlowInstanceWhileCrowded:
        return {"with an instance not whole " + to_string(DicomStore::k_archiveIdleSeconds) + " s after it began", true,
                true};
    case DicomStore::Cut::StillOpenAtStop:
        return {"still connected " + to_string(DicomStore::k_stopSeconds) + " s after the store began to stop"};
    }
    return {};
}

} // namespace

namespace StoreWords
{
// Cuts at the NUL before trimming, so that blanks in front of it go as well: "AB", two blanks, a
// NUL and leftover bytes give "AB". Without a NUL, `find` returns npos and the whole field is
// kept.
std::string ReadTitle(std::string_view field) { return TrimBlanks(field.substr(0, field.find('\0'))); }

// A start shorter than 42 bytes gives the same empty string as a title of blanks, and
// `DescribeCaller` words both as a peer that did not give its title.
std::string CallingTitleOf(std::string_view start)
{
    return start.size() < k_requestStartBytes ? std::string()
                                              : ReadTitle(start.substr(k_callingTitleOffset, k_titleBytes));
}

// Escaping the backslash keeps the result unambiguous: a line feed becomes \x0A, while a peer that
// sends those four characters itself is shown as \x5Cx0A.
std::string Printable(std::string_view text)
{
    constexpr const char* k_hexDigits = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text)
    {
        // Where `char` is signed, a byte from 0x80 up would be negative and give a wrong index
        // after the shift. As unsigned, 0xE9 gives the digits E and 9.
        const auto byte = uint8_t(c);
        if (byte >= ' ' && byte <= '~' && c != '\\')
            shown += c;
        else
            shown += {'\\', 'x', k_hexDigits[byte >> 4], k_hexDigits[byte & 0xF]};
    }
    return shown;
}

// Absent and empty are different callers: absent stands for all the titles beyond those named,
// empty for a peer without a title. The absent one must be ruled out before the title is looked
// at.
std::string DescribeCaller(const Caller& caller, bool opensSentence)
{
    const std::string article = opensSentence ? "A" : "a";
    if (!caller)
        return article + " caller from another title than the first " + std::to_string(DicomStore::k_namedCallers) +
               " named";
    if (!caller->empty())
        return Printable(*caller);
    return article + " peer that did not give its title";
}

std::string DescribeLater(const Caller& caller) { return caller ? "it" : "callers from other titles"; }

std::string DescribeCounts(const CallerCounts& counts)
{
    std::vector<std::string> named;
    // The shared entry takes its words from `DescribeLater`, whose plural fits a count over
    // several titles; `DescribeCaller` would speak of a single caller. The list keeps the order of
    // `counts`.
    for (const auto& [caller, count] : counts)
        named.push_back((caller ? DescribeCaller(caller) : DescribeLater(caller)) + " " +
                        (count == 1 ? std::string("once") : std::to_string(count) + " times"));
    return ZR::JoinAsList(named);
}

// The crowding comes before the lost instance, as "that instance" refers back to the one named in
// the first words.
std::string DescribeReason(DicomStore::Cut reason)
{
    const CutWords words = WordsOf(reason);
    return words.what + (words.isWhileCrowded ? ", while every association was taken" : "") +
           (words.isInsideInstance ? ", and that instance was not stored" : "");
}

// A released association reads "ARCHIVE released the association; later ones alike are only
// counted". `detail` goes in as it stands, so a peer's text must be made printable beforehand, as
// `DescribeDecoderLines` does.
std::string DescribeFirst(const Caller& caller, Event event, const std::string& detail)
{
    return DescribeCaller(caller, true) + " " + DescribeEvent(event) + (detail.empty() ? "" : ", " + detail) +
           "; later ones alike" + (caller ? "" : " from " + DescribeLater(caller)) + " are only counted";
}

std::string DescribeDecoderLines(const std::vector<std::string>& lines)
{
    // An empty detail makes `DescribeFirst` leave out its comma too. Otherwise three lines give
    // the first in quotes and "and 2 lines more", a single one just the quote.
    if (lines.empty())
        return {};
    const size_t more = lines.size() - 1;
    return "saying \"" + Printable(lines.front()) + "\"" +
           (more == 0 ? "" : " and " + std::to_string(more) + (more == 1 ? " line" : " lines") + " more");
}

std::string DescribeSent(const Caller& caller, bool namesTheMove)
{
    return DescribeCaller(caller) + " sent" + (namesTheMove ? " naming the move as its originator" : "");
}

// `heldSent` and `sent` are whole phrases from `DescribeSent`, set after "which" and "the copy
// that". The paths are compared as text, so two spellings of one file count as two paths.
std::string DescribeReplaced(const std::string& heldPath, const std::string& heldSent, const std::string& path,
                             const std::string& sent)
{
    const std::string copies = ", which " + heldSent + ", with the copy that " + sent;
    if (heldPath == path)
        return "DICOM file already exists, overwriting: " + path + copies;
    return "DICOM file of the instance already exists, replacing: " + heldPath + copies + ", written to " + path;
}

// The enumerator is the index into the table, without a bounds check, so only a declared `Event`
// may be passed.
std::string DescribeEvent(Event event) { return std::string(k_eventWords[size_t(event)].words); }

bool IsWarning(Event event) { return k_eventWords[size_t(event)].isWarning; }
} // namespace StoreWords
