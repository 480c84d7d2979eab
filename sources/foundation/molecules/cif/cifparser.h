#pragma once

#include "foundation/molecules/cif/ciftokenizer.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

/// Reads CIF 1.1 text and calls, for each category that has one, a handler that reads its rows. Everything else is
/// skipped. One parse at a time; a failure throws `std::runtime_error` and ends it.
class CifParser
{
public:
    /// Receives one column's value, which lasts only for the call.
    struct ColumnBinding
    {
        /// From `FindColumn`; -1 is skipped.
        int column;
        std::function<void(std::string_view)> handler;
    };

    virtual ~CifParser() = default;

    /// The handler runs after those of its `dependencies`, which must be registered already, wherever in the data
    /// block they stand.
    void AddCategoryHandler(const std::string& name, std::function<void()> handler,
                            const std::vector<std::string>& dependencies = {});
    /// Recognises files laid out by the PDBx conventions, which can be read much faster.
    void EnablePdbxStyling();
    void AddFixedWidthCategory(const std::string& name);

    void ParseFile(const std::string& path);
    void ParseText(std::string_view text);

    /// For handlers: the position of an item in the current category, whatever its case; -1 if optional and absent.
    int FindColumn(const std::string& name, bool required = true) const;
    /// For handlers: false when there is no further row. May reorder the bindings.
    bool ReadRow(std::vector<ColumnBinding>& bindings);
    /// How much of the text has been read, from 0 to 1.
    double GetProgress() const { return m_textSize ? double(m_tokens.GetPosition()) / double(m_textSize) : 0; }

protected:
    virtual void OnDataBlock(const std::string& /*name*/) {}
    /// An empty name closes a frame. Like `OnGlobal`, it fails the parse unless overridden.
    virtual void OnSaveFrame(const std::string& name);
    virtual void OnGlobal();
    virtual void OnReset() {}
    virtual void OnFinished() {}

private:
    struct Registration
    {
        std::string name;
        std::function<void()> handler;
        std::vector<std::string> dependencies;
    };

    /// The category being read. Names are in lower case.
    struct Table
    {
        std::string category;
        /// The category as written, with the separator that follows it.
        std::string prefix;
        /// Null if the category is not wanted.
        const Registration* registration = nullptr;
        std::vector<std::string> items;
        /// The one row of a category without a loop.
        std::vector<std::string> values;
        bool firstRowPending = true;
        /// Where each column of a fixed-width row starts, and then the row's length.
        std::vector<size_t> columnOffsets;
    };

    void Reset(std::string_view text);
    void Dispatch();
    void ReadBlockHeader();
    void ReadLoop(bool isReplay);
    void ReadPairs(bool isReplay);
    void Expect(CifToken token, const char* complaint) const;
    void SkipRestOfLoop();

    const Registration* FindRegistration(const std::string& category) const;
    std::string FindCategory(const std::string& lowerName) const;
    void BeginTable(const CifTokenizer& start, bool isReplay);
    void AddItem();
    void Deliver();
    void ReplayDeferred();
    bool IsAllDelivered() const { return m_delivered.size() == m_registrations.size(); }

    void MeasureColumns();
    bool ReadFixedWidthRow(const std::vector<ColumnBinding>& bindings);
    void ReadRowByTokens(const std::vector<ColumnBinding>& bindings);
    void ReadAuditConform();
    void ReadAuditSyntax();

    std::vector<Registration> m_registrations;
    CifTokenizer m_tokens;
    size_t m_textSize = 0;
    Table m_table;
    std::set<std::string> m_delivered;
    /// Where the categories start that wait for their dependencies.
    std::map<std::string, CifTokenizer> m_deferred;
    std::set<std::string> m_fixedWidthCategories;
    bool m_styled = false;
    bool m_parsing = false;
};
