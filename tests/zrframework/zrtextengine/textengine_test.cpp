/*
 * Follows text from bytes to pixels: decoding, markup, word wrapping, then layout and drawing with
 * a glyph atlas. The early tests call free functions and pass their own measuring callback, so
 * they need no font. The later ones derive from Text, which loads the fonts into the shared engine
 * and frees them again after each test. There, drawing is queued between Begin() and Finish(), and
 * the picture is read only after the queue is flushed. Wrapped text carries its line breaks as n
 * tags, which the tests split on to rebuild the original word.
 */
#include "zrframework/zrtextengine/textengine.h"

#include "support/graphics/gltest.h"
#include "zrframework/zrtextengine/fontdescription.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textmarkup.h"
#include "zrframework/zrtextengine/textpipeline.h"

#include <random>
#include <regex>

namespace
{
constexpr glm::ivec4 k_white(255);

TEST(TextDecoding, MalformedBytesAreLatin1OnlyInTheLocalEncoding)
{
    EXPECT_EQ(DecodeText("a\xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80", false), U"aµ€😀");
    // A lone B5 byte is read as Latin-1 while the valid pair C2 B0 in the same text is still read
    // as UTF-8. The fallback therefore works per byte, not for the whole string.
    EXPECT_EQ(DecodeText("5 \xB5m \xC2\xB0", true), U"5 µm °");
    // In order: a cut-off sequence, a surrogate, an overlong zero, a value above U+10FFFF, a
    // missing continuation byte, and a byte that UTF-8 does not use.
    for (const char* malformed : {"\xC3", "\xED\xA0\x80", "\xC0\x80", "\xF4\x90\x80\x80", "\xE2\x82x", "\xFF"})
        EXPECT_EQ(DecodeText(malformed, false), std::nullopt);
}

TEST(TextMarkup, TagsNestAndFaultyOnesAreSurvived)
{
    // Bold is shown in capitals, and italic and red by a mark after the character.
    const std::pair<std::u32string, std::string> cases[] = {{U"<b>hi</b> there", "HI there"},
                                                            {U"<b>a<i>b</i>c</b>d", "AB/Cd"},
                                                            {U"<c#FF000080>r</c>x", "r!x"},
                                                            {U"a<n>b", "a\nb"},
                                                            {U"1 < 2", "1 "},
                                                            {U"<b>x", "X"},
                                                            {U"<b>a<x>b", "Ax>b"},
                                                            {U"a</b>b", "a"},
                                                            {U"<c#12", ""}};
    // Faulty markup still yields characters. An unknown tag loses its opening bracket, ends the
    // bold and leaves its rest as plain text, while an unclosed bracket or an unmatched closing
    // tag ends the output there. In the colour case the last two digits are alpha: hexadecimal 80
    // is 128.
    for (const auto& [text, expected] : cases)
    {
        std::string shown;
        for (const StyledCharacter& character : ParseMarkup(text, glm::u8vec4(255)))
        {
            shown += char(character.bold ? std::toupper(character.codePoint) : character.codePoint);
            shown += character.italic ? "/" : character.color == glm::u8vec4(255, 0, 0, 128) ? "!" : "";
        }
        EXPECT_EQ(shown, expected);
    }
}

TEST(WordWrap, BreaksAtSpacesAndHyphenatesBetweenCharacters)
{
    // Counts characters, not bytes. The strict decoding makes value() throw if the wrapper
    // measures a line cut inside a multi-byte character.
    const auto countCharacters = [](const std::string& line) { return int(DecodeText(line, false).value().size()); };
    // With width 4, three umlauts and a hyphen fill the first line. The other three stay alone,
    // since a space and the x would make 5. With width 1 not even one letter and its hyphen fit,
    // so there is no result. A carriage return adds an empty line before the next word.
    const std::tuple<std::string, int, std::optional<std::string>> cases[] = {
        {"alpha beta", 6, "alpha<n>beta "}, {"a  b\nc", 9, "a b c "}, {"<b>one</b> two", 7, "<b>one</b> two "},
        {"äöüäöü x", 4, "äöü-<n>äöü<n>x "}, {"ab", 1, std::nullopt},  {"a\r\nb", 9, "a\r <n>\n<n>b "}};
    for (const auto& [text, width, expected] : cases)
        EXPECT_EQ(WrapWords(text, width, countCharacters), expected);
}

/// Wrapping as the rule reads: every prefix of an overlong word is tried, from the longest down.
std::optional<std::string> WrapByTryingEveryPrefix(const std::string& text, int maxWidth,
                                                   const std::function<int(const std::string&)>& measure)
{
    // Removes a tag before measuring: the opening bracket, all up to the next hyphen or closing
    // bracket, and the closing brackets that follow. Because a hyphen stops the match, the one
    // appended to a prefix that ends inside a tag is still measured.
    const auto plain = [](const std::string& line) { return std::regex_replace(line, std::regex("<[^->]*>*"), ""); };
    const auto width = [&](const std::string& line) { return measure(plain(line)); };
    std::vector<std::string> words(1);
    // Runs of spaces and newlines collapse into one break. A separator at the very start is the
    // exception: it leaves an empty first word, which later puts a single space before the text.
    for (const char c : text)
        if (c != ' ' && c != '\n')
            words.back() += c;
        else if (!words.back().empty() || words.size() == 1)
            words.emplace_back();

    std::string wrapped, line;
    for (std::string word : words)
    {
        if (line.find('\r') != std::string::npos)
            wrapped += line + "<n>\n<n>", line.clear();
        // Blanks at the end of a finished line are dropped. If the line is nothing but blanks,
        // find_last_not_of() gives npos, and npos + 1 is 0, so the whole line is erased.
        if (!line.empty() && width(line + word) > maxWidth)
            wrapped += line.erase(line.find_last_not_of(" \t\n\v\f\r") + 1) + "<n>", line.clear();
        // A word is split only at the start of a line. What remains after the last split is short
        // enough to share its line with the words that follow.
        while (line.empty() && width(word) > maxWidth)
        {
            size_t length = word.size();
            // After each shortening, the inner loop steps back over UTF-8 continuation bytes, so
            // the cut falls before the first byte of a character and never inside one.
            while (length > 0 && measure(plain(word.substr(0, length)) + "-") > maxWidth)
                for (--length; length > 0 && (word[length] & 0xC0) == 0x80;)
                    --length;
            if (length == 0)
                return std::nullopt;
            wrapped += word.substr(0, length) + "-<n>";
            word.erase(0, length);
        }
        line += word + ' ';
    }
    return wrapped + line;
}

TEST(WordWrap, GivesTheLinesOfTryingEveryPrefix)
{
    // Capitals are twice as wide, and a tab moves to the next multiple of four.
    const auto measure = [](const std::string& line) {
        // Widths here cannot be added up: a tab takes 4 columns from column 4 but 3 from column 5.
        // A wrapper that summed the widths of pieces would differ from one that measures whole
        // lines.
        int pen = 0;
        const std::u32string characters = DecodeText(line, true).value();
        for (const char32_t c : characters)
            pen = c == '\t' ? (pen / 4 + 1) * 4 : pen + (c >= U'A' && c <= U'Z' ? 2 : 1);
        return pen;
    };
    // Brackets also come singly, so the random texts contain broken and overlapping tags beside
    // proper ones.
    const std::string pieces[] = {"a", "W", "ä", "€", "\t", " ", "  ", "\n", "\r", "<b>", "</b>", "<-", ">", "-"};
    // The fixed seed repeats the same texts on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(36);
    for (int round = 0; round < 300; ++round)
    {
        std::string text;
        for (int count = std::uniform_int_distribution(0, 300)(random); count > 0; --count)
            text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
        const int width = std::uniform_int_distribution(1, 40)(random);
        ASSERT_EQ(WrapWords(text, width, measure), WrapByTryingEveryPrefix(text, width, measure))
            << width << " for " << testing::PrintToString(text);
    }
}

TEST(WordWrap, MeasuresAnOverlongWordInProportionToItsLength)
{
    constexpr size_t k_length = 100'000, k_width = 30;
    size_t measured = 0;
    const auto measure = [&](const std::string& line) {
        measured += line.size();
        // The limit is 10 million bytes. Trying every prefix would take about 5 billion for the
        // first line alone, so the exception ends such a run early.
        if (measured > 100 * k_length)
            throw std::runtime_error("measured the word over and over");
        return int(line.size());
    };

    std::string word;
    for (size_t i = 0; i < k_length; ++i)
        word += char('a' + i % 26);
    std::optional<std::string> wrapped;
    ASSERT_NO_THROW(wrapped = WrapWords("to " + word, k_width, measure));

    std::string rejoined;
    // The 3 is the length of an n tag. For the last line end is npos, and substr() cuts the
    // oversized count down to what is left.
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 3)
    {
        end = wrapped->find("<n>", start);
        const std::string line = wrapped->substr(start, end - start);
        EXPECT_LE(line.size(), k_width);
        // The word contains no hyphens, so one at the end of a line was added by the wrapper and
        // is removed. Other lines get a bar, which shows where they ended.
        rejoined += line.ends_with('-') ? line.substr(0, line.size() - 1) : line + '|';
    }
    EXPECT_EQ(rejoined, "to|" + word + " |");
}

// The engine is shared by all tests, so settings such as the DPI are made anew for each one.
// Free() runs in this destructor, before that of GLTest.
class Text : public GLTest
{
protected:
    Text()
    {
        // An ASSERT macro would return from the function, which is not allowed in a constructor.
        EXPECT_TRUE(LoadFontDescription());
        m_engine.SetDPI(72, 72);
        m_large = m_engine.GetFontStyleIndex("Large");
    }
    ~Text() override { m_engine.Free(); }

    void Begin()
    {
        BeginPicture({256, 64}, {0, 0, 0, 1}, true);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m_engine.SetScreenSize({256, 64});
    }

    Picture Finish()
    {
        m_engine.Flush();
        return ReadPicture();
    }

    Picture Render(const std::string& text, int flags = 0, glm::vec2 position = {8, 44}, bool isLocal = true)
    {
        Begin();
        m_engine.DrawText(text, k_white, m_large, position, flags, isLocal);
        return Finish();
    }

    // Finds the centre of the box around all pixels with red above 128. The upper corner is
    // exclusive: ink in columns 10 to 13 gives 10 and 14, hence 12. Without ink the result lies
    // near 5000, so comparisons with a point in the picture fail.
    static glm::vec2 GetMiddleOfInk(const Picture& picture)
    {
        glm::ivec2 low(9999), high(0);
        for (int index = 0; index < std::ssize(picture.pixels); ++index)
        {
            const glm::ivec2 pixel(index % picture.size.x, index / picture.size.x);
            if (picture.pixels[index].r > 128)
                low = glm::min(low, pixel), high = glm::max(high, pixel + 1);
        }
        return glm::vec2(low + high) / 2.0f;
    }

    TextEngine& m_engine = TextEngine::GetInstance();
    int m_large;
};

TEST_F(Text, MarkupChangesWeightAndColour)
{
    const Picture plain = Render("Neuron");
    EXPECT_GT(Render("<b>Neuron</b>").CountLit(128), plain.CountLit(128) * 1.15);
    EXPECT_GT(Render("<i>Neuron</i>").CountDifferent(plain), 100);
    const Picture colored = Render("<c#ff8000ff>Neuron</c>");
    EXPECT_GT(colored.Count([](glm::ivec4 pixel) { return IsNear(pixel, {255, 128, 0, 255}); }), 100);
}

TEST_F(Text, BadTextDrawsNothingOrLatin1)
{
    EXPECT_EQ(Render("\xB5m").CountDifferent(Render("µm")), 0);
    EXPECT_EQ(Render("\xB5m", 0, {8, 44}, false).CountLit(), 0);
    EXPECT_GT(Render("✓").CountDifferent(Render("\U0010FFFD")), 0) << "the second typeface has the tick";
}

TEST_F(Text, IsAlignedAndScalesWithTheDpi)
{
    const glm::vec2 centred = GetMiddleOfInk(Render("HHH", TEXT_ALIGN_HCENTER | TEXT_ALIGN_VCENTER, {128, 32}));
    EXPECT_LT(glm::distance(centred, glm::vec2(128, 32)), 2.5f);

    const glm::ivec2 size = m_engine.GetTextSize("HHH", k_white, m_large);
    // Right-aligned text ends at x = 200, so its middle lies half a width to the left.
    EXPECT_NEAR(GetMiddleOfInk(Render("HHH", TEXT_ALIGN_RIGHT, {200, 44})).x, 200 - size.x / 2, 3);
    EXPECT_NEAR(m_engine.GetTextSize("HHH<n>H", k_white, m_large).y, 2 * size.y, 3);
    m_engine.SetDPI(144, 144);
    EXPECT_NEAR(m_engine.GetTextSize("HHH", k_white, m_large).x, 2 * size.x, 9);
}

TEST_F(Text, SurvivesAFullBatchAndAFullAtlas)
{
    const Picture expected = Render("Soma");
    const int huge = int(m_engine.AddFontStyle("Huge", 300, 2, 0));

    Begin();
    // At y = 900 these characters lie far below the 64 rows of the screen: they fill the batch
    // without showing in the picture.
    m_engine.DrawText(std::string(5000, 'x'), k_white, m_large, {0, 900});
    m_engine.DrawText("Soma", k_white, m_large, {8, 44});
    // Measuring alone brings glyphs into the atlas. These 58 huge ones crowd it while Soma is
    // still waiting to be drawn, so its glyphs must be drawn before their places are reused.
    for (char letter = 'A'; letter <= 'z'; ++letter)
        m_engine.GetTextSize({letter}, k_white, huge);
    EXPECT_EQ(Finish().CountDifferent(expected), 0) << "queued before the atlas was emptied";
    EXPECT_EQ(Render("Soma").CountDifferent(expected), 0) << "cached before the atlas was emptied";
}

TEST_F(Text, KeepsABoundedNumberOfLayoutBytesAndTheOnesInUse)
{
    const Typefaces typefaces(std::vector{TypefaceDescription{.paths = {"fonts/Lato-Regular.ttf"}}});
    GlyphAtlas atlas(typefaces.GetLibrary(), [] {});
    TextPipeline pipeline(typefaces, atlas);
    const FontStyle style{"Large", 0, 32, 0, 0};
    // Returns the address of the layout, so that equal pointers show that an entry was kept and
    // not laid out again.
    const auto layout = [&](const std::string& text) {
        return &pipeline.Layout(text, glm::u8vec4(255), style, {72, 72}, false);
    };

    const TextLayout* inUse = layout("Soma");
    // Twenty long texts compete for the limited cache. Asking for Soma in each round keeps it
    // recently used, so it has to survive at the same address.
    for (char letter = 'a'; letter < 'u'; ++letter)
    {
        EXPECT_EQ(layout(std::string(100'000, letter))->glyphs.size(), 100'000u);
        EXPECT_LE(pipeline.GetCachedBytes(), LayoutCache::k_mostBytes);
        EXPECT_EQ(layout("Soma"), inUse);
    }
}

TEST_F(Text, WrapsAnOverlongWordIntoLinesThatFit)
{
    constexpr int k_width = 240;
    std::string word;
    for (int i = 0; i < 100'000; ++i)
        word += "Neuron"[i % 6];
    const std::string wrapped = m_engine.GetWordWrappedString(word, k_width, m_large);

    std::vector<std::string> lines;
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 3)
        lines.push_back(wrapped.substr(start, (end = wrapped.find("<n>", start)) - start));
    std::string rejoined;
    for (const std::string& line : lines)
    {
        EXPECT_LE(m_engine.GetTextSize(line, k_white, m_large).x, k_width) << line;
        // Each line ends in one added character: a hyphen, or on the last line the space after the
        // word.
        rejoined += line.substr(0, line.size() - 1);
    }
    EXPECT_EQ(rejoined, word);

    // Begin() sets up only 64 rows, too few for three lines, so its steps are repeated here for a
    // taller picture.
    BeginPicture({256, 160}, {0, 0, 0, 1}, true);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_engine.SetScreenSize({256, 160});
    m_engine.DrawText(wrapped, k_white, m_large, {8, 36});
    const Picture picture = Finish();
    picture.Save("overlong-word");
    // Three lines of ink, one below the other.
    for (const int top : {8, 48, 88})
    {
        int lit = 0;
        for (int y = top; y < top + 32; ++y)
            for (int x = 0; x < picture.size.x; ++x)
                lit += picture.At(x, y).r > 128;
        EXPECT_GT(lit, 300) << top;
    }
}

TEST_F(Text, LabelsAreCentredOnTheirBackgroundAndTheOldestIsDropped)
{
    LabelTextureFactory factory;
    const auto get = [&](const std::string& text) {
        return factory.GetTexture(text, k_white, {0, 0, 1, 1}, m_large, {81, 41}, true);
    };
    // Holding this pointer keeps the texture alive after the factory drops it, so a new texture
    // cannot reuse its address and pass for the old one.
    const ZR::TexturePtr first = get("HH");
    for (int index = 0; index < 99; ++index)
        get(std::to_string(index));
    // With HH and 99 numbers the factory holds 100 labels. This request does not renew HH: the
    // next new label still pushes it out, so age counts and not last use.
    EXPECT_EQ(get("HH"), first);
    get("one more");
    EXPECT_NE(get("HH"), first);

    ZR::FrameBuffer reader;
    reader.Create(81, 41, false, false, true, false);
    reader.AttachColorTexture(first);
    reader.Bind();
    const Picture label = Picture::Read({81, 41});
    // The white letters and the blue background both have full blue and alpha, so a gap or a
    // translucent edge would show up as a lower value.
    EXPECT_EQ(label.Count([](glm::ivec4 pixel) { return pixel.b < 254 || pixel.a < 254; }), 0);
    EXPECT_LT(glm::distance(GetMiddleOfInk(label), glm::vec2(40, 20)), 2.5f);
}
} // namespace
