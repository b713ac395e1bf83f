// Stretching memos and rich text taller than 32 bits of micrometres (2 km,
// some 600,000 lines) print every line, and a band no page can hold fails
// naming its component, template line and record instead of being cut. The
// tall cases keep to a few hundred lines by making each line 10 m high on a
// page 90 m high, so they run in moments.
#include <gtest/gtest.h>

#include <climits>

#include "engine/generation_fixture.h"

namespace repex {
namespace {

// Every line 10 m high, every character 2 mm wide.
class TallLines : public test::FixedMeasurer {
public:
    int LineHeight(const TFont&) override { return 10'000'000; }
};

constexpr int kLines = 300; // 3,000 m of memo

struct Generated {
    std::vector<test::RecordedPage> Pages;
    std::string Error;
};

Generated Generate(test::GenerationFixture& f, const std::string& xml, const std::string& data,
                   TextMeasurer& measurer) {
    Generated g;
    try {
        f.Load(xml, data);
        GeneratorOptions options;
        options.Measurer = &measurer;
        options.PrintTime = f.printTime;
        ReportGenerator generator(f.report, *f.pipelines, options);
        RunJob(f.device, [&](const auto& accept) { generator.Generate(accept); });
    } catch (const InputError& e) {
        g.Error = e.what();
    }
    g.Pages = f.device.FinalPages();
    return g;
}

TEST(StretchHeights, AMemoTallerThan32BitsPrintsEveryLine) {
    std::string memo = "ID,NOTES\n1,\"";
    for (int i = 1; i <= kLines; ++i)
        memo += "line" + std::to_string(i) + (i < kLines ? "\n" : "\"\n");
    memo += "2,after\n";
    test::GenerationFixture f;
    TallLines tall;
    Generated g = Generate(f, R"(<report passSetting="onePass">
  <page width="210" height="90000" marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>
  <detail height="10000">
    <dbMemo field="NOTES" stretch="true" width="100" height="10000"/>
    <dbText field="ID" top="10000" width="20" height="10000"/>
  </detail>
</report>)",
                           memo, tall);
    ASSERT_EQ(g.Error, "");
    std::vector<std::string> printed;
    for (const auto& page : g.Pages) {
        // No text over another: the ID below the memo stays below its last line.
        for (size_t i = 0; i < page.Texts.size(); ++i)
            for (size_t j = i + 1; j < page.Texts.size(); ++j) {
                const auto &a = page.Texts[i], &b = page.Texts[j];
                EXPECT_TRUE(a.Top + a.Height <= b.Top || b.Top + b.Height <= a.Top)
                    << a.Text.substr(0, 20) << " over " << b.Text;
            }
        for (const auto& t : page.Texts) {
            EXPECT_LE(t.Top + static_cast<int64_t>(t.Height), 90'000'000) << t.Text;
            for (const std::string& line : t.IsMemo ? t.Lines : std::vector<std::string>{t.Text})
                printed.push_back(line);
        }
    }
    ASSERT_EQ(printed.size(), kLines + 3u); // the lines, ID 1, then record 2's memo and ID
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(printed[i], "line" + std::to_string(i + 1));
    EXPECT_EQ(printed[kLines], "1");
    EXPECT_GT(g.Pages.size(), 25u);
}

TEST(StretchHeights, ARichTextTallerThan32BitsFlowsOverItsPages) {
    constexpr int kParagraphs = 1400;
    // Paragraphs of the largest size and spacing RTF gives, 1,638 points
    // with 22 inches before and after (about 1.7 m): 1,400 make some 2,400 m.
    std::string rtf = R"({\rtf1\ansi{\fonttbl{\f0 Liberation Sans;}}\f0\fs3276\sb31680\sa31680 )";
    int chars = 0; // each paragraph's text and its end
    for (int i = 1; i <= kParagraphs; ++i) {
        rtf += "P" + std::to_string(i) + "\\par ";
        chars += 2 + static_cast<int>(std::to_string(i).size());
    }
    rtf += "}";
    test::GenerationFixture f;
    Generated g = Generate(f,
                           R"(<report passSetting="onePass">
  <page width="20000" height="90000" marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>
  <detail height="10">
    <richText stretch="true" width="19000" height="10"><![CDATA[)" +
                               rtf + R"(]]></richText>
  </detail>
</report>)",
                           "ID\n1\n", f.measurer);
    ASSERT_EQ(g.Error, "");
    ASSERT_GT(g.Pages.size(), 15u);
    int next = 0;
    for (const auto& page : g.Pages)
        for (const auto& r : page.RichTexts) {
            EXPECT_EQ(r.Start, next); // each page goes on where the last stopped
            EXPECT_GE(r.End, r.Start);
            next = r.End + 1; // the last character shown
        }
    EXPECT_EQ(next, chars); // up to "P1400" and its paragraph end
}

TEST(StretchHeights, ABandNoPageHoldsFailsNamingItsComponentAndRecord) {
    struct Case {
        const char* Name;
        std::string Bands;
        std::string Expected;
    } cases[] = {
        {"a memo line taller than the page",
         R"(<detail height="5"><dbMemo name="Notes" field="NOTES" stretch="true" width="50" height="5"/></detail>)",
         "t.xml:4: component \"Notes\" (record 1 of "},
        {"a band taller than the page",
         R"(<detail height="205"><dbText field="ID" width="10" height="5"/>
            <shape name="Box" top="5" width="50" height="200"/></detail>)",
         "t.xml:5: component \"Box\" (record 1 of "},
        {"a summary taller than the page",
         R"(<detail height="5"><dbText field="ID" width="10" height="5"/></detail>
            <summary height="100"><shape name="Tall" width="50" height="100"/></summary>)",
         "t.xml:5: component \"Tall\""},
        {"a page header taller than the page",
         R"(<pageHeader height="150"><label text="x" width="10" height="5"/></pageHeader>
            <detail height="5"/>)",
         "t.xml:4: the page header, the headers printed again and the page footer leave no room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::GenerationFixture f;
        // Lines of 10 m: no page holds one.
        TallLines tall;
        test::FixedMeasurer fixed;
        const bool memo = std::string(c.Name).find("memo") != std::string::npos;
        Generated g = Generate(f, R"(<report passSetting="onePass">
  <page width="100" height="100" marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>

  )" + c.Bands + R"(
</report>)",
                               memo ? "ID,NOTES\n1,\n2,a\n" : "ID\n1\n", memo ? tall : fixed);
        EXPECT_NE(g.Error.find(c.Expected), std::string::npos) << g.Error;
        if (c.Expected.find("component") != std::string::npos) {
            EXPECT_NE(g.Error.find("high and "), std::string::npos) << g.Error;
        }
    }
}

} // namespace
} // namespace repex
