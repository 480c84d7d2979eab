/*
 * Runs the parser over short texts and compares what its handlers receive, flattened into one
 * string, or the message of the error it throws. Handlers for two dependent categories are
 * registered first and called back during parsing, where they bind columns and read rows.
 */
#include "foundation/molecules/cif/cifparser.h"

#include <gtest/gtest.h>

namespace
{
/// The columns x and y of the categories "a" and "b", which depends on "a", as "b:x,y;"; or the error.
std::string Parse(const std::string& text)
{
    CifParser parser;
    std::string rows;
    const auto handler = [&](const std::string& category) {
        // The category is captured by value because the closure runs during ParseText, long after
        // the reference passed in has ended.
        return [&, category] {
            // Column y is optional and stays empty when absent, as in "a:2,;"; a missing x is an
            // error.
            std::string x, y;
            std::vector<CifParser::ColumnBinding> bindings = {{parser.FindColumn("Y", false), [&](auto v) { y = v; }},
                                                              {parser.FindColumn("x"), [&](auto v) { x = v; }}};
            while (parser.ReadRow(bindings))
                rows += category + ":" + x + "," + y + ";";
        };
    };
    parser.EnablePdbxStyling();
    parser.AddCategoryHandler("a", handler("a"));
    parser.AddCategoryHandler("b", handler("b"), {"a"});
    try
    {
        // On an error the rows gathered so far are dropped and only the message is returned.
        parser.ParseText(text);
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return rows;
}

TEST(CifParser, DeliversRowsOrSaysWhatIsWrong)
{
    // Announces a fixed width for "a". The padded rows that follow include "100000 4", which
    // breaks the width and still has to be read correctly.
    const std::string styled = "data_d\n_audit_syntax.case_sensitive_flag Y\n_audit_syntax.fixed_width a\n";
    const std::pair<std::string, std::string> cases[] = {
        {"DATA_d loop_ _a.x _a.y 1 'a'b c' loop_x a#b # note\n", "a:1,a'b c;a:loop_x,a#b;"},
        {"data_d\r\n_a.x\r\n;A\r\nB\r\n; _c.z 3", "a:A\nB,;"},
        {"data_d _b.x 1 loop_ _a.x 2 data_e _b.x 3", "a:2,;b:1,;b:3,;"},
        {"data_d _a_x 1 _a_y 2 _c_z 0 _a_x 3", "a:1,2;"},
        {"data_d loop_ _a.x", ""},
        {styled + "loop_\n_c.z\n1\n;\n_a.x hidden\n;\nloop_\n_a.x\n_a.y\n1    2 \n\"O'\" 33\n100000 4\n5 6    \n_b.x 7",
         "a:1,2;a:O',33;a:100000,4;a:5,6;b:7,;"},
        {"data_d\r_a.y 1\r", "Missing column 'x' near line 3"},
        {"data_d loop_ _a.x _a.y 1\n_b.x 2", "not enough data values, found data name near line 2"},
        {"data_d loop_ _a.x _A.y", "loop_ may only be for one category near line 1"},
        {"data_d _a.x _a.y", "expected data value after data name, not data name near line 1"},
        {"data_d _a.x 'open\n", "unterminated string near line 1"},
        {"data_d _a.x\n;open\n\n", "incomplete multiline data value near line 2"},
        {"data_ _a.x\n;\n;", "string outside of data block near line 2"},
        {"data_d save_f", "unexpected save_ keyword near line 1"},
        {"data_d 5", "unexpected data value near line 1"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Parse(text), expected) << text;
}
} // namespace
