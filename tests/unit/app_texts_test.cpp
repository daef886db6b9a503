// The interface texts: every language's table holds every text, and the
// language in force picks the table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/AppTexts.h"

using namespace tarv;

namespace {

// Saves the language in force when built and restores it when destroyed, so a test that switches
// languages leaves the next test the one it started with.
struct LanguageGuard {
    Language saved = uiLanguage();
    ~LanguageGuard() { setUiLanguage(saved); }
};

}  // namespace

TEST(AppTexts, EveryLanguageHoldsEveryText) {
    for (Language language : {Language::Japanese, Language::English}) {
        // Walks the Text values from zero up to Count, so every text is checked only while Count
        // stays last and the values run without gaps.
        for (int i = 0; i < static_cast<int>(Text::Count); ++i)
            EXPECT_STRNE(uiText(static_cast<Text>(i), language), "") << "text " << i;
    }
}

TEST(AppTexts, TheLanguageInForceChoosesTheTable) {
    LanguageGuard guard;
    setUiLanguage(Language::Japanese);
    EXPECT_STREQ(uiText(Text::CopyButton), "コピー");
    // The name lands where each language's word order puts it: first in Japanese, mid-sentence in
    // the English check below.
    EXPECT_EQ(uiText(Text::ClearQuestion, "Diode_SMD"), "Diode_SMD をクリアしますか？");
    EXPECT_EQ(texts::libraryFilters().front().name, "ライブラリ");
    const std::string usage = texts::usageText();
    EXPECT_EQ(usage.rfind("使用方法\n", 0), 0u);
    setUiLanguage(Language::English);
    EXPECT_STREQ(uiText(Text::CopyButton), "Copy");
    EXPECT_EQ(uiText(Text::ClearQuestion, "Diode_SMD"), "Clear Diode_SMD from the cache?");
    EXPECT_EQ(texts::hostConfigFilters().front(), (texts::FileFilter{"Settings file", "tarv.ini"}));
    EXPECT_EQ(texts::usageText().rfind("Usage\n", 0), 0u);
}
