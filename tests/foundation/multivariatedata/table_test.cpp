/*
 * Checks multivariate tables from CSV text to database record and back. The plain tests exercise
 * number recognition, row order and the column types on their own; the fixture's tests import
 * files into a scratch project and read the stored table through the database accessor. Where an
 * independent opinion matters, the table or its raw bytes go to an outside reference program,
 * whose exit status decides. Row keys are texts, so rows are visited as 0, 1, 10, 11, 2, and many
 * expected values depend on that order.
 */
#include "foundation/multivariatedata/mvdloader.h"
#include "projectfileio/dbaccessor.h"
#include "projectfileio/project.h"
#include "projectfileio/projectpaths.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>

using MVD::Column;
using MVD::ColumnType;
using MVD::Loader;
using testing::ElementsAre;
using testing::Pair;

namespace
{
/// A project of its own with an experiment "default", and a scratch folder.
class MultivariateTable : public testing::Test
{
protected:
    // Runs after the member initialisers below, so the folder and the project already exist here.
    MultivariateTable() { m_project.Init(ProjectIO::UINT8, ProjectIO::SingleChannel, glm::ivec3(16), 1, 0); }

    // Writes a file into the scratch folder and returns its path. The name matters, since an
    // import calls the table after the file without its ending: "cells.csv" is stored as "cells".
    // A failed write is reported, but the test goes on.
    std::string File(const std::string& name, const std::string& text)
    {
        const fs::path path = m_folder / name;
        EXPECT_TRUE(ZR::ReplaceFile(path, text));
        return path.string();
    }

    Loader Stored(const std::string& name) { return m_db.LoadMultivariateData(name); }

    /// The table's columns, each with its values under their keys, for the reference program.
    static Json::Value Dump(const Loader& table)
    {
        Json::Value columns(Json::arrayValue);
        for (const std::shared_ptr<Column>& column : table.GetColumns())
        {
            Json::Value entry;
            entry["name"] = column->GetName();
            entry["type"] = int(column->GetType());
            entry["min"] = column->GetMin();
            entry["max"] = column->GetMax();
            for (const auto& [text, count] : column->GetCategories())
                entry["categories"][text] = count;
            // Set to an empty array at once, so that a column without values is written as [] and
            // not as null. The reference points into entry and is used up before entry is copied
            // into the list.
            Json::Value& values = entry["values"] = Json::Value(Json::arrayValue);
            const bool isText = column->GetType() == ColumnType::String;
            column->VisitPlotValues([&](const std::string& key, float value) {
                Json::Value pair(Json::arrayValue);
                pair.append(key);
                // A text column's plot value is a number that stands for its category, so the text
                // itself is written instead. Other values are widened from float to double, which
                // is exact.
                pair.append(isText ? Json::Value(*column->FormatValue(key)) : Json::Value(double(value)));
                values.append(pair);
            });
            columns.append(entry);
        }
        Json::Value dump;
        dump["name"] = table.GetName();
        dump["columns"] = columns;
        return dump;
    }

    // True only if the command exits with status 0. The command is a string literal joined to the
    // space at compile time; the first argument names the check to run, such as "table", "stored",
    // "record" or "write".
    bool Reference(const std::string& arguments)
    {
        return std::system((REFERENCE_COMMAND " " + arguments).c_str()) == 0;
    }

    // Members are initialised in the order of their declaration, and each of these needs the one
    // before: the folder's name, the folder on disk, the project in it, the project's database.
    // Reordering them would create the project in a folder that does not exist yet. The random
    // name keeps tests apart that share a home folder.
    fs::path m_folder = fs::path(std::getenv("HOME")) / fs::unique_path();
    // Kept for its initialiser, which creates the folder before the project is made.
    bool m_hasFolder = fs::create_directories(m_folder);
    ProjectIO::Project m_project = ProjectIO::CreateProject(m_folder / "project", "volume");
    ProjectIO::DBAccessor m_db = m_project.GetDBAccessor();
};

// Lists key and text in the order in which the column visits its rows, so positions in the result
// follow the text order of the keys: with twelve rows, index 2 holds key "10".
std::vector<std::pair<std::string, std::string>> Values(const Column& column)
{
    std::vector<std::pair<std::string, std::string>> values;
    column.VisitPlotValues([&](const std::string& key, float) { values.emplace_back(key, *column.FormatValue(key)); });
    return values;
}
} // namespace

TEST(MultivariateNumbers, FollowTheImportsTests)
{
    // A sign and a leading point are accepted, but a trailing point, an exponent, a space and the
    // names of special values are not, although common number parsers take several of these. The
    // texts that count as integers here count as decimals too.
    const std::tuple<const char*, bool, bool> cases[] = {
        // text, integer, decimal
        {"12", true, true},    {"-3", true, true},      {"+3", true, true},    {".5", false, true},
        {"-.5", false, true},  {"5.", false, false},    {"1e5", false, false}, {"", false, false},
        {"+", false, false},   {"1.2.3", false, false}, {"1,5", false, false}, {"inf", false, false},
        {"nan", false, false}, {" 1", false, false},    {"0.25", false, true}};
    for (const auto& [text, integer, decimal] : cases)
    {
        EXPECT_EQ(MVD::IsIntegerText(text), integer) << text;
        EXPECT_EQ(MVD::IsDecimalText(text), decimal) << text;
    }
}

TEST(MultivariateRows, ComeInTheOrderOfTheirKeys)
{
    // The counts lie around the powers of ten, where keys gain a digit and text order departs from
    // numeric order. Twelve rows, for example, come as 0, 1, 10, 11, 2 and so on to 9.
    for (const size_t count : {0, 1, 2, 9, 10, 11, 12, 99, 100, 101, 1000, 1234, 20001})
    {
        std::vector<size_t> expected(count);
        std::iota(expected.begin(), expected.end(), 0);
        std::ranges::sort(expected, [](size_t a, size_t b) { return MVD::RowKey(a) < MVD::RowKey(b); });
        EXPECT_EQ(MVD::RowsInKeyOrder(count), expected) << count;
    }
}

TEST(MultivariateColumns, KeepBoundsCategoriesAndMarkers)
{
    MVD::FloatColumn floats;
    EXPECT_EQ(floats.GetMax(), 0);
    // "word" and "1e5" are not decimal texts, so they are stored as the lowest float, a marker for
    // a missing value. The bounds checked below leave the marker out: the minimum is -1, not
    // -3.4e38.
    for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"0", "2.5"}, {"1", "word"}, {"2", "-1"}, {"10", "1e5"}})
        floats.AddValue(key, text);
    EXPECT_EQ(floats.GetMin(), -1);
    EXPECT_EQ(floats.GetMax(), 2.5f);
    EXPECT_THAT(Values(floats),
                ElementsAre(Pair("0", "2.5"), Pair("1", "-3.40282e+38"), Pair("10", "-3.40282e+38"), Pair("2", "-1")));
    EXPECT_EQ(floats.GetIntValue("0"), 2);
    // Reading a marker as an integer throws, while 2.5 above is cut to 2.
    EXPECT_THROW(floats.GetIntValue("1"), std::out_of_range);
    // A well-formed number too large for a float is an error and not a missing value; 1 with forty
    // zeros exceeds the limit of about 3.4e38.
    EXPECT_THROW(floats.AddValue("3", "1" + std::string(40, '0')), std::out_of_range);

    MVD::StringColumn texts;
    for (const auto& [key, text] :
         std::initializer_list<std::pair<const char*, const char*>>{{"0", "a"}, {"1", "b"}, {"2", "a"}})
        texts.AddValue(key, text);
    // The number beside a category counts its repeats after the first: "a" occurs twice and gets
    // 1, "b" once and gets 0. The bounds span the categories, so two of them give 0 to 1.
    EXPECT_THAT(texts.GetCategories(), ElementsAre(Pair("a", 1), Pair("b", 0)));
    EXPECT_EQ(texts.GetMin(), 0);
    EXPECT_EQ(texts.GetMax(), 1);
    texts.AddValue("3", " 42abc");
    // Leading spaces and trailing letters are tolerated here. A text without a leading number and
    // a key without a row throw different exceptions.
    EXPECT_EQ(texts.GetIntValue("3"), 42);
    EXPECT_THROW(texts.GetIntValue("0"), std::invalid_argument);
    EXPECT_THROW(texts.GetIntValue("9"), std::out_of_range);
    texts.Clear();
    EXPECT_EQ(texts.GetValueCount(), 0u);
    EXPECT_TRUE(texts.GetCategories().empty());

    MVD::IntColumn ints;
    ints.AddValue("0", "-7");
    ints.AddValue("1", "2.5");
    // A decimal does not fit an integer column and becomes its missing marker, which must not
    // raise the maximum above -7.
    EXPECT_EQ(ints.GetIntValue("1"), MVD::k_missingInt);
    EXPECT_EQ(ints.GetMax(), -7);
    EXPECT_THROW(ints.AddValue("2", "99999999999"), std::out_of_range);
}

TEST_F(MultivariateTable, ImportReadsWhatPandasReads)
{
    std::string text = "id, size ,kind,\"note\",weight\r\n";
    for (int row = 0; row < 200; ++row)
    {
        const std::string fields[] = {std::to_string(row), std::to_string(row * 0.25 - 10),
                                      row % 3 ? "cell" : "nucleus", "\"a,b\"", row % 7 ? ".5" : "+3"};
        std::string line = fields[0] + "," + fields[1] + ", " + fields[2] + " ," + fields[3] + "," + fields[4];
        if (row == 17)
            line = "17,1e5,cell"; // short, with a number the import does not take
        if (row == 40)
            line += "\r\n"; // a blank line follows
        // The quotes do not protect the comma in "a,b", so an ordinary row already has six fields;
        // these two make it eight.
        if (row == 90)
            line += ",extra,fields"; // too long, skipped
        text += line + "\r\n";
    }
    const std::string path = File("cells.csv", text + "\n");

    ASSERT_TRUE(m_project.ImportMultivariateDataCSV("default", path));
    // Of 200 rows only row 90 is dropped. The short row 17 still counts, and the blank lines after
    // row 40 and at the end add nothing.
    EXPECT_EQ(m_project.GetNumberOfMVDPoints("default"), 199);
    EXPECT_EQ(m_db.GetString("default::mvdName"), "cells");
    const Loader table = Stored("cells");
    // Five headings but six columns, because "a,b" is split at its comma into two text columns.
    ASSERT_EQ(table.GetColumns().size(), 6u);
    EXPECT_THAT(table.GetColumnTypes(), ElementsAre(ColumnType::Float, ColumnType::Float, ColumnType::String,
                                                    ColumnType::String, ColumnType::String, ColumnType::Float));

    ASSERT_TRUE(ZR::ReplaceFile(m_folder / "dump.json", Dump(table).toStyledString()));
    EXPECT_TRUE(Reference("table " + path + " " + (m_folder / "dump.json").string()));
    // The database itself, read by a program of its own.
    EXPECT_TRUE(
        Reference("stored " + ProjectIO::ProjectPaths(m_project.GetPathToQzgFile()).database.string() + " " + path));
}

TEST_F(MultivariateTable, RefusedImportsLeaveTheEarlierTable)
{
    const std::string good = File("good.csv", "a,b,c\n1,2,x\n3,4,y\n");
    ASSERT_TRUE(m_project.ImportMultivariateDataCSV("default", good));
    // Three ways to fail: no file, only two columns, and a number beyond the range of a float. The
    // last one fails in its second row, after a good first row, so it also shows that a half-read
    // table is not stored.
    const std::string refused[] = {(m_folder / "missing.csv").string(), File("narrow.csv", "a,b\n1,2\n"),
                                   File("huge.csv", "a,b,c\n1,2,3\n1" + std::string(50, '0') + ",2,3\n")};
    for (const std::string& path : refused)
    {
        EXPECT_FALSE(m_project.ImportMultivariateDataCSV("default", path)) << path;
        EXPECT_EQ(m_db.GetString("default::mvdName"), "good");
        EXPECT_EQ(m_project.GetNumberOfMVDPoints("default"), 2);
        EXPECT_EQ(Stored("good").GetColumns().size(), 3u);
    }
    EXPECT_FALSE(m_db.HasKey("default::multivariateData::huge"));
    // The file is the one accepted above; the experiment's name alone causes the refusal.
    EXPECT_FALSE(m_project.ImportMultivariateDataCSV("unknown", good));
}

TEST_F(MultivariateTable, AFileWithoutRowsStoresATableWithoutColumns)
{
    for (const std::string text : {"", "a,b,c"})
    {
        ASSERT_TRUE(m_project.ImportMultivariateDataCSV("default", File("empty.csv", text)));
        EXPECT_EQ(m_project.GetNumberOfMVDPoints("default"), 0);
        // The fallback of -1 tells a stored count of 0 from a key that was never written.
        EXPECT_EQ(m_db.GetRecord<int32_t>("default::mvdCount", -1), 0);
        EXPECT_TRUE(Stored("empty").GetColumns().empty());
        EXPECT_EQ(Stored("empty").GetName(), "empty");
    }
}

TEST_F(MultivariateTable, TheRecordRenumbersRowsInStoredOrder)
{
    Loader table("t", {std::make_shared<MVD::FloatColumn>("f"), std::make_shared<MVD::StringColumn>()});
    // Twelve rows are the fewest that put both "10" and "11" ahead of "2".
    for (size_t row = 0; row < 12; ++row)
        table.AddRow(MVD::RowKey(row), {std::to_string(row), "r" + std::to_string(row)});
    ASSERT_TRUE(m_db.PutMultivariateData("key", table));
    const Loader read = m_db.GetMultivariateData("key", {});
    EXPECT_EQ(read.GetName(), "t");
    EXPECT_FALSE(read.IsModified());
    // Stored in the order 0, 1, 10, 11, 2, ... and read back under 0 to 11.
    EXPECT_THAT(Values(*read.GetColumns()[0]).front(), Pair("0", "0"));
    // Rows are written in text order and numbered afresh on reading. Old row 8 is the eleventh
    // written, after 0, 1, 10, 11 and 2 to 7, so it returns under "10". Old row 10 is the third
    // and returns under "2".
    EXPECT_THAT(Values(*read.GetColumns()[0])[2], Pair("10", "8"));
    EXPECT_THAT(Values(*read.GetColumns()[1])[4], Pair("2", "r10"));
    EXPECT_EQ(read.GetColumns()[1]->GetCategories().size(), 12u);
    // For a key that is not there, the second argument comes back as the result.
    EXPECT_EQ(m_db.GetMultivariateData("absent", table).GetName(), "t");

    ASSERT_TRUE(ZR::ReplaceFile(m_folder / "dump.json", Dump(table).toStyledString()));
    std::string bytes;
    ASSERT_TRUE(m_db.GetRaw("key", bytes));
    ASSERT_TRUE(ZR::ReplaceFile(m_folder / "record.bin", bytes));
    EXPECT_TRUE(Reference("record " + (m_folder / "record.bin").string() + " " + (m_folder / "dump.json").string()));
}

TEST_F(MultivariateTable, ReadsARecordThatAnotherProgramWrote)
{
    const fs::path record = m_folder / "written.bin";
    ASSERT_TRUE(Reference("write " + record.string()));
    // Written under the key from which Stored reads the table "cells", past the import.
    m_db.PutRaw("default::multivariateData::cells", *ZR::ReadWholeFile(record));
    const Loader table = Stored("cells");
    ASSERT_EQ(table.GetColumns().size(), 3u);
    EXPECT_THAT(table.GetColumnTypes(), ElementsAre(ColumnType::Float, ColumnType::Int, ColumnType::String));
    const Column& texts = *table.GetColumns()[2];
    EXPECT_EQ(texts.GetValueCount(), 12u);
    EXPECT_EQ(*texts.FormatValue("11"), "t2");
    EXPECT_EQ(*table.GetColumns()[0]->FormatValue("11"), "5.5");
    EXPECT_EQ(table.GetColumns()[1]->GetIntValue("11"), 26);
    // Twelve rows share three texts, four rows to each, and the count leaves out the first: 3.
    EXPECT_THAT(texts.GetCategories(), ElementsAre(Pair("t0", 3), Pair("t1", 3), Pair("t2", 3)));
}

TEST_F(MultivariateTable, DamagedRecordsThrow)
{
    Loader table("t", {std::make_shared<MVD::FloatColumn>("f"), std::make_shared<MVD::FloatColumn>("g"),
                       std::make_shared<MVD::StringColumn>()});
    table.AddRow("0", {"1", "2", "x"});
    ASSERT_TRUE(m_db.PutMultivariateData("good", table));
    std::string bytes;
    ASSERT_TRUE(m_db.GetRaw("good", bytes));

    // Works on a fresh copy, so the damages do not add up. The bytes are copied in because an
    // offset such as 9 is not aligned for an integer.
    auto withInt = [&](size_t offset, int32_t value) {
        std::string damaged = bytes;
        std::memcpy(damaged.data() + offset, &value, 4);
        return damaged;
    };
    // The record starts with a four-byte column count, then the name as a four-byte length and one
    // character. The count of types therefore starts at byte 9.
    const size_t typeCount = 4 + 4 + 1; // after the column count and the name "t"
    // Two records are cut short and four contradict themselves: counts of 2^30 that the data
    // cannot fill, two types for three columns, and four columns for three types. Reading must
    // throw for each, whether the bytes run out or the counts disagree.
    const std::string damaged[] = {
        bytes.substr(0, bytes.size() - 3), bytes.substr(0, 20), withInt(0, 1 << 30), withInt(typeCount, 2),
        withInt(typeCount, 1 << 30),       withInt(0, 4)};
    for (const std::string& value : damaged)
    {
        m_db.PutRaw("bad", value);
        EXPECT_ANY_THROW(m_db.GetMultivariateData("bad", {})) << value.size();
    }
}
