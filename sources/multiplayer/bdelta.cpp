/*
 * Turns one byte string into another by a script of copies, skips and insertions, or by a literal
 * copy of the new string. delta_encode runs EditSearch, lets BuildScript fold its single-byte
 * steps into runs, and applies the result once as a check before handing it out. delta_apply reads
 * the form byte and leaves an operation script to RunOperations. The output vectors are
 * overwritten while the inputs are still needed, so the spans must not point into them.
 */
#include "multiplayer/bdelta.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>

namespace
{
using Bytes = std::span<const uint8_t>;

constexpr uint8_t k_literalForm = 0x0A;
constexpr uint8_t k_operationForm = 0x0B;
constexpr size_t k_maxLengthBytes = 4;
// Keeps both sizes, and the coordinates computed from them, within the range of int.
constexpr size_t k_maxCombinedSize = 0x7FFFFFFE;

// The search takes time and memory quadratic in the distance, and it runs within a server's tick.
constexpr int k_maxDistance = 1024;
constexpr size_t k_maxComparedBytes = 64 << 20;

enum class Operation : uint8_t
{
    None,
    Copy,
    Skip,
    Insert
};

size_t CommonPrefix(const uint8_t* a, const uint8_t* b, size_t limit)
{
    size_t length = 0;
    for (uint64_t wordA, wordB; length + sizeof wordA <= limit; length += sizeof wordA)
    {
        std::memcpy(&wordA, a + length, sizeof wordA);
        std::memcpy(&wordB, b + length, sizeof wordB);
        // On a little-endian machine the lowest differing bit lies in the first differing byte. If
        // the XOR is 0x50000, it has 16 trailing zeros, so two more bytes match.
        if (wordA != wordB)
            return length + std::countr_zero(wordA ^ wordB) / 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

/// One byte inserted or skipped, and the bytes that match after it.
struct Step
{
    Operation operation;
    uint32_t matches;
};

/// Myers's greedy search for a shortest edit path. x indexes the old string, y the new; a diagonal is k = x - y.
class EditSearch
{
public:
    EditSearch(Bytes oldBytes, Bytes newBytes) : m_old(oldBytes), m_new(newBytes) {}

    /// The path, whose first step holds only the common prefix; nothing if finding it would cost too much.
    std::optional<std::vector<Step>> Run()
    {
        const auto oldSize = static_cast<int>(m_old.size());
        const auto newSize = static_cast<int>(m_new.size());
        if (std::abs(oldSize - newSize) > k_maxDistance)
            return std::nullopt;

        size_t compared = 0;
        // The budget of compared bytes is checked between rounds, so the last round may exceed it.
        for (int d = 0; d <= k_maxDistance && compared <= k_maxComparedBytes; ++d)
        {
            // Round d has d + 1 diagonals, and its row follows those of the earlier rounds: row 3
            // starts at index 6 and holds k = -3, -1, 1 and 3. Every row is kept because WalkBack
            // needs them all. The resize may move the storage, so no reference from Furthest may
            // be held across it.
            m_triangle.resize(RowStart(d + 1));
            for (int k = -d; k <= d; k += 2)
            {
                int x = d == 0 ? 0 : StartOfStep(d, k);
                // A path can step past the end of either string; room is then negative and nothing
                // may be indexed.
                if (const int room = std::min(oldSize - x, newSize - (x - k)); room > 0)
                {
                    const size_t matches = CommonPrefix(&m_old[x], &m_new[x - k], room);
                    compared += matches;
                    x += static_cast<int>(matches);
                }
                Furthest(d, k) = x;
                if (x >= oldSize && x - k >= newSize)
                    return WalkBack(d, k);
            }
        }
        return std::nullopt;
    }

private:
    static size_t RowStart(int d) { return static_cast<size_t>(d) * (d + 1) / 2; }

    /// The furthest x reached on diagonal k with d differences.
    int& Furthest(int d, int k) { return m_triangle[RowStart(d) + (k + d) / 2]; }

    // An insertion keeps x and comes from diagonal k + 1; a skip advances x by one and comes from
    // k - 1. At the edges only one of the two exists. On a tie the skip wins, as it ends one
    // further along. Run and WalkBack both decide through this function, so the way back retraces
    // the way out.
    bool IsInsertion(int d, int k) { return k == -d || (k != d && Furthest(d - 1, k - 1) < Furthest(d - 1, k + 1)); }
    int StartOfStep(int d, int k) { return IsInsertion(d, k) ? Furthest(d - 1, k + 1) : Furthest(d - 1, k - 1) + 1; }

    std::vector<Step> WalkBack(int d, int k)
    {
        std::vector<Step> steps(d + 1);
        for (; d > 0; --d)
        {
            const bool inserts = IsInsertion(d, k);
            // The matches are what the path gained on this diagonal after its one edit.
            steps[d] = {inserts ? Operation::Insert : Operation::Skip,
                        static_cast<uint32_t>(Furthest(d, k) - StartOfStep(d, k))};
            k += inserts ? 1 : -1;
        }
        steps[0] = {Operation::None, static_cast<uint32_t>(Furthest(0, 0))};
        return steps;
    }

    Bytes m_old;
    Bytes m_new;
    std::vector<int> m_triangle;
};

std::vector<uint8_t> BuildScript(const std::vector<Step>& steps, Bytes newBytes)
{
    std::vector<uint8_t> script{k_operationForm};
    Operation pending = Operation::None;
    uint32_t pendingLength = 0;
    size_t y = 0;

    const auto flush = [&] {
        // A length of 1 is written as no length bytes at all. A copy of 300 has a bit width of 9
        // and so takes two bytes: the head is 2 << 2 | 1 = 9, followed by 0x01 and 0x2C, the
        // highest byte first.
        const int lengthBytes = pendingLength == 1 ? 0 : (std::bit_width(pendingLength) + 7) / 8;
        script.push_back(static_cast<uint8_t>(lengthBytes << 2 | static_cast<int>(pending)));
        for (int i = lengthBytes - 1; i >= 0; --i)
            script.push_back(static_cast<uint8_t>(pendingLength >> 8 * i));
        if (pending == Operation::Insert)
            script.insert(script.end(), newBytes.begin() + y, newBytes.begin() + y + pendingLength);
        // Copies and insertions both produce new bytes; a skip only consumes old ones, so y stays.
        if (pending != Operation::Skip)
            y += pendingLength;
    };
    const auto add = [&](Operation operation, uint32_t length) {
        if (operation == Operation::None || length == 0)
            return;
        // Neighbouring steps of one kind merge into one run. Insertions with no matches between
        // them thus share a single head.
        if (operation != pending && pendingLength != 0)
        {
            flush();
            pendingLength = 0;
        }
        pending = operation;
        pendingLength += length;
    };

    for (const Step& step : steps)
    {
        add(step.operation, 1);
        add(Operation::Copy, step.matches);
    }
    // Old bytes that are left over are ignored anyway.
    if (pending != Operation::Skip)
        flush();
    return script;
}

BDeltaResult RunOperations(Bytes oldBytes, Bytes script, std::vector<uint8_t>& result)
{
    while (!script.empty())
    {
        const auto operation = static_cast<Operation>(script[0] & 3);
        const size_t lengthBytes = script[0] >> 2;
        // The script still includes the head here, so a size equal to lengthBytes is already one
        // byte short.
        if (operation == Operation::None || lengthBytes > k_maxLengthBytes || lengthBytes >= script.size())
            return BDELTA_CORRUPT;

        size_t length = lengthBytes == 0 ? 1 : 0;
        for (const uint8_t byte : script.subspan(1, lengthBytes))
            length = length << 8 | byte;
        script = script.subspan(1 + lengthBytes);

        // An insertion takes its bytes from the script itself, other operations from the old
        // string. As this is a reference, the subspan below moves the right one of the two
        // forward.
        Bytes& source = operation == Operation::Insert ? script : oldBytes;
        if (length > source.size())
            return operation == Operation::Insert ? BDELTA_CORRUPT : BDELTA_MISMATCH;
        if (operation != Operation::Skip)
            result.insert(result.end(), source.begin(), source.begin() + length);
        source = source.subspan(length);
    }
    return BDELTA_OK;
}

bool Reproduces(Bytes oldBytes, Bytes script, Bytes newBytes)
{
    std::vector<uint8_t> result;
    return delta_apply(oldBytes, script, result) == BDELTA_OK && std::ranges::equal(result, newBytes);
}
} // namespace

BDeltaResult delta_encode(Bytes oldBytes, Bytes newBytes, std::vector<uint8_t>& script)
try
{
    // An empty new string goes straight to the literal form, so BuildScript can count on at least
    // one copy or insertion.
    if (!newBytes.empty() && oldBytes.size() + newBytes.size() <= k_maxCombinedSize)
    {
        if (const auto steps = EditSearch(oldBytes, newBytes).Run())
        {
            script = BuildScript(*steps, newBytes);
            // A script as long as the new string is still accepted; the literal form would be one
            // byte longer.
            if (script.size() <= newBytes.size() && Reproduces(oldBytes, script, newBytes))
                return BDELTA_OK;
        }
    }

    script.assign(1, k_literalForm);
    script.insert(script.end(), newBytes.begin(), newBytes.end());
    return BDELTA_OK;
}
catch (const std::bad_alloc&)
{
    script.clear();
    return BDELTA_MEMORY;
}

BDeltaResult delta_apply(Bytes oldBytes, Bytes script, std::vector<uint8_t>& newBytes)
try
{
    newBytes.clear();
    if (script.empty() || (script[0] != k_literalForm && script[0] != k_operationForm))
        return BDELTA_CORRUPT;

    if (script[0] == k_literalForm)
    {
        newBytes.assign(script.begin() + 1, script.end());
        return BDELTA_OK;
    }

    const BDeltaResult result = RunOperations(oldBytes, script.subspan(1), newBytes);
    // Operations before the failing one have already appended their output.
    if (result != BDELTA_OK)
        newBytes.clear();
    return result;
}
catch (const std::bad_alloc&)
{
    newBytes.clear();
    return BDELTA_MEMORY;
}
