/*
 * Drives a tokenizer through CIF text and hands registered categories to their handlers. Dispatch
 * picks the reader by the current token, ReadLoop or ReadPairs collects the item names in m_table,
 * and Deliver runs the handler, which calls FindColumn and then ReadRow. A category that stands
 * before its dependencies is kept only as a tokenizer position, and ReplayDeferred reads it at the
 * next block, frame or global header or at the end of the text. In styled files, rows of
 * fixed-width categories are cut at offsets measured on the first row, and a row that does not
 * line up is read token by token.
 */
#include "foundation/molecules/cif/cifparser.h"

#include "platform/mappedfile.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>
#include <utility>

using enum CifToken;

namespace
{
/// The one value in a column of a fixed-width row; nothing if the row does not line up there after all.
std::optional<std::string_view> CutField(std::string_view row, size_t begin, size_t end)
{
    // Both edges must fall between values: a cut in the middle of a longer word would otherwise
    // return part of it.
    const bool isBounded =
        (begin == 0 || IsCifWhitespace(row[begin - 1])) && (end == row.size() || IsCifWhitespace(row[end - 1]));
    if (!isBounded || IsCifWhitespace(row[begin]))
        return std::nullopt;

    std::string_view field = row.substr(begin, end - begin);
    field = field.substr(0, field.find_last_not_of(" \t") + 1);
    // Whitespace left after trimming means two values or a quoted text with a space, and only the
    // tokenizer can tell these apart.
    if (std::ranges::any_of(field, IsCifWhitespace))
        return std::nullopt;
    if (field.front() != '"' && field.front() != '\'')
        return field;
    // A lone quote, or an opening quote without its partner at the end, is left to the tokenizer.
    if (field.size() < 2 || field.back() != field.front())
        return std::nullopt;
    return field.substr(1, field.size() - 2);
}
} // namespace

// Since dependencies must already be registered, m_registrations is always in an order that
// ReplayDeferred can follow. Do not call this from a handler: m_table.registration points into the
// vector, which may move when it grows.
void CifParser::AddCategoryHandler(const std::string& name, std::function<void()> handler,
                                   const std::vector<std::string>& dependencies)
{
    Registration registration{ZR::ToLower(name), std::move(handler)};
    for (const std::string& dependency : dependencies)
    {
        if (!FindRegistration(registration.dependencies.emplace_back(ZR::ToLower(dependency))))
            throw std::logic_error("Reference to unregistered dependency '" + dependency + "' in category '" + name +
                                   "'");
    }
    if (!registration.handler)
        throw std::runtime_error("missing category callback");
    // The first handler for a name stays, and a later one for the same name is dropped without an
    // error.
    if (!FindRegistration(registration.name))
        m_registrations.push_back(std::move(registration));
}

void CifParser::ParseFile(const std::string& path)
{
    const Platform::MappedFile file(path);
    if (!file.Valid())
        throw std::runtime_error(std::string("opening file for reading: ") + std::strerror(errno));
    if (file.GetSize() == 0)
        throw std::runtime_error("creating file mapping: the file is empty");
    // The tokenizer keeps views into the mapping, so the file has to stay mapped until the parse
    // is over.
    ParseText({reinterpret_cast<const char*>(file.GetData()), file.GetSize()});
}

void CifParser::ParseText(std::string_view text)
{
    // Has to come before Reset, which would pull the text away from under the handler that is
    // running.
    if (m_parsing)
        throw m_tokens.MakeError("Already parsing");

    Reset(text);
    {
        m_parsing = true;
        // Clears the flag on an exception too, so that the parser can be used again after a failed
        // parse. It is also clear by the time OnFinished runs.
        const std::unique_ptr<bool, void (*)(bool*)> clearAtEnd(&m_parsing, [](bool* flag) { *flag = false; });
        Dispatch();
    }
    OnFinished();
}

void CifParser::Reset(std::string_view text)
{
    m_tokens = CifTokenizer(text);
    m_textSize = text.size();
    m_table = {};
    m_delivered.clear();
    m_deferred.clear();
    m_fixedWidthCategories.clear();
    m_styled = false;
    // Comes last, so that what an override sets up, such as fixed-width categories, is not cleared
    // again.
    OnReset();
}

void CifParser::OnSaveFrame(const std::string&) { throw m_tokens.MakeError("unexpected save_ keyword"); }

void CifParser::OnGlobal() { throw m_tokens.MakeError("unexpected global_ keyword"); }

void CifParser::Dispatch()
{
    // The loop does not advance by itself: each case has to leave the tokenizer on the first token
    // it did not use.
    for (m_tokens.NextToken(); m_tokens.GetToken() != EndOfInput;)
    {
        switch (m_tokens.GetToken())
        {
        case LoopKeyword:
            ReadLoop(false);
            SkipRestOfLoop();
            break;
        case DataName:
            ReadPairs(false);
            // With nothing left to deliver in this block, the remaining names are passed over line
            // by line. SkipToStatement begins at the next line, so it would lose a keyword that is
            // already the current token.
            if (IsAllDelivered() && !m_tokens.IsAtKeyword())
                m_tokens.SkipToStatement(false);
            break;
        case DataBlock:
        case GlobalKeyword:
        case SaveFrame:
            // Must precede ReadBlockHeader, which for a new data block empties m_delivered and
            // tells the subclass about the block; the waiting categories belong to the old one.
            ReplayDeferred();
            ReadBlockHeader();
            break;
        case LeftBracket:
            throw m_tokens.MakeError("left square bracket is illegal outside of quotes in CIF 1.1");
        case RightBracket:
            throw m_tokens.MakeError("right square bracket is illegal outside of quotes in CIF 1.1");
        default:
            throw m_tokens.MakeError(std::string("unexpected ") + ToString(m_tokens.GetToken()));
        }
    }
    ReplayDeferred();
}

void CifParser::ReadBlockHeader()
{
    const std::string name(m_tokens.TokenText());
    if (m_tokens.GetToken() == DataBlock)
    {
        m_delivered.clear();
        // Text fields are accepted only inside a named block; after a bare data_ the tokenizer
        // throws on them.
        m_tokens.SetInsideBlock(!name.empty());
        OnDataBlock(name);
    }
    else if (m_tokens.GetToken() == SaveFrame)
        OnSaveFrame(name);
    else
        OnGlobal();
    m_tokens.NextToken();
}

void CifParser::Expect(CifToken token, const char* complaint) const
{
    if (m_tokens.GetToken() != token)
        throw m_tokens.MakeError(std::string(complaint) + ToString(m_tokens.GetToken()));
}

void CifParser::ReadLoop(bool isReplay)
{
    // Copied while still on loop_, so that a replay can tell a loop from pairs by its first token.
    const CifTokenizer start = m_tokens;
    m_tokens.NextToken();
    Expect(DataName, "expected data name after loop_, not ");
    BeginTable(start, isReplay);
    do
    {
        AddItem();
        m_tokens.NextToken();
        if (m_tokens.GetToken() == DataName && !m_tokens.TokenText().starts_with(m_table.prefix))
            throw m_tokens.MakeError("loop_ may only be for one category");
    } while (m_tokens.GetToken() == DataName);
    // The tokenizer now stands on the first value, from where the handler's ReadRow calls go on.
    Deliver();
}

void CifParser::SkipRestOfLoop()
{
    // The handler may leave rows unread. Styled files are skipped by lines instead of by values,
    // stopping at data names only while some category is still undelivered.
    if (m_styled && m_tokens.GetToken() == DataValue)
        m_tokens.SkipToStatement(!IsAllDelivered());
    while (m_tokens.GetToken() == DataValue)
        m_tokens.NextToken();
}

/// One category written as pairs of a name and a value.
void CifParser::ReadPairs(bool isReplay)
{
    BeginTable(m_tokens, isReplay);
    const std::string prefix = ZR::ToLower(m_table.prefix);
    const auto continuesTable = [&] {
        const std::string name = ZR::ToLower(m_tokens.TokenText());
        // The category of an unwanted name without a dot is a guess. With only cell_measurement
        // registered, cell_length_a gives cell, and cell_measurement_time also starts with cell_
        // but must begin a table of its own.
        return name.starts_with(prefix) && (m_table.registration || FindCategory(name) == m_table.category);
    };

    do
    {
        AddItem();
        m_tokens.NextToken();
        Expect(DataValue, "expected data value after data name, not ");
        // Copied, because the handler runs only after the tokenizer has passed all the pairs.
        if (m_table.registration)
            m_table.values.emplace_back(m_tokens.TokenText());
        m_tokens.NextToken();
    } while (m_tokens.GetToken() == DataName && continuesTable());
    Deliver();
}

const CifParser::Registration* CifParser::FindRegistration(const std::string& category) const
{
    const auto found = std::ranges::find(m_registrations, category, &Registration::name);
    return found != m_registrations.end() ? &*found : nullptr;
}

/// Up to the dot; in a name without one, the longest registered part before an underscore, else the first.
std::string CifParser::FindCategory(const std::string& lowerName) const
{
    if (const size_t dot = lowerName.find('.'); dot != std::string::npos)
        return lowerName.substr(0, dot);

    // With atom_site registered, atom_site_fract_x is cut to atom_site_fract and then to
    // atom_site, where it stops. With nothing registered it ends as atom.
    std::string category = lowerName;
    for (size_t cut; (cut = category.rfind('_')) != std::string::npos;)
    {
        category.resize(cut);
        if (FindRegistration(category))
            break;
    }
    return category;
}

void CifParser::BeginTable(const CifTokenizer& start, bool isReplay)
{
    const std::string_view name = m_tokens.TokenText();
    m_table = {.category = FindCategory(ZR::ToLower(name))};
    // One character more than the category, to include the dot or underscore. AddItem cuts this
    // length off each name.
    m_table.prefix = name.substr(0, m_table.category.size() + 1);

    const Registration* registration = FindRegistration(m_table.category);
    // A category without a dot is delivered once per block, while one with a dot runs its handler
    // each time it appears. Returning here leaves the registration null, so the table is read over
    // without a handler.
    if (!registration || (!m_table.prefix.ends_with('.') && m_delivered.contains(m_table.category)))
        return;

    const auto isDelivered = [this](const std::string& category) { return m_delivered.contains(category); };
    if (isReplay || std::ranges::all_of(registration->dependencies, isDelivered))
        m_table.registration = registration;
    else
        m_deferred.emplace(m_table.category, start);
}

void CifParser::AddItem()
{
    if (m_table.registration)
        m_table.items.push_back(ZR::ToLower(m_tokens.TokenText().substr(m_table.prefix.size())));
}

void CifParser::Deliver()
{
    if (m_table.registration)
    {
        // Dependent categories that come later in the block can now be read at once instead of
        // being deferred.
        m_delivered.insert(m_table.category);
        m_table.registration->handler();
    }
    m_table = {};
}

/// In the order of registration, which puts dependencies first.
void CifParser::ReplayDeferred()
{
    const CifTokenizer resume = m_tokens;
    // Emptied before reading, so the next block starts without positions from this one.
    const auto deferred = std::exchange(m_deferred, {});
    for (const Registration& registration : m_registrations)
    {
        const auto start = deferred.find(registration.name);
        if (start == deferred.end() || m_delivered.contains(registration.name))
            continue;

        m_tokens = start->second;
        // A replay ignores dependencies, so a category is still delivered when one of them never
        // appeared. Unread rows need no skipping, as the position is restored below.
        if (m_tokens.GetToken() == LoopKeyword)
            ReadLoop(true);
        else
            ReadPairs(true);
    }
    m_tokens = resume;
}

int CifParser::FindColumn(const std::string& name, bool required) const
{
    if (m_table.items.empty())
        throw std::runtime_error("must be parsing a table before getting a column position");

    const auto found = std::ranges::find(m_table.items, ZR::ToLower(name));
    if (found != m_table.items.end())
        return int(found - m_table.items.begin());
    if (required)
        throw m_tokens.MakeError("Missing column '" + name + "'");
    return -1;
}

bool CifParser::ReadRow(std::vector<ColumnBinding>& bindings)
{
    if (!m_table.registration)
        throw m_tokens.MakeError("no values available");

    // Done on the first call only, so a handler must pass the same bindings for each row. Sorting
    // lets ReadRowByTokens walk columns and bindings side by side.
    if (std::exchange(m_table.firstRowPending, false))
    {
        std::erase_if(bindings, [](const ColumnBinding& binding) { return binding.column < 0; });
        std::ranges::sort(bindings, {}, &ColumnBinding::column);
        if (!m_table.values.empty())
        {
            for (const ColumnBinding& binding : bindings)
                binding.handler(m_table.values.at(binding.column));
            return true;
        }
        if (m_styled && m_fixedWidthCategories.contains(m_table.category))
            MeasureColumns();
    }

    // Pairs hold a single row, which the first call has used up; a value that follows them is not
    // theirs.
    if (m_tokens.GetToken() != DataValue || !m_table.values.empty())
        return false;
    if (!ReadFixedWidthRow(bindings))
        ReadRowByTokens(bindings);
    return true;
}

void CifParser::ReadRowByTokens(const std::vector<ColumnBinding>& bindings)
{
    auto binding = bindings.begin();
    for (int column = 0; column < int(m_table.items.size()); ++column)
    {
        Expect(DataValue, "not enough data values, found ");
        // Several bindings may share a column, and columns without one are read and dropped.
        for (; binding != bindings.end() && binding->column == column; ++binding)
            binding->handler(m_tokens.TokenText());
        m_tokens.NextToken();
    }
}

/// Leaves no offsets unless the first row is exactly one line.
void CifParser::MeasureColumns()
{
    // Zero if the first value is a text field or does not begin its line; then no offset is
    // collected.
    const size_t length = m_tokens.GetLineOfToken().size();
    std::vector<size_t> offsets;
    for (CifTokenizer probe = m_tokens; probe.GetToken() == DataValue; probe.NextToken())
    {
        const size_t offset = probe.GetTokenPosition() - m_tokens.GetTokenPosition();
        if (offset >= length)
            break;
        offsets.push_back(offset);
    }

    // The row "ATOM 1 N" under three items gives 0, 5, 7 and the length 8. A row that wraps gives
    // too few offsets, and a line with more than one row too many.
    if (offsets.size() == m_table.items.size())
    {
        offsets.push_back(length);
        m_table.columnOffsets = std::move(offsets);
    }
}

/// Programs that rewrite a file keep its declaration but not its layout, so each row has to prove that it lines up.
bool CifParser::ReadFixedWidthRow(const std::vector<ColumnBinding>& bindings)
{
    const std::vector<size_t>& offsets = m_table.columnOffsets;
    if (offsets.empty())
        return false;

    const std::string_view row = m_tokens.GetLineOfToken();
    const auto fieldOf = [&](const ColumnBinding& binding) {
        return CutField(row, offsets.at(binding.column), offsets.at(binding.column + 1));
    };
    const auto startsValue = [&](size_t offset) {
        return IsCifWhitespace(row[offset - 1]) && !IsCifWhitespace(row[offset]);
    };
    // All fields are tested before any handler is called, since a row given up halfway would reach
    // the handlers twice.
    if (row.size() != offsets.back() || !std::all_of(offsets.begin() + 1, offsets.end() - 1, startsValue) ||
        !std::ranges::all_of(bindings, [&](const ColumnBinding& binding) { return fieldOf(binding).has_value(); }))
        return false;

    for (const ColumnBinding& binding : bindings)
        binding.handler(*fieldOf(binding));
    m_tokens.SkipLine(row);
    return true;
}

void CifParser::AddFixedWidthCategory(const std::string& name) { m_fixedWidthCategories.insert(ZR::ToLower(name)); }

void CifParser::EnablePdbxStyling()
{
    // These count as registered categories, so in a block that lacks either of them IsAllDelivered
    // stays false.
    AddCategoryHandler("audit_conform", [this] { ReadAuditConform(); });
    AddCategoryHandler("audit_syntax", [this] { ReadAuditSyntax(); });
}

void CifParser::ReadAuditConform()
{
    bool isPdbx = false;
    float version = 0;
    std::vector<ColumnBinding> bindings = {
        {FindColumn("dict_name", false), [&](std::string_view name) { isPdbx = name == "mmcif_pdbx.dic"; }},
        {FindColumn("dict_version", false),
         [&](std::string_view text) { std::from_chars(text.begin(), text.end(), version); }}};
    // Reads the first row only. Text that is not a number leaves the version at 0, and so the
    // styling off.
    ReadRow(bindings);

    if (isPdbx && version > 4)
    {
        m_styled = true;
        AddFixedWidthCategory("atom_site");
        AddFixedWidthCategory("atom_site_anisotrop");
    }
}

void CifParser::ReadAuditSyntax()
{
    std::string flag, categories;
    std::vector<ColumnBinding> bindings = {
        {FindColumn("case_sensitive_flag", false), [&](std::string_view text) { flag = ZR::ToLower(text); }},
        {FindColumn("fixed_width", false), [&](std::string_view text) { categories = text; }}};
    ReadRow(bindings);

    // Replaces what ReadAuditConform may have set: without a flag that starts with y, styling is
    // turned off.
    m_styled = flag.starts_with('y');
    m_fixedWidthCategories.clear();
    std::istringstream words(categories);
    for (std::string category; words >> category;)
        AddFixedWidthCategory(category);
}
